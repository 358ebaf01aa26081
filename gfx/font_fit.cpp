// Fitting texts into boxes with the main font: what the font shows for each character (a
// stand-in for the ones it has no glyph for), texts cut at a width, and the part of a text
// field's text that keeps the caret in view.
#include <algorithm>
#include <cstring>
#include <string>

#include "gfx/font.h"

static bool font_has_glyph(unsigned char c) {
    return c >= 32 && c <= 126;
}

// The bytes of a well-formed UTF-8 sequence starting at p (2..4), or 0.
static int font_utf8_length(const unsigned char *p) {
    int n = p[0] >= 0xC2 && p[0] <= 0xDF ? 2 : p[0] >= 0xE0 && p[0] <= 0xEF ? 3 : p[0] >= 0xF0 && p[0] <= 0xF4 ? 4 : 0;
    for (int k = 1; k < n; k++)
        if ((p[k] & 0xC0) != 0x80) return 0;
    return n;
}

// The next tab stop strictly after x, as drawing places it: stops every 8 spaces.
static float font_fit_tab(float x) {
    float stop = 8.0f * font_main.advance[(unsigned char)' '];
    if (!(stop > 0.0f)) return x;
    return (float)(int)((x + stop) / stop) * stop;
}

std::string font_fit_text(const char *text, float width, int flags) {
    std::string out;
    if (!text) return out;
    float x = 0;
    const unsigned char *p = (const unsigned char *)text;
    while (*p) {
        if (*p == 27 && (flags & FONT_FIT_CODES)) {
            const char *end = font_skip_escape((const char *)p);
            out.append((const char *)p, (size_t)(end - (const char *)p));
            p = (const unsigned char *)end;
            continue;
        }
        unsigned char shown = *p;
        int bytes = 1;
        float next;
        if (*p == '\t') {
            next = font_fit_tab(x);
        } else {
            if (*p == '\n' || *p == '\r') {
                shown = ' ';
            } else if (!font_has_glyph(*p)) {
                shown = (unsigned char)FONT_STAND_IN;
                bytes = std::max(font_utf8_length(p), 1);
            }
            next = x + font_main.advance[shown];
        }
        if (next > width) break;
        out += (char)shown;
        x = next;
        p += bytes;
    }
    return out;
}

// The width of a byte of a field's text: each byte is one character as shown.
static float font_field_advance(char c) {
    unsigned char u = (unsigned char)c;
    return font_main.advance[font_has_glyph(u) ? u : (unsigned char)FONT_STAND_IN];
}

font_field_view font_fit_field(const char *text, int length, int caret, float width) {
    font_field_view v = {std::string(), 0, 0, 0};
    if (!text) length = 0;
    length = std::max(length, 0);
    caret = std::clamp(caret, 0, length);
    v.caret_width = font_field_advance(caret < length ? text[caret] : ' ');
    // The least first byte from which the caret's cell ends inside the box.
    float before = 0;
    for (int i = 0; i < caret; i++) before += font_field_advance(text[i]);
    int first = 0;
    while (first < caret && before + v.caret_width > width) before -= font_field_advance(text[first++]);
    v.first = first;
    for (int i = first; i < caret; i++) v.caret_x += font_field_advance(text[i]);
    float x = 0;
    for (int i = first; i < length; i++) {
        unsigned char c = (unsigned char)text[i];
        x += font_field_advance(text[i]);
        if (x > width) break;
        v.shown += font_has_glyph(c) ? (char)c : FONT_STAND_IN;
    }
    return v;
}
