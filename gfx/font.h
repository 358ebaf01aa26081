// Bitmap fonts: glyph cells measured from separator markers in the font image, text drawn in
// glyph-height units with ANSI escape colours, texts fitted into boxes, and digits painted into
// number-plate images.
#pragma once

#include <cstdint>
#include <string>

struct bitmap_font {
    uint32_t gl_name;            // 0 when none
    unsigned char *pixels;       // RGBA mip chain: kept for the digit fonts
    int width, height;
    float glyph_rect[256][4];    // left, top, right, bottom in texture coordinates
    float advance[256];          // cell width / cell height; 2/3 without a glyph
};

extern bitmap_font font_main;
extern bitmap_font font_numbers;
extern bitmap_font font_numbers_condensed;

// When set, font_submit_quads hands each batch here instead of drawing it (tests).
extern void (*font_quad_hook)(int count, const float *positions, const float *texcoords,
                              const float *colours);

void font_load_all();
void font_free_all();
void font_load(bitmap_font *font, const char *image_name, const char *glyphs);

// Width of the widest line in glyph heights (font_main).
float font_text_width(const char *text);
void font_draw_text(float r, float g, float b, float a, const char *text, int flags);
void font_draw_color(float r, float g, float b, float a, const char *text);
void font_draw_white(const char *text);
void font_draw_shadowed(float r, float g, float b, float a, const char *text);
void font_draw_grey_shadowed(const char *text);
void font_draw_centered(float r, float g, float b, float a, float x0, float x1, const char *text);
void font_draw_centered_shadowed(float r, float g, float b, float a, float x0, float x1,
                                 const char *text);
void font_draw_right_shadowed(float r, float g, float b, float a, float x_end, const char *text);
// count quads: 4 vertices each (positions 3 floats, texture coordinates 2, colours 4) and 6
// indices each.
void font_submit_quads(int count, const float *positions, const float *texcoords,
                       const uint32_t *indices, const float *colours);
// Paints the text centred into an RGBA image with the digit fonts.
void font_paint_text(unsigned char *image, int width, int height, float r, float g, float b,
                     float a, const char *text);

// Past an escape sequence starting at ESC: behind its final byte ('@'..'~'), or at the end
// of the text when the sequence is unfinished.
const char *font_skip_escape(const char *p);

constexpr int FONT_BRIGHT = 8;
constexpr int FONT_OWN_COLOR = 16;
constexpr int FONT_SHADOW_PASS = 32;
constexpr int FONT_BATCH_QUADS = 256;
constexpr int FONT_ESCAPE_PARAMS = 64;
constexpr int FONT_PARAM_SATURATE = 99999;   // a parameter too long for any rule

// --- Fitting texts into boxes (font_main's widths, in glyph heights) ---

// The byte shown for a character the font has no glyph for.
constexpr char FONT_STAND_IN = '?';
// font_fit_text: escape sequences are colour codes, kept whole and without width (else their
// ESC is a character the font lacks).
constexpr int FONT_FIT_CODES = 1;

// The text as one line of the main font shows it, cut after the last whole character that ends
// within width: a character without a glyph (a control byte, a byte past 126, a well-formed
// UTF-8 sequence as one character) becomes FONT_STAND_IN, a line break a space; tabs advance
// to their stops as in drawing.
std::string font_fit_text(const char *text, float width, int flags);

// What a text field's box shows: length bytes of text (each byte one character, FONT_STAND_IN
// for the ones without a glyph) with the caret at byte caret, in a box width wide. The text is
// scrolled by the least number of characters that keeps the caret's cell (the character at the
// caret, a space at the end of the text) inside the box.
struct font_field_view {
    std::string shown;   // the characters from first that fit the box whole
    int first;           // the first byte shown
    float caret_x;       // the caret's left edge from the box's left edge
    float caret_width;
};
font_field_view font_fit_field(const char *text, int length, int caret, float width);
