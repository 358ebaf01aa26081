// One step through a text: what the main font shows for its next character, the rule that the
// measure, the drawing and the fitting of texts all follow.
#include <cctype>

#include "gfx/font.h"
#include "platform/plyx.h"

static bool font_is_final(unsigned char c) {
    return c >= '@' && c <= '~';
}

const char *font_skip_escape(const char *p) {
    p++;
    if (*p == '[') p++;
    while (*p && !font_is_final((unsigned char)*p)) p++;
    return *p ? p + 1 : p;
}

const char *font_text_start(const char *text) {
    while (*text && isspace((unsigned char)*text)) text++;
    return text;
}

// The main font's glyph list: ' ' and the printable characters '!' to '~'.
static bool font_has_glyph(unsigned char c) {
    return c >= 32 && c <= 126;
}

// The next tab stop strictly after x: stops every 8 spaces.
static float font_tab(float x) {
    float stop = 8.0f * font_main.advance[(unsigned char)' '];
    if (!(stop > 0.0f)) return x;
    return (float)(int)((x + stop) / stop) * stop;
}

static font_shown font_glyph(unsigned char glyph, int bytes, float x) {
    return {FONT_SHOWN_GLYPH, glyph, bytes, x + font_main.advance[glyph]};
}

font_shown font_next_shown(const char *p, float x, int flags) {
    unsigned char c = (unsigned char)*p;
    if (!c) return {FONT_SHOWN_END, 0, 0, x};
    if (c == 27 && (flags & FONT_FIT_CODES)) return {FONT_SHOWN_CODE, 0, (int)(font_skip_escape(p) - p), x};
    if (font_has_glyph(c)) return font_glyph(c, 1, x);
    bool layout = !(flags & FONT_FIELD);
    if (c == '\t' && layout) return {FONT_SHOWN_TAB, 0, 1, font_tab(x)};
    if ((c == '\r' || c == '\n') && layout) {
        if (flags & FONT_ONE_LINE) return font_glyph(' ', 1, x);
        return {c == '\n' ? FONT_SHOWN_NEWLINE : FONT_SHOWN_RETURN, 0, 1, 0};
    }
    // A character the font lacks: a UTF-8 character whole, any other byte alone.
    int code_point, bytes = c >= 0x80 ? plyx_utf8_decode(p, &code_point) : 1;
    return font_glyph((unsigned char)FONT_STAND_IN, bytes > 0 ? bytes : 1, x);
}
