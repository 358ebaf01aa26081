// Drawing the widgets: the colour pairs, the cell grid, boxes, buttons, labels, choices, sliders
// and text fields, and the OpenGL state they are drawn in.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/settings.h"
#include "gfx/font.h"
#include "gfx/shader.h"
#include "ui/widget.h"

// Each pair is box colour then text colour; the selected pair swaps the normal light text onto a
// light box with black text.
const widget_colours widget_colours_normal = {{0.5f, 0.5f, 0.5f, 0.25f}, {0.9f, 0.9f, 0.9f, 0.8f}};
const widget_colours widget_colours_selected = {{0.9f, 0.9f, 0.9f, 0.8f}, {0, 0, 0, 1}};
const widget_colours widget_colours_label = {{0.3f, 0.3f, 0.3f, 0.25f}, {0.9f, 0.9f, 0.9f, 0.8f}};
const widget_colours widget_colours_disabled = {{0.2f, 0.2f, 0.2f, 0.25f}, {0.9f, 0.9f, 0.9f, 0.8f}};
const widget_colours widget_colours_value = {{0, 0, 0, 0.25f}, {0.9f, 0.9f, 0.9f, 1}};
const widget_colours widget_colours_green = {{0, 1, 0, 0.3f}, {0.9f, 0.9f, 0.9f, 0.8f}};
const widget_colours widget_colours_green_strong = {{0, 1, 0, 0.8f}, {0.9f, 0.9f, 0.9f, 1}};

// A pixel coordinate from cells: truncated, after a 1/1024 pixel allowance for the rounding of
// the cell arithmetic (13.8333 cells of 24 pixels are pixel 332, not 331).
static int pixel_of(float cells, float cell_size) {
    double v = (double)cells * cell_size;
    // The allowance pushes v away from zero on either side, since the cast truncates toward zero:
    // -331.9999 becomes -332 like its positive twin.
    return (int)(v + (v >= 0 ? 1.0 / 1024 : -1.0 / 1024));
}

void widget_begin_2d() {
    // These attribute groups hold every enable, the blend function, the current colour, the depth,
    // texture and polygon state changed here or by the fills, so widget_end_2d's single pop undoes
    // them all; the two calls must pair.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT |
                 GL_TEXTURE_BIT | GL_POLYGON_BIT);
    if (game_settings.shaders_active) shader_use(SHADER_SLOT_FIXED);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    // Filled polygons whatever mode the scene left, so the boxes are solid quads.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // widget_begin_grid and widget_translate's glTranslatef act on the model-view matrix.
    glMatrixMode(GL_MODELVIEW);
}

void widget_end_2d() {
    glPopAttrib();
}

void widget_grid_measure(int rows, float start_x, float start_y, layout_pen *pen, layout_cell *cell) {
    // A non-positive row count is treated as 1, which keeps the divisions below finite.
    float hx = view_state.half_x, hy = view_state.half_y, r = rows > 0 ? (float)rows : 1.0f;
    *pen = {start_x, start_y};
    *cell = {0, 0};
    // The negated tests also catch NaN: the pen stays at the start and the cell is 0 by 0.
    if (!(hx > 0) || !(hy > 0)) return;
    float size;
    if (hx / hy > 4.0f / 3.0f) {
        // Wider than 4:3: the area spans the full height and the pen moves right by the side bar
        // in cells. Half extents 16 by 9 with 24 rows: (16 - 12) units times 24/18 cells per unit
        // give 5.333 cells.
        pen->x = start_x + (hx - 4.0f / 3.0f * hy) * r / (2 * hy);
        size = (float)view_state.height / r;
    } else {
        // Narrower: the area spans the full width, 4/3 x rows cells, and the pen moves down by the
        // top bar, negative because y is up.
        pen->y = start_y - (hy - 0.75f * hx) * (4.0f / 3.0f * r) / (2 * hx);
        size = (float)view_state.width / (4.0f / 3.0f * r);
    }
    *cell = {size, -size};
}

void widget_begin_grid(int rows, float start_x, float start_y, layout_pen *pen, layout_cell *cell) {
    float hx = view_state.half_x, hy = view_state.half_y, r = rows > 0 ? (float)rows : 1.0f;
    widget_grid_measure(rows, start_x, start_y, pen, cell);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    float s;
    if (hy > 0 && hx / hy > 4.0f / 3.0f) {
        // The same two cases in GL units: the area's top-left corner at depth -1, then s units per
        // cell, the full height 2hy or 1.5hx over the rows.
        glTranslatef(-4.0f / 3.0f * hy, hy, -1);
        s = 2 * hy / r;
    } else {
        glTranslatef(-hx, 0.75f * hx, -1);
        s = 1.5f * hx / r;
    }
    glScalef(s, s, s);
    // Applied after the scale, so the start offset is in cells, matching the pen.
    glTranslatef(start_x, start_y, 0);
}

