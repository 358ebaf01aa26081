// The widgets as drawn, read back from the window: button and choice colours, the type-ahead in
// red, boxes that grow to their text, the slider's number and bar, the caret.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "gfx/font.h"
#include "tests/ui/ui_screen.h"
#include "ui/widget.h"

namespace {

const int W = 640, H = 480;   // 4:3: an 8-row grid has cells of 60 pixels

struct widget_screen : ui_screen {
    widget_screen() : ui_screen(W, H) {}
    // Draws in an 8-row grid with its origin at (x, y) cells, in the widgets' state.
    void draw(float x, float y, const std::function<void(layout_pen, layout_cell)> &what) {
        layout_pen pen;
        layout_cell cell;
        widget_begin_2d();
        widget_begin_grid(8, x, y, &pen, &cell);
        what(pen, cell);
        widget_pop_frame();
        widget_end_2d();
    }
};

// Shares of a box of pixels (x0, y0)..(x1, y1), top row 0.
double share(const picture &p, int x0, int y0, int x1, int y1,
             const std::function<bool(const unsigned char *)> &test) {
    return p.share((double)x0 / p.width, (double)y0 / p.height, (double)x1 / p.width,
                   (double)y1 / p.height, test);
}

bool bright(const unsigned char *c) {
    return c[0] > 150 && c[1] > 150 && c[2] > 150;
}

bool dark(const unsigned char *c) {
    return c[0] < 70 && c[1] < 70 && c[2] < 70;
}

bool red(const unsigned char *c) {
    return c[0] > 100 && c[1] < 60 && c[2] < 60;
}

// The right-most lit pixel of a pixel row.
int right_edge(const picture &p, int y) {
    for (int x = p.width - 1; x >= 0; x--)
        if (p.at(x, y)[0] > 100) return x;
    return -1;
}

}  // namespace

TEST(ui_widget_draw, SelectedButtonIsBrightWithDarkText) {
    widget_screen s;
    ASSERT_TRUE(s.ready());
    widget selected = {"Start", {0, 0, 0, 0}}, normal = {"Start", {0, 0, 0, 0}};
    s.draw(0.5f, -2, [&](layout_pen pen, layout_cell cell) {
        widget_button(&selected, 1, pen, cell, 6, 0.5f);
        widget_translate(&pen, cell, 0, -2);
        widget_button(&normal, 0, pen, cell, 6, 0.5f);
    });
    picture p = read_picture(W, H);
    // Rows 1..2 and 3..4 of the grid, columns 0.5..6.5.
    EXPECT_EQ(selected.rect.x0, 30);
    EXPECT_EQ(selected.rect.y0, 60);
    EXPECT_EQ(selected.rect.x1, 390);
    EXPECT_EQ(selected.rect.y1, 120);
    EXPECT_GT(share(p, 35, 65, 385, 115, bright), 0.6);
    EXPECT_GT(share(p, 35, 65, 385, 115, dark), 0.03);
    EXPECT_GT(share(p, 35, 185, 385, 235, dark), 0.6);
    EXPECT_GT(share(p, 35, 185, 385, 235, bright), 0.03);
}

TEST(ui_widget_draw, TypeAheadShowsInRed) {
    widget_screen s;
    ASSERT_TRUE(s.ready());
    static const char *options[] = {"Red", "Yellow"};
    choice_widget c = {"Paint", options, 2, 0, {0, 0, 0, 0}}, other = c;
    widget_choice_key(&c, 'l');   // the last "l" of the option shows the typed text in red
    ASSERT_EQ(c.current, 1);
    char shown[WIDGET_CHOICE_TEXT_SIZE];
    widget_choice_value_text(&c, shown);
    EXPECT_STREQ(shown, "Yel\x1b[31ml\x1b[0mow");
    auto draw = [&] {
        s.clear();
        s.draw(0.5f, -3, [&](layout_pen pen, layout_cell cell) { widget_choice(&c, 0, pen, cell, 10, 0.5f, 0.3f); });
        return read_picture(W, H);
    };
    picture owned = draw();
    // The value box: columns 3.625..10.5, rows 2..3.
    EXPECT_GT(share(owned, 222, 125, 625, 175, red), 0.002);
    EXPECT_EQ(share(owned, 0, 0, W, 120, red), 0);
    widget_choice_key(&other, 'r');   // the type-ahead moves to another choice
    picture plain = draw();
    EXPECT_EQ(share(plain, 0, 0, W, H, red), 0);
    EXPECT_GT(share(plain, 222, 125, 625, 175, bright), 0.01);
    // The option's name stays as it is written, its matched letters in red, whatever case was typed.
    static const char *tracks[] = {"Hillside", "Practice Track"};
    choice_widget t = {"Track", tracks, 2, 0, {0, 0, 0, 0}};
    for (const char *typed : {"p", "P"}) {
        t.current = 0;
        choice_search_owner = nullptr;
        widget_choice_key(&t, typed[0]);
        widget_choice_value_text(&t, shown);
        EXPECT_STREQ(shown, "\x1b[31mP\x1b[0mractice Track") << typed;
    }
    widget_choice_key(&t, 'R');
    widget_choice_value_text(&t, shown);
    EXPECT_STREQ(shown, "\x1b[31mPr\x1b[0mactice Track");
}

