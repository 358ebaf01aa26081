// Drawing text with the main font: escape codes choose palette colours, quads are batched and
// drawn from vertex arrays; variants add shadows, centring and right alignment.
#include <cctype>

#include "gfx/font.h"
#include "gfx/shader.h"
#include "gfx/triangle_arrays.h"

// When not null, font_submit_quads hands every batch to this function instead of drawing it. Per
// quad it gets four corners, each with three position floats, two texture coordinates and four
// colour floats; the index list is not passed.
void (*font_quad_hook)(int count, const float *positions, const float *texcoords,
                       const float *colours) = nullptr;

// Read at flags & 15, so only the low four bits of the flags choose an entry. The first eight
// entries use 0.75 and the last eight full strength.
static const float font_palette[16][3] = {
    {0, 0, 0},       {0.75f, 0, 0},    {0, 0.75f, 0},    {0.75f, 0.75f, 0},
    {0, 0, 0.75f},   {0.75f, 0, 0.75f}, {0, 0.75f, 0.75f}, {0.75f, 0.75f, 0.75f},
    {0, 0, 0},       {1, 0, 0},        {0, 1, 0},        {1, 1, 0},
    {0, 0, 1},       {1, 0, 1},        {0, 1, 1},        {1, 1, 1},
};

// Parameters of "ESC [": up to 64 decimals separated by ';', each saturating instead of
// overflowing. Returns the count; *p ends on the first byte after the numbers.
static int font_read_params(const char **p, int params[FONT_ESCAPE_PARAMS]) {
    int count = 0;
    const char *q = *p;
    // Numbers past FONT_ESCAPE_PARAMS are left unread, but the caller still steps over the whole
    // escape through c.bytes.
    while (count < FONT_ESCAPE_PARAMS && isdigit((unsigned char)*q)) {
        int v = 0;
        // Once v reaches FONT_PARAM_SATURATE / 10 it is pinned at FONT_PARAM_SATURATE, and later
        // digits leave it there. For example, "31" gives 3 and then 31.
        for (; isdigit((unsigned char)*q); q++) v = v >= FONT_PARAM_SATURATE / 10 ? FONT_PARAM_SATURATE : v * 10 + (*q - '0');
        params[count++] = v;
        // A number not followed by ';' ends the list with q on that byte, normally the final 'm'.
        if (*q != ';') break;
        q++;
    }
    *p = q;
    return count;
}

// Applies an "ESC [ ... m" to the flags.
static int font_apply_sgr(int flags, const int *params, int count) {
    // "ESC [ m" with no numbers resets, the same as a 0.
    if (count == 0) return FONT_OWN_COLOR;
    for (int i = 0; i < count; i++) {
        int v = params[i];
        // Values apply left to right. A colour code keeps only FONT_BRIGHT and puts its index in
        // the low bits, so "0;1;31" resets, brightens, then picks entry 1 plus the bright bit.
        // Values not listed here are ignored.
        if (v == 0)
            flags = FONT_OWN_COLOR;
        else if (v == 1)
            flags |= FONT_BRIGHT;
        else if (v == 22)
            flags &= ~FONT_BRIGHT;
        else if (v >= 30 && v <= 37 && !(flags & FONT_SHADOW_PASS))
            flags = (flags & FONT_BRIGHT) + (v - 30);
        else if (v >= 40 && v <= 47 && (flags & FONT_SHADOW_PASS))
            flags = (flags & FONT_BRIGHT) + (v - 40);
    }
    return flags;
}

// Uses the same step as drawing, so centring matches what is drawn. Escape codes add no width, and
// a newline's x of 0 restarts the line. The result is the largest x at the end of any glyph or tab
// over all lines, trailing spaces included.
float font_text_width(const char *text) {
    float x = 0, widest = 0;
    for (const char *p = font_text_start(text);;) {
        font_shown c = font_next_shown(p, x, FONT_FIT_CODES);
        if (c.kind == FONT_SHOWN_END) break;
        p += c.bytes;
        x = c.x;
        if ((c.kind == FONT_SHOWN_GLYPH || c.kind == FONT_SHOWN_TAB) && x > widest) widest = x;
    }
    return widest;
}

void font_submit_quads(int count, const float *positions, const float *texcoords,
                       const uint32_t *indices, const float *colours) {
    // count is in quads, and each quad takes six indices, hence count * 6 below.
    if (count <= 0) return;
    if (font_quad_hook) {
        font_quad_hook(count, positions, texcoords, colours);
        return;
    }
    gfx_draw_triangle_arrays(count * 6, positions, texcoords, colours, indices);
}

namespace {

// Quads waiting for the next submit.
struct font_batch {
    // Quads filled so far; flush sets it back to 0.
    int count = 0;
    float positions[FONT_BATCH_QUADS * 12];
    float texcoords[FONT_BATCH_QUADS * 8];
    float colours[FONT_BATCH_QUADS * 16];
    uint32_t indices[FONT_BATCH_QUADS * 6];

    void flush() {
        font_submit_quads(count, positions, texcoords, indices, colours);
        count = 0;
    }

