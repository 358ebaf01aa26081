// The HUD's texts as drawing shows them: one line, the stand-in for what the font lacks, cut at
// the edge of the part of their box on the screen, colour codes only in the console's lines.
#include <gtest/gtest.h>

#include <string>

#include "gfx/font.h"
#include "tests/present/hud_fixture.h"

namespace {

// Every glyph half a glyph height wide, the stand-in three quarters.
struct half_font {
    bitmap_font saved = font_main;
    half_font() {
        for (float &a : font_main.advance) a = 0.5f;
        font_main.advance[(unsigned char)FONT_STAND_IN] = 0.75f;
    }
    ~half_font() { font_main = saved; }
};

// What the item starting with prefix shows on the snapshot's screen; its eye x from and to.
struct shown_text {
    std::string text;
    float from = 0, to = 0;
};

shown_text shown(hud_race &race, const char *prefix) {
    shown_text s;
    const hud_item *item = hud_find_text(&race.list, prefix);
    if (!item) return {"(none)"};
    float start;
    s.text = hud_text_shown(&race.list, *item, race.snap.half_x, &start);
    float size = item->size > 0 ? item->size : 1;
    s.from = item->frame.x + item->frame.unit * (item->x + size * start);
    s.to = s.from + item->frame.unit * size * font_text_width(s.text.c_str());
    return s;
}

}  // namespace

// A console line over the race: a carriage return in it (a config value quoted by its warning)
// does not send the rest back over its start, and its colour codes are kept.
TEST(present_hud, ConsoleLinesShowOnOneLine) {
    half_font font;
    hud_race race;
    console_print("Warning: config line 1: player_name=first part\rSECOND PART: no such setting\n");
    console_print("\x1b[31mred\x1b[0m and \xc3\xbc");
    console_print("two\nlines");
    console_log.visible_count = 3;
    race.info();
    EXPECT_EQ(shown(race, "Warning").text, "Warning: config line 1: player_name=first part SECOND PART: no such setting ");
    EXPECT_EQ(shown(race, "\x1b").text, "\x1b[31mred\x1b[0m and ?");
    EXPECT_EQ(shown(race, "two").text, "two lines");
    // On a screen 8.5 glyphs wide the lines are cut at its right edge.
    race.snap.half_x = 0.085f;
    race.info();
    shown_text cut = shown(race, "Warning");
    EXPECT_EQ(cut.text, "Warning:");
    EXPECT_LE(cut.to, race.snap.half_x + 1e-5f);
}

// The race's title at the start: a description too long for the screen is cut to the screen and
// centred on it; a character the font lacks is the stand-in; a name's escape sequence is text.
TEST(present_hud, TitleAndNamesStayOnTheScreen) {
    half_font font;
    hud_race race;
    race_state.current_tick = 0;
    std::string long_desc(150, 'W');
    struct {
        const char *what;
        float half_x;
        const char *title, *shown;
        size_t glyphs;   // of the long one
    } cases[] = {
        {"fits", 4.0f / 3, "Practice Track", "Practice Track", 0},
        {"the stand-in", 4.0f / 3, "M\xc3\xbcller \xff", "M?ller ?", 0},
        {"an escape is text in a name", 4.0f / 3, "\x1b[31mX", "?[31mX", 0},
        // The box -10..10 lies on a screen 26.7 units wide: 40 glyphs; on one 10.4 wide, 20.
        {"cut at its box", 4.0f / 3, long_desc.c_str(), nullptr, 40},
        {"cut at the screen, narrower than the box", 0.52f, long_desc.c_str(), nullptr, 20},
    };
    for (auto &c : cases) {
        race.snap.half_x = c.half_x;
        race.snap.track_title = c.title;
        hud_list_clear(&race.list);
        hud_build_title(&race.list, race.snap);
        shown_text s = shown(race, c.title);
        if (c.shown) {
            EXPECT_EQ(s.text, c.shown) << c.what;
        } else {
            // As many whole glyphs as the part of the box on the screen holds, centred on it.
            EXPECT_EQ(s.text, long_desc.substr(0, c.glyphs)) << c.what;
            EXPECT_NEAR(s.from, -s.to, 1e-5f) << c.what;
            EXPECT_GE(s.from, -c.half_x - 1e-5f) << c.what;
        }
    }
    // The watched rider's name: one line across the screen.
    race.snap.half_x = 4.0f / 3;
    race.snap.has_rider = 1;
    race.snap.watched_name = "a\rb\xe2\x82\xac";
    hud_list_clear(&race.list);
    hud_build_gauges(&race.list, race.snap);
    EXPECT_EQ(shown(race, "a\r").text, "a b?");
}
