// Fitting texts into boxes: texts that fit, texts cut at a width, characters the font has no
// glyph for shown as the stand-in, and a text field's text scrolled to keep its caret in view.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gfx/font.h"

namespace {

// Every character half a glyph height wide, "W" a whole one, the stand-in three quarters.
struct fit_font {
    bitmap_font saved = font_main;
    fit_font() {
        for (float &a : font_main.advance) a = 0.5f;
        font_main.advance[(unsigned char)'W'] = 1;
        font_main.advance[(unsigned char)FONT_STAND_IN] = 0.75f;
    }
    ~fit_font() { font_main = saved; }
};

struct text_case {
    const char *name;
    const char *text;
    float width;
    int flags;
    const char *shown;
};

struct field_case {
    const char *name;
    const char *text;
    int caret;
    float width;
    const char *shown;
    int first;
    float caret_x, caret_width;
};

}  // namespace

TEST(gfx_font_fit, TextsFitClippedAndStoodIn) {
    fit_font font;
    const text_case cases[] = {
        {"fits", "abc", 10, 0, "abc"},
        {"fits exactly", "abcd", 2, 0, "abcd"},
        {"clipped", "abcdef", 1.6f, 0, "abc"},
        {"a wide glyph cut whole", "aWb", 1.4f, 0, "a"},
        {"nothing fits", "abc", 0.25f, 0, ""},
        {"control byte", "a\x01" "b", 10, 0, "a?b"},
        {"two-byte UTF-8 as one", "M\xc3\xbcller", 10, 0, "M?ller"},
        {"three-byte UTF-8 as one", "\xe2\x82\xac" "5", 10, 0, "?5"},
        {"bytes of no sequence", "\xff\xfe\xc3", 10, 0, "???"},
        {"overlong forms byte by byte", "\xc0\xaf\xe0\x80\xaf", 10, 0, "?????"},
        {"a surrogate byte by byte", "\xed\xa0\x80", 10, 0, "???"},
        {"past U+10FFFF byte by byte", "\xf4\x90\x80\x80", 10, 0, "????"},
        {"the last characters there are", "\xed\x9f\xbf\xf4\x8f\xbf\xbf", 10, 0, "??"},
        {"stand-ins take their width", "\x01\x01", 1, 0, "?"},
        {"line breaks stay on the line", "a\nb\rc", 10, 0, "a b c"},
        {"an escape in a name", "\x1b[31mred", 10, 0, "?[31mred"},
        {"colour codes without width", "\x1b[31mred\x1b[0m", 1.5f, FONT_FIT_CODES, "\x1b[31mred\x1b[0m"},
        {"colour codes cut with the text", "ab\x1b[0mcd", 1, FONT_FIT_CODES, "ab\x1b[0m"},
        {"tab to its stop", "a\tb", 4.4f, 0, "a\t"},
        {"no text", nullptr, 10, 0, ""},
    };
    for (const text_case &c : cases) EXPECT_EQ(font_fit_text(c.text, c.width, c.flags), c.shown) << c.name;
}

TEST(gfx_font_fit, FieldScrolledToTheCaret) {
    fit_font font;
    const field_case cases[] = {
        {"fits", "abc", 3, 5, "abc", 0, 1.5f, 0.5f},
        {"caret at the end scrolls", "abcdefgh", 8, 2, "fgh", 5, 1.5f, 0.5f},
        {"caret near the start does not", "abcdefgh", 2, 2, "abcd", 0, 1, 0.5f},
        {"caret on a wide glyph", "abWcd", 2, 1.5f, "bW", 1, 0.5f, 1},
        {"a UTF-8 character as one, as labels show it", "a\xc3\xbc" "b", 4, 10, "a?b", 0, 1.75f, 0.5f},
        {"the caret inside a UTF-8 character is on it", "a\xc3\xbc" "b", 2, 10, "a?b", 0, 0.5f, 0.75f},
        {"scrolled by whole characters", "\xc3\xbc\xc3\xbc" "ab", 6, 1.5f, "ab", 4, 1, 0.5f},
        {"bytes of no character, one each", "a\xc3\xc0\xaf", 4, 10, "a???", 0, 2.75f, 0.5f},
        {"caret on a stand-in", "a\x01" "b", 1, 10, "a?b", 0, 0.5f, 0.75f},
        {"box narrower than the caret", "abc", 1, 0.25f, "", 1, 0, 0.5f},
        {"caret brought into the text", "abc", 9, 1.5f, "bc", 1, 1, 0.5f},
    };
    for (const field_case &c : cases) {
        font_field_view v = font_fit_field(c.text, (int)strlen(c.text), c.caret, c.width);
        EXPECT_EQ(v.shown, c.shown) << c.name;
        EXPECT_EQ(v.first, c.first) << c.name;
        EXPECT_FLOAT_EQ(v.caret_x, c.caret_x) << c.name;
        EXPECT_FLOAT_EQ(v.caret_width, c.caret_width) << c.name;
        // The caret's cell lies inside the box whenever the box can hold it.
        if (c.width >= v.caret_width) {
            EXPECT_LE(v.caret_x + v.caret_width, c.width) << c.name;
        }
    }
    // Only the length given counts, also for a character it cuts.
    font_field_view v = font_fit_field("abcdef", 3, 3, 10);
    EXPECT_EQ(v.shown, "abc");
    v = font_fit_field("a\xc3\xbc", 2, 2, 10);
    EXPECT_EQ(v.shown, "a?");
    EXPECT_FLOAT_EQ(v.caret_x, 1.25f);
}

// The field's characters for the caret keys: the bytes of the one holding a byte.
TEST(gfx_font_fit, FieldCharacters) {
    const char *text = "a\xc3\xbc\xe2\x82\xac\xc0" "b";
    struct {
        int at, first, end;
    } cases[] = {{0, 0, 1}, {1, 1, 3}, {2, 1, 3}, {3, 3, 6}, {5, 3, 6}, {6, 6, 7}, {7, 7, 8}, {8, 8, 8}, {20, 8, 8}, {-1, 0, 1}};
    for (auto &c : cases) {
        int first = -1, end = -1;
        font_field_char(text, (int)strlen(text), c.at, &first, &end);
        EXPECT_EQ(first, c.first) << c.at;
        EXPECT_EQ(end, c.end) << c.at;
    }
}