    void add(float x, float y, float w, const float rect[4], const float colour[4]) {
        // A full batch is drawn before the new quad goes in, so long texts are sent in several
        // calls.
        if (count == FONT_BATCH_QUADS) flush();
        float *p = positions + count * 12, *t = texcoords + count * 8, *c = colours + count * 16;
        // Corners: top-left, top-right, bottom-left, bottom-right.
        const float corners[4][4] = {{x, y + 1, rect[0], rect[1]},
                                     {x + w, y + 1, rect[2], rect[1]},
                                     {x, y, rect[0], rect[3]},
                                     {x + w, y, rect[2], rect[3]}};
        for (int k = 0; k < 4; k++) {
            p[3 * k] = corners[k][0];
            p[3 * k + 1] = corners[k][1];
            p[3 * k + 2] = 0;
            t[2 * k] = corners[k][2];
            t[2 * k + 1] = corners[k][3];
            for (int j = 0; j < 4; j++) c[4 * k + j] = colour[j];
        }
        // Corners are 0 top-left, 1 top-right, 2 bottom-left and 3 bottom-right. The two triangles
        // are 2,1,0 and 2,3,1, offset to this quad, so quad 2 uses 8 to 11.
        const uint32_t order[6] = {2, 1, 0, 2, 3, 1};
        for (int k = 0; k < 6; k++) indices[count * 6 + k] = (uint32_t)(count * 4) + order[k];
        count++;
    }
};

}  // namespace

// Draws at the current matrix origin in font units. Each glyph is a quad as wide as its advance
// and one unit high.
void font_draw_text(float r, float g, float b, float a, const char *text, int flags) {
    const char *p = font_text_start(text);
    // Blank text, or a font without a texture, returns before any GL state is touched.
    if (!*p || !font_main.gl_name) return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, font_main.gl_name);
    static font_batch batch;
    batch.count = 0;
    float x = 0, y = 0;
    for (;;) {
        font_shown c = font_next_shown(p, x, FONT_FIT_CODES);
        if (c.kind == FONT_SHOWN_END) break;
        // Only CSI sequences ending in 'm' change the flags, and other escape codes are stepped
        // over. "ESC[31m" is 5 bytes with p[4] == 'm', and its numbers are read from p + 2.
        if (c.kind == FONT_SHOWN_CODE && p[1] == '[' && c.bytes >= 3 && p[c.bytes - 1] == 'm') {
            const char *q = p + 2;
            int params[FONT_ESCAPE_PARAMS];
            int count = font_read_params(&q, params);
            flags = font_apply_sgr(flags, params, count);
        } else if (c.kind == FONT_SHOWN_NEWLINE) {
            // Lines go downward one unit; x returns to 0 through c.x.
            y -= 1;
        } else if (c.kind == FONT_SHOWN_GLYPH && c.glyph != ' ') {
            float colour[4] = {r, g, b, a};
            // The palette replaces r, g and b but keeps the caller's alpha, so a shadow's halved
            // alpha still holds.
            if (!(flags & FONT_OWN_COLOR)) {
                const float *pal = font_palette[flags & 15];
                colour[0] = pal[0];
                colour[1] = pal[1];
                colour[2] = pal[2];
            } else if (flags & FONT_BRIGHT) {
                // Adds 0.25 to each channel, capped at 1: 0.5 becomes 0.75, and 0.9 becomes 1.
                for (int k = 0; k < 3; k++) colour[k] = colour[k] + 0.25f < 1.0f ? colour[k] + 0.25f : 1.0f;
            }
            batch.add(x, y, c.x - x, font_main.glyph_rect[c.glyph], colour);
        }
        // Carriage returns also take x from c.x, which is 0, without moving down.
        p += c.bytes;
        x = c.x;
    }
    batch.flush();
}

void font_draw_color(float r, float g, float b, float a, const char *text) {
    font_draw_text(r, g, b, a, text, FONT_OWN_COLOR);
}

void font_draw_white(const char *text) {
    font_draw_text(1, 1, 1, 1, text, FONT_OWN_COLOR);
}

void font_draw_shadowed(float r, float g, float b, float a, const char *text) {
    glPushMatrix();
    // The shadow sits one sixteenth of a unit right and down, in black at half alpha. It is drawn
    // first so the text covers it, and in the shadow pass only codes 40 to 47 colour it.
    glTranslatef(1.0f / 16, -1.0f / 16, 0);
    font_draw_text(0, 0, 0, a / 2, text, FONT_OWN_COLOR + FONT_SHADOW_PASS);
    glPopMatrix();
    font_draw_text(r, g, b, a, text, FONT_OWN_COLOR);
}

void font_draw_grey_shadowed(const char *text) {
    glPushMatrix();
    glTranslatef(1.0f / 16, -1.0f / 16, 0);
    font_draw_text(0, 0, 0, 0.5f, text, FONT_OWN_COLOR + FONT_SHADOW_PASS);
    glPopMatrix();
    font_draw_text(0.75f, 0.75f, 0.75f, 1, text, FONT_OWN_COLOR);
}

void font_draw_centered(float r, float g, float b, float a, float x0, float x1, const char *text) {
    glPushMatrix();
    // Shifts by x0 plus half the leftover room. With x0 10, x1 30 and width 8, the shift is 10 +
    // (20 − 8) / 2 = 16. A text wider than the box starts left of x0.
    glTranslatef(x0 + ((x1 - x0) - font_text_width(text)) / 2, 0, 0);
    font_draw_text(r, g, b, a, text, FONT_OWN_COLOR);
    glPopMatrix();
}

void font_draw_centered_shadowed(float r, float g, float b, float a, float x0, float x1,
                                 const char *text) {
    glPushMatrix();
    glTranslatef(x0 + ((x1 - x0) - font_text_width(text)) / 2, 0, 0);
    font_draw_shadowed(r, g, b, a, text);
    glPopMatrix();
}

void font_draw_right_shadowed(float r, float g, float b, float a, float x_end, const char *text) {
    glPushMatrix();
    // With x_end 40 and width 12 the text starts at 28; the shadow still reaches 1/16 further
    // right.
    glTranslatef(x_end - font_text_width(text), 0, 0);
    font_draw_shadowed(r, g, b, a, text);
    glPopMatrix();
}