void widget_translate(layout_pen *pen, const layout_cell &cell, float dx, float dy) {
    (void)cell;
    // The GL origin and the pen must move by the same amount, or the rectangles widgets store
    // would no longer cover what they draw.
    glTranslatef(dx, dy, 0);
    pen->x += dx;
    pen->y += dy;
}

// Counter-clockwise whichever corners are given first, so back-face culling never drops it.
static void quad(float x0, float y0, float x1, float y1) {
    float xl = std::min(x0, x1), xh = std::max(x0, x1), yl = std::min(y0, y1), yh = std::max(y0, y1);
    glBegin(GL_QUADS);
    glVertex2f(xl, yl);
    glVertex2f(xh, yl);
    glVertex2f(xh, yh);
    glVertex2f(xl, yh);
    glEnd();
}

void widget_fill_rect(float r, float g, float b, float a, float x0, float y0, float x1, float y1) {
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(r, g, b, a);
    quad(x0, y0, x1, y1);
    // Blending is turned back off, the state widget_begin_2d set, so only the fills blend.
    glDisable(GL_BLEND);
}

void widget_fill_colour_rect(const float colour[4], float x0, float y0, float x1, float y1) {
    widget_fill_rect(colour[0], colour[1], colour[2], colour[3], x0, y0, x1, y1);
}

void widget_draw_border(const float colour[4], float x0, float y0, float x1, float y1) {
    const float B = widget_border;
    // Callers pass y0 as the top (y0 = 1, y1 = 0): top and bottom strips B thick reach B past both
    // sides; the left and right strips cover only y0..y1.
    widget_fill_colour_rect(colour, x0 - B, y0 + B, x1 + B, y0);
    widget_fill_colour_rect(colour, x0 - B, y1, x1 + B, y1 - B);
    widget_fill_colour_rect(colour, x0 - B, y0, x0, y1);
    widget_fill_colour_rect(colour, x1, y0, x1 + B, y1);
    // The last fill covers the whole outer box, so the border gets the colour twice and the inside
    // once.
    widget_fill_colour_rect(colour, x0 - B, y0 + B, x1 + B, y1 - B);
}

static void draw_text(const float colour[4], const char *text) {
    font_draw_color(colour[0], colour[1], colour[2], colour[3], text);
}

void widget_draw_text_box(const char *text, const float text_colour[4], const float box_colour[4],
                          float min_width, float alignment) {
    if (!text) text = "";
    float tw = font_text_width(text), w = std::max(min_width, tw);
    widget_draw_border(box_colour, 0, 1, w, 0);
    glPushMatrix();
    // The spare width shared out by alignment: min_width 10, text 6 and alignment 0.5 put the text
    // 2 cells in.
    glTranslatef((w - tw) * alignment, 0, 0);
    draw_text(text_colour, text);
    glPopMatrix();
}

void widget_draw_fitted_box(const char *text, const float text_colour[4], const float box_colour[4],
                            float width, float alignment, int flags) {
    std::string shown = font_fit_text(text ? text : "", width, flags);
    widget_draw_border(box_colour, 0, 1, width, 0);
    glPushMatrix();
    // Measured after fitting, so alignment uses the width actually shown.
    glTranslatef((width - font_text_width(shown.c_str())) * alignment, 0, 0);
    draw_text(text_colour, shown.c_str());
    glPopMatrix();
}

widget_rect widget_rect_at(const layout_pen &pen, const layout_cell &cell, float width) {
    // Pen y + 1 is the top edge, the smaller pixel y because cell.y is negative. Pen (2, -3), cell
    // (24, -24), width 5 give x 48..168, y 48..72.
    return {pixel_of(pen.x, cell.x), pixel_of(pen.y + 1, cell.y), pixel_of(pen.x + width, cell.x),
            pixel_of(pen.y, cell.y)};
}

void widget_hide(widget_rect *r) {
    *r = {-1, -1, -1, -1};
}

int widget_is_hidden(const widget_rect *r) {
    // Only all four at -1 count as hidden.
    return r->x0 == -1 && r->y0 == -1 && r->x1 == -1 && r->y1 == -1;
}

static const widget_colours &pair_of(int selected) {
    return selected ? widget_colours_selected : widget_colours_normal;
}

