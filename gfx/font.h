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

// Where a text starts to show: past its leading blanks (spaces, tabs, line ends, vertical tabs,
// form feeds), which show nothing and take no room. Measuring, drawing and fitting all start
// there, so a text centred or set right is placed by what it shows.
const char *font_text_start(const char *text);
// Width of the widest line in glyph heights (font_main), from font_text_start.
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

// --- One step through a text: what font_main shows for its next character ---

enum font_shown_kind {
    FONT_SHOWN_END,       // the end of the text
    FONT_SHOWN_GLYPH,     // a glyph (' ' draws no quad)
    FONT_SHOWN_CODE,      // an escape sequence: a colour code without width
    FONT_SHOWN_TAB,       // to the next tab stop
    FONT_SHOWN_RETURN,    // carriage return: back to the line's start
    FONT_SHOWN_NEWLINE,   // to the start of the next line
};

struct font_shown {
    int kind;
    unsigned char glyph;  // FONT_SHOWN_GLYPH: the glyph, FONT_STAND_IN for what the font lacks
    int bytes;            // bytes of the text taken (0 at the end)
    float x;              // the pen after it
};

// The character at p with the pen at x, as measuring, drawing and fitting all take it: a
// character without a glyph (a control byte, a byte past 126, a well-formed UTF-8 character as
// one) is the stand-in, escape sequences are colour codes with FONT_FIT_CODES (else their ESC
// is a character without a glyph), tabs go to their stops, line ends back to the line's start;
// with FONT_ONE_LINE a line end shows as a space, and with FONT_FIELD tabs and line ends are
// characters without a glyph too (a text field's cells, each as wide wherever it stands).
font_shown font_next_shown(const char *p, float x, int flags);

// The byte shown for a character the font has no glyph for.
constexpr char FONT_STAND_IN = '?';
// Flags of font_next_shown and font_fit_text. Escape sequences are colour codes, kept whole
// and without width (else their ESC is a character the font lacks).
constexpr int FONT_FIT_CODES = 1;
// A line end is a space: the text stays on one line.
constexpr int FONT_ONE_LINE = 2;
// Tabs and line ends are characters the font lacks.
constexpr int FONT_FIELD = 4;

// --- Fitting texts into boxes (font_main's widths, in glyph heights) ---

// The text as one line of the main font shows it (from font_text_start, font_next_shown with
// FONT_ONE_LINE), cut
// after the last whole character that ends within width: the stand-in for what the font lacks,
// a space for a line break; tabs advance to their stops as in drawing. Drawn, it is as wide as
// font_text_width measures it.
std::string font_fit_text(const char *text, float width, int flags);

// What a text field's box shows: length bytes of text (its characters as font_next_shown with
// FONT_FIELD steps them) with the caret at byte caret, in a box width wide. The text is
// scrolled by the least number of characters that keeps the caret's cell (the character
// holding the caret's byte, a space at the end of the text) inside the box.
struct font_field_view {
    std::string shown;   // the characters from first that fit the box whole
    int first;           // the first byte shown
    float caret_x;       // the caret's left edge from the box's left edge
    float caret_width;
};
font_field_view font_fit_field(const char *text, int length, int caret, float width);
// The bytes *first up to *end of the field character that holds byte at of the text's first
// length bytes (its cells as font_fit_field shows them): the caret keys and the deletions step
// over them whole. Both are the text's length at or past its end.
void font_field_char(const char *text, int length, int at, int *first, int *end);