TEST(ui_widget_draw, BoxesGrowToTheirText) {
    widget_screen s;
    ASSERT_TRUE(s.ready());
    const float white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
    const char *text = "A caption";
    float tw = font_text_width(text);
    ASSERT_GT(tw, 3);
    ASSERT_LT(tw, 8);
    s.draw(0.5f, -2, [&](layout_pen, layout_cell) { widget_draw_text_box(text, black, white, 2, 0); });
    s.draw(0.5f, -5, [&](layout_pen, layout_cell) { widget_draw_text_box(text, black, white, tw + 1, 0); });
    picture p = read_picture(W, H);
    // The box reaches a border width past the text, or past the wider minimum.
    EXPECT_NEAR(right_edge(p, 61), (0.5f + tw + widget_border) * 60, 2);
    EXPECT_NEAR(right_edge(p, 241), (0.5f + tw + 1 + widget_border) * 60, 2);
}

TEST(ui_widget_draw, SliderNumberAndBar) {
    widget_screen s;
    ASSERT_TRUE(s.ready());
    slider_widget hundred = {"Volume", 50, 1, 0, 100, {0, 0, 0, 0}, 0, 0};
    slider_widget large = {"Rate", 50, 1, 0, 25000, {0, 0, 0, 0}, 0, 0};
    EXPECT_FLOAT_EQ(widget_slider_number_width(&hundred), font_text_width("1000.00"));
    EXPECT_FLOAT_EQ(widget_slider_number_width(&large), font_text_width("25000.00"));
    EXPECT_GT(font_text_width("25000.00"), font_text_width("1000.00"));

    // A full bar, and a range of none, which shows none (no division by zero).
    slider_widget full = {"Full", 10, 1, 0, 10, {0, 0, 0, 0}, 0, 0};
    slider_widget empty = {"Empty", 5, 1, 5, 5, {0, 0, 0, 0}, 0, 0};
    s.draw(0.5f, -2, [&](layout_pen pen, layout_cell cell) {
        widget_slider(&full, 0, pen, cell, 10, 0.5f, 0.5f);
        widget_translate(&pen, cell, 0, -2);
        widget_slider(&empty, 0, pen, cell, 10, 0.5f, 0.5f);
    });
    picture p = read_picture(W, H);
    // The track from 0.5 + 5.125 cells to 10.5 cells: pixels 338..630.
    EXPECT_EQ(full.track_left_x, 337);
    EXPECT_EQ(full.track_right_x, 630);
    EXPECT_GT(share(p, 345, 65, 620, 115, bright), 0.9);
    EXPECT_EQ(share(p, 345, 185, 620, 235, bright), 0);
}

TEST(ui_widget_draw, CaretAtTheEndIsASpaceWide) {
    widget_screen s;
    ASSERT_TRUE(s.ready());
    char text[8] = "";
    text_field_widget f = {"Name", 7, text, 0, 1, {0, 0, 0, 0}};
    widget_text_set(&f, "abcdef");
    f.caret = 6;
    strcpy(text, "ab");   // shortened behind the field's back: the caret is left past the end
    int beyond = -1, at_end = -1;
    s.draw(1, -2, [&](layout_pen, layout_cell) {
        beyond = widget_draw_caret(&f, 1, 1, 1, 5);
        at_end = widget_draw_caret(&f, 1, 1, 1, 2);
    });
    EXPECT_EQ(beyond, 2);
    EXPECT_EQ(at_end, 0);
    EXPECT_EQ(f.caret, 2);
    picture p = read_picture(W, H);
    int first = -1, last = -1;
    for (int x = 0; x < W; x++)
        if (bright(p.at(x, 90))) {
            if (first < 0) first = x;
            last = x;
        }
    EXPECT_NEAR(first, (1 + font_text_width("ab")) * 60, 1.5);
    EXPECT_NEAR(last + 1 - first, font_main.advance[(unsigned char)' '] * 60, 1.5);
}

// A field's text that starts with spaces shows them where its caret counts them: the caret at the
// end stands as far after the last letter as it does without the spaces.
TEST(ui_widget_draw, FieldTextKeepsItsLeadingSpaces) {
    widget_screen s;
    ASSERT_TRUE(s.ready());
    auto grey = [](const unsigned char *c) {
        return c[0] > 110 && c[0] < 145 && std::abs(c[0] - c[1]) < 8 && std::abs(c[1] - c[2]) < 8;
    };
    auto caret_gap = [&](const char *typed) {
        char text[16] = "";
        text_field_widget f = {"Name", 15, text, 0, 1, {0, 0, 0, 0}};
        widget_text_set(&f, typed);
        s.draw(0.5f, -2, [&](layout_pen pen, layout_cell cell) { widget_text_field(&f, 1, pen, cell, 10, 0, 0.3f); });
        picture p = read_picture(W, H);
        // In the value box (from 0.5 + 3 cells on, rows 60..120): the caret a solid grey column,
        // the text dark before it.
        int caret = -1, last_text = -1;
        for (int x = 230; x < W && caret < 0; x++) {
            bool solid = true;
            for (int y = 70; y < 110; y++) solid = solid && grey(p.at(x, y));
            if (solid) caret = x;
            for (int y = 65; y < 115 && caret < 0; y++)
                if (dark(p.at(x, y))) last_text = x;
        }
        EXPECT_GT(caret, 230) << typed;
        EXPECT_GT(last_text, 230) << typed;
        return caret - last_text;
    };
    EXPECT_NEAR(caret_gap("  Wb"), caret_gap("Wb"), 1.5);
}