void widget_caption(widget *w, const layout_pen &pen, const layout_cell &cell, float width,
                    float alignment, const float text_colour[4], const float box_colour[4]) {
    // The rectangle comes from the pen, not the GL matrix, so callers must keep the two in step
    // through widget_translate.
    w->rect = widget_rect_at(pen, cell, width);
    widget_draw_fitted_box(w->label, text_colour, box_colour, width, alignment, 0);
}

void widget_button(widget *w, int selected, const layout_pen &pen, const layout_cell &cell,
                   float width, float alignment) {
    const widget_colours &c = pair_of(selected);
    widget_caption(w, pen, cell, width, alignment, c.text, c.box);
}

void widget_label(widget *w, int selected, const layout_pen &pen, const layout_cell &cell,
                  float width, float alignment, int flags) {
    // Selected wins over disabled.
    const widget_colours &c = selected                         ? widget_colours_selected
                              : flags & WIDGET_FLAG_DISABLED ? widget_colours_disabled
                                                             : widget_colours_label;
    widget_caption(w, pen, cell, width, alignment, c.text, c.box);
}

// The caption part of a choice, slider or text field: the label in the value colours.
static void caption_box(const char *label, float width, float alignment) {
    widget_draw_fitted_box(label, widget_colours_value.text, widget_colours_value.box, width,
                           alignment, 0);
}

static int same_letter(char a, char b) {
    unsigned char x = (unsigned char)a, y = (unsigned char)b;
    // Case folds only ASCII letters; other bytes must match exactly.
    if (x >= 'A' && x <= 'Z') x = (unsigned char)(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = (unsigned char)(y - 'A' + 'a');
    return x == y;
}

// Where the last case-insensitive occurrence of needle (n bytes) in text (t bytes) starts, or -1.
static long last_occurrence(const char *text, size_t t, const char *needle, size_t n) {
    // An empty needle or one longer than the text never matches.
    if (n == 0 || n > t) return -1;
    // The post-decrement tests at before lowering it, so the unsigned index runs from t - n down
    // to 0 without wrapping: t 5, n 2 tries 3, 2, 1, 0.
    for (size_t at = t - n + 1; at-- > 0;) {
        size_t k = 0;
        while (k < n && same_letter(text[at + k], needle[k])) k++;
        if (k == n) return (long)at;
    }
    return -1;
}

void widget_choice_value_text(const choice_widget *c, char *out) {
    // The option as the font shows it: an escape in a name is no colour code.
    std::string option = font_fit_text(choice_shown_text(c, c->current), INFINITY, 0);
    const char *shown = option.c_str();
    size_t n = std::min(option.size(), (size_t)WIDGET_CHOICE_CUT);
    size_t typed = strnlen(choice_search_text, WIDGET_SEARCH_MAX);
    // Only the owner gets a highlight, at the last match: "ab" typed into "Abab" marks the second
    // pair.
    long at = choice_search_owner == c ? last_occurrence(shown, n, choice_search_text, typed) : -1;
    if (at < 0) {
        // With no match the option is copied as is, at most 1023 bytes plus the terminator.
        memcpy(out, shown, n);
        out[n] = 0;
        return;
    }
    // Before it, the red code, the option's own letters that matched (as the option writes them,
    // whatever case was typed), the reset code, the rest: n + 9 bytes at most.
    snprintf(out, WIDGET_CHOICE_TEXT_SIZE, "%.*s\x1b[31m%.*s\x1b[0m%.*s", (int)at, shown, (int)typed, shown + at,
             (int)(n - (size_t)at - typed), shown + at + typed);
}

void widget_choice(choice_widget *c, int selected, const layout_pen &pen, const layout_cell &cell,
                   float width, float alignment, float caption_fraction) {
    const float B = widget_border, f = caption_fraction;
    // The caption ends at width x f - B and the value box starts at width x f + B, leaving a gap
    // of 2B that their borders fill: width 10 and fraction 0.4 give caption 0..3.875 and value
    // 4.125..10.
    c->rect = widget_rect_at(pen, cell, width);
    caption_box(c->label, width * f - B, alignment);
    // One buffer shared by every call of widget_choice, refilled before each draw.
    static char value[WIDGET_CHOICE_TEXT_SIZE];
    widget_choice_value_text(c, value);
    const widget_colours &pair = pair_of(selected);
    glPushMatrix();
    glTranslatef(width * f + B, 0, 0);
    widget_draw_fitted_box(value, pair.text, pair.box, width * (1 - f) - B, alignment, FONT_FIT_CODES);
    glPopMatrix();
}

float widget_slider_number_width(const slider_widget *s) {
    char text[64];
    // The number box is never narrower than "1000.00", whatever the maximum, even a negative one.
    snprintf(text, sizeof text, "%.2f", std::max(s->maximum, 1000.0));
    return font_text_width(text);
}

void widget_slider(slider_widget *s, int selected, const layout_pen &pen, const layout_cell &cell,
                   float width, float alignment, float caption_fraction) {
    const float B = widget_border, f = caption_fraction;
    s->rect = widget_rect_at(pen, cell, width);
    // From the left: caption up to width x f - n - 3B, the number box n wide ending at width x f -
    // B, the track from width x f + B to the right edge.
    float n = widget_slider_number_width(s), track = width * f + B;
    // The track's pixel edges are stored for widget_slider_key's clicks and drags.
    s->track_left_x = pixel_of(pen.x + track, cell.x);
    s->track_right_x = pixel_of(pen.x + width, cell.x);
    caption_box(s->label, width * f - n - 3 * B, alignment);
    char number[64];
    snprintf(number, sizeof number, "%.2f", s->value);
    glPushMatrix();
    glTranslatef(width * f - n - B, 0, 0);
    widget_draw_fitted_box(number, widget_colours_value.text, widget_colours_value.box, n, 1, 0);
    glPopMatrix();
    const widget_colours &pair = pair_of(selected);
    widget_draw_border(pair.box, track, 1, width, 0);
    // An empty range or a value that is not a number shows an empty bar.
    double range = s->maximum - s->minimum, q = 0;
    // A range of 0, negative, infinite or NaN leaves q at 0; otherwise the value is clamped into
    // the range. Minimum 0, maximum 200, value 50 fill a quarter of the track.
    if (range > 0 && std::isfinite(range)) q = std::clamp((s->value - s->minimum) / range, 0.0, 1.0);
    // std::clamp passes a NaN value through, which this catches.
    if (!std::isfinite(q)) q = 0;
    widget_fill_colour_rect(pair.text, track, 1, track + (width - track) * (float)q, 0);
}

// The caret's untextured, unblended quad over y 0..1.
static void caret_quad(float r, float g, float b, float x, float width) {
    // The caret is opaque, drawn without blending.
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glColor3f(r, g, b);
    quad(x, 0, x + width, 1);
}

void widget_text_field(text_field_widget *f, int selected, const layout_pen &pen,
                       const layout_cell &cell, float width, float alignment,
                       float caption_fraction) {
    const float B = widget_border, fr = caption_fraction;
    f->rect = widget_rect_at(pen, cell, width);
    caption_box(f->label, width * fr - B, alignment);
    const widget_colours &pair = pair_of(selected);
    const float box = width * (1 - fr) - B;
    glPushMatrix();
    glTranslatef(width * fr + B, 0, 0);
    widget_draw_border(pair.box, 0, 1, box, 0);
    // Scrolled so that the caret stays inside the box; the text cut at the box's right edge.
    widget_text_clamp_caret(f);
    font_field_view v = font_fit_field(f->text, widget_text_length(f), f->caret, box);
    // The caret is drawn before the text, so the text lies over it.
    if (selected) caret_quad(0.5f, 0.5f, 0.5f, v.caret_x, v.caret_width);
    // Spaces the shown text starts with are cells of the field, which a drawn text does not
    // show: the rest is drawn where its cells begin.
    size_t lead = std::min(v.shown.find_first_not_of(' '), v.shown.size());
    glTranslatef((float)lead * font_main.advance[(unsigned char)' '], 0, 0);
    draw_text(pair.text, v.shown.c_str() + lead);
    glPopMatrix();
}

int widget_text_length(const text_field_widget *f) {
    // Null text or a non-positive maximum gives 0; strnlen stops at the maximum for a text without
    // a terminator in reach.
    if (!f->text || f->max_length <= 0) return 0;
    return (int)strnlen(f->text, (size_t)f->max_length);
}

void widget_text_clamp_caret(text_field_widget *f) {
    f->caret = std::clamp(f->caret, 0, widget_text_length(f));
}

int widget_draw_caret(text_field_widget *f, float r, float g, float b, int position) {
    widget_text_clamp_caret(f);
    int length = widget_text_length(f);
    // Past the end nothing is drawn; a negative position is drawn at 0.
    if (position > length) return length;
    if (position < 0) position = 0;
    // An infinite width never scrolls, so the caret x is measured from the text's start.
    font_field_view v = font_fit_field(f->text, length, position, INFINITY);
    caret_quad(r, g, b, v.caret_x, v.caret_width);
    return 0;
}
