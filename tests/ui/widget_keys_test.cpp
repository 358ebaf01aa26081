// The widgets' keys: the choices' type-ahead and steps, slider steps and clicks, text editing,
// and setting a choice by its text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ui/menu.h"
#include "ui/widget.h"

namespace {

const int LEFT = 0x104B, RIGHT = 0x104D, ENTER = 0x101C, CLICK = 0x2000;

void set_keys() {
    menu_key_codes = {0x1048, 0x1050, LEFT, RIGHT, ENTER, 0x109C, 0x1001, 0x1045, CLICK, 0x2002,
                      0x1049, 0x1051, 0xDEAD};
}

void point_at(int x, int y) {
    view_state.mouse_x = x;
    view_state.mouse_y = y;
}

}  // namespace

TEST(ui_widget_keys, ChoiceTypeAheadAndSteps) {
    set_keys();
    static const char *colours[] = {"Red", "Green", "Grey"};
    static const std::string long_option(300, 'a');
    static const char *longs[] = {long_option.c_str()};
    static const char *folders[] = {"tracks/hillside", "tracks/practice"};
    static const char *descriptions[] = {"Hillside", "Practice oval"};
    struct {
        const char *what;
        const char **options, **display;
        int count, start;
        std::vector<int> keys;
        int index;
        size_t typed;   // length of the type-ahead text afterwards
    } cases[] = {
        {"g", colours, nullptr, 3, 0, {'g'}, 1, 1},
        {"g r", colours, nullptr, 3, 0, {'g', 'r'}, 1, 2},
        {"g r Tab", colours, nullptr, 3, 0, {'g', 'r', 9}, 2, 2},
        {"g r Tab Backspace", colours, nullptr, 3, 0, {'g', 'r', 9, 8}, 2, 0},
        {"Tab with nothing typed", colours, nullptr, 3, 1, {9}, 2, 0},
        {"a letter no option holds", colours, nullptr, 3, 1, {'z'}, 1, 0},
        {"capitals match small letters", colours, nullptr, 3, 0, {'G', 'R', 'E', 'Y'}, 2, 4},
        {"right wraps to the first", colours, nullptr, 3, 2, {RIGHT}, 0, 0},
        {"left wraps to the last", colours, nullptr, 3, 0, {LEFT}, 2, 0},
        {"activate steps on", colours, nullptr, 3, 0, {ENTER}, 1, 0},
        {"a step empties the text", colours, nullptr, 3, 0, {'g', RIGHT}, 2, 0},
        {"a click outside does nothing", colours, nullptr, 3, 0, {CLICK}, 0, 0},
        {"bytes past 126 are not typed", colours, nullptr, 3, 0, {200, 127}, 0, 0},
        {"the 256th character", longs, nullptr, 1, 0, std::vector<int>(256, 'a'), 0, 255},
        {"no options", nullptr, nullptr, 0, 0, {LEFT, 'a', 9, RIGHT}, 0, 0},
        {"an empty option list", colours, nullptr, 0, 0, {LEFT, RIGHT, 9}, 0, 0},
        {"display texts are searched", folders, descriptions, 2, 0, {'o', 'v'}, 1, 2},
        {"not the options behind them", folders, descriptions, 2, 0, {'k'}, 0, 0},
    };
    for (auto &c : cases) {
        choice_widget w = {"Colour", c.options, c.count, c.start, {0, 0, 100, 20}, c.display};
        choice_search_owner = nullptr;   // each case's record is a new choice at the same place
        point_at(500, 500);
        for (int key : c.keys) widget_choice_key(&w, key);
        EXPECT_EQ(w.current, c.index) << c.what;
        if (c.count > 0) {
            EXPECT_EQ(strlen(choice_search_text), c.typed) << c.what;
        }
    }
    // A click inside steps on; keying another choice starts its own text.
    choice_widget a = {"A", colours, 3, 0, {0, 0, 100, 20}}, b = {"B", colours, 3, 0, {0, 0, 100, 20}};
    point_at(50, 10);
    widget_choice_key(&a, CLICK);
    EXPECT_EQ(a.current, 1);
    widget_choice_key(&a, 'r');
    EXPECT_STREQ(choice_search_text, "r");
    widget_choice_key(&b, 'g');
    EXPECT_EQ(choice_search_owner, &b);
    EXPECT_STREQ(choice_search_text, "g");
}

TEST(ui_widget_keys, ChoiceSelectByText) {
    static const char *colours[] = {"Red", "Green", "Grey"};
    choice_widget c = {"Colour", colours, 3, 0, {0, 0, 0, 0}};
    EXPECT_EQ(widget_choice_select(&c, "green"), 0);   // case matters
    EXPECT_EQ(c.current, 0);
    EXPECT_EQ(widget_choice_select(&c, "Grey"), 1);
    EXPECT_EQ(c.current, 2);
    choice_widget none = {"None", nullptr, 3, 1, {0, 0, 0, 0}};
    EXPECT_EQ(widget_choice_select(&none, "Red"), 0);
    EXPECT_EQ(none.current, 1);
}

TEST(ui_widget_keys, SliderStepsClicksAndDrags) {
    set_keys();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct {
        const char *what;
        double value, step, minimum, maximum;
        int left, right;   // the track's pixels
        int key, mouse_x, mouse_y;
        double result;
    } cases[] = {
        {"left by a step", 0.5, 0.25, 0, 1, 200, 300, LEFT, 0, 0, 0.25},
        {"right by a step", 0.5, 0.25, 0, 1, 200, 300, RIGHT, 0, 0, 0.75},
        {"right stops at the maximum", 1, 0.25, 0, 1, 200, 300, RIGHT, 0, 0, 1},
        {"60 % of the track", 0, 0.25, 0, 1, 200, 300, CLICK, 260, 20, 0.5},
        {"10 px left of the track", 0.75, 0.25, 0, 1, 200, 300, CLICK, 190, 20, 0},
        {"20 px left of the track", 0.75, 0.25, 0, 1, 200, 300, CLICK, 180, 20, 0.75},
        {"12 px right of the track", 0.25, 0.25, 0, 1, 200, 300, CLICK, 312, 20, 1},
        {"a drag that began nowhere", 5, 1, 0, 100, 200, 300, WIDGET_DRAG_KEY, 233, 20, 5},
        {"a track of no width", 5, 1, 0, 100, 250, 250, CLICK, 250, 20, 5},
        {"a track the wrong way round", 5, 1, 0, 100, 300, 200, CLICK, 250, 20, 5},
        {"a step of none", 5, 0, 0, 100, 200, 300, CLICK, 250, 20, 5},
        {"a step that is not a number", 5, nan, 0, 100, 200, 300, RIGHT, 0, 0, 5},
        {"another key", 5, 1, 0, 100, 200, 300, ENTER, 250, 20, 5},
    };
    for (auto &c : cases) {
        slider_widget s = {"Value", c.value, c.step, c.minimum, c.maximum, {100, 10, 400, 30}, c.left, c.right};
        widget_drag_slider = nullptr;
        point_at(c.mouse_x, c.mouse_y);
        widget_slider_key(&s, c.key);
        EXPECT_DOUBLE_EQ(s.value, c.result) << c.what;
    }
}

// A drag that began with a click on the slider follows the pointer anywhere, to either end;
// a drag that began on another slider, or after a click elsewhere, moves nothing.
TEST(ui_widget_keys, SliderDragFollowsThePointerToEitherEnd) {
    set_keys();
    slider_widget laps = {"Laps", 5, 1, 1, 50, {100, 10, 300, 30}, 200, 300};
    slider_widget other = {"Minutes", 5, 1, 1, 50, {100, 40, 300, 60}, 200, 300};
    point_at(250, 20);
    widget_slider_key(&laps, CLICK);
    EXPECT_DOUBLE_EQ(laps.value, 26);
    struct {
        int x, y;
        double value;
    } path[] = {
        {233, 20, 17},    // inside
        {299, 20, 50},    // the rectangle's last pixel
        {340, 20, 50},    // past the track's end and its reach
        {700, 300, 50},   // far right, below the page
        {260, 5, 30},     // above the rectangle
        {150, 20, 1},     // over the caption
        {-40, 90, 1},     // far left
    };
    for (auto &p : path) {
        point_at(p.x, p.y);
        widget_slider_key(&other, WIDGET_DRAG_KEY);
        widget_slider_key(&laps, WIDGET_DRAG_KEY);
        EXPECT_DOUBLE_EQ(laps.value, p.value) << p.x << "," << p.y;
    }
    EXPECT_DOUBLE_EQ(other.value, 5);
    // A click away from every slider: its drag moves none.
    point_at(600, 200);
    menu_handle_key(CLICK);
    point_at(260, 20);
    widget_slider_key(&laps, WIDGET_DRAG_KEY);
    EXPECT_DOUBLE_EQ(laps.value, 1);
}

TEST(ui_widget_keys, TextEditing) {
    set_keys();
    struct {
        const char *what;
        const char *text;
        int caret, insert;
        std::vector<int> keys;
        const char *result;
        int caret_after;
    } cases[] = {
        {"insert at 0 of a full field", "abc", 0, 1, {'x'}, "xab", 1},
        {"insert at the maximum", "abc", 3, 1, {'x'}, "abc", 3},
        {"insert in the middle", "ab", 1, 1, {'x'}, "axb", 2},
        {"overwrite in the middle", "abc", 1, 0, {'x'}, "axc", 2},
        {"overwrite at the end", "ab", 2, 0, {'x'}, "abx", 3},
        {"Backspace at 0", "abc", 0, 1, {8}, "abc", 0},
        {"Backspace", "abc", 2, 1, {8}, "ac", 1},
        {"Delete at the end", "abc", 3, 1, {127}, "abc", 3},
        {"Delete", "abc", 0, 1, {127}, "bc", 0},
        {"caret keys stay within the text", "ab", 1, 1, {LEFT, LEFT, RIGHT, RIGHT, RIGHT}, "ab", 2},
        {"bytes past 126 and codes past 255", "a", 1, 1, {200, 255, 0x1050, 16}, "a", 1},
        {"a caret past the end", "a", 3, 1, {8}, "", 0},
        {"typing behind a caret past the end", "a", 3, 1, {'x'}, "ax", 2},
        {"a caret below 0", "ab", -4, 1, {'x'}, "xab", 1},
        // A UTF-8 character (from "@config") is one character to the keys, as the field shows it.
        {"Backspace takes a UTF-8 character whole", "a\xc3\xbc", 3, 1, {8}, "a", 1},
        {"Delete too", "\xc3\xbc" "a", 0, 1, {127}, "a", 0},
        {"the caret keys step over it", "a\xc3\xbc", 3, 1, {LEFT, 'x', RIGHT, RIGHT}, "ax\xc3", 3},
        {"Right from before it", "\xc3\xbc" "a", 0, 1, {RIGHT, 8}, "a", 0},
        {"overwriting takes it whole", "\xc3\xbc" "a", 0, 0, {'x'}, "xa", 1},
        {"bytes of no character go one by one", "a\xc0\xaf", 3, 1, {8}, "a\xc0", 2},
    };
    for (auto &c : cases) {
        char buffer[4] = "";
        text_field_widget f = {"Name", 3, buffer, 0, c.insert, {0, 0, 0, 0}};
        widget_text_set(&f, c.text);
        f.caret = c.caret;
        for (int key : c.keys) widget_text_key(&f, key);
        EXPECT_STREQ(buffer, c.result) << c.what;
        EXPECT_EQ(f.caret, c.caret_after) << c.what;
    }
    // A text set puts the caret at its end, so typing and Backspace work after the old text.
    char buffer[4] = "";
    text_field_widget f = {"Name", 3, buffer, 0, 1, {0, 0, 0, 0}};
    widget_text_set(&f, "ab");
    EXPECT_EQ(f.caret, 2);
    widget_text_key(&f, 8);
    widget_text_key(&f, 'x');
    EXPECT_STREQ(buffer, "ax");
    widget_text_set(&f, "abcdef");
    EXPECT_EQ(f.caret, 3);
    // A shorter text written behind the field's back: the caret is left where it was, and the
    // next key brings it back to the end of the text before acting.
    strcpy(buffer, "a");
    EXPECT_EQ(f.caret, 3);
    widget_text_key(&f, 127);
    EXPECT_STREQ(buffer, "a");
    EXPECT_EQ(f.caret, 1);
}

// What a choice's value box shows: the display text over the option, and nothing for a choice
// without options or an index outside them (never options[-1]).
TEST(ui_widget_keys, ChoiceValueText) {
    static const char *folders[] = {"tracks/hillside", "tracks/practice"};
    static const char *descriptions[] = {"Hillside", "Practice oval"};
    char shown[WIDGET_CHOICE_TEXT_SIZE];
    choice_widget c = {"Track", folders, 2, 1, {0, 0, 0, 0}};
    choice_search_owner = nullptr;
    widget_choice_value_text(&c, shown);
    EXPECT_STREQ(shown, "tracks/practice");
    c.display = descriptions;
    widget_choice_value_text(&c, shown);
    EXPECT_STREQ(shown, "Practice oval");
    EXPECT_STREQ(choice_text(&c), "tracks/practice");   // what "@config" stores
    for (int current : {-1, 2, 1000}) {
        c.current = current;
        widget_choice_value_text(&c, shown);
        EXPECT_STREQ(shown, "") << current;
    }
    choice_widget none = {"None", nullptr, 0, 0, {0, 0, 0, 0}};
    widget_choice_key(&none, LEFT);
    widget_choice_value_text(&none, shown);
    EXPECT_STREQ(shown, "");
    // An option longer than the value box's cut shows its first 1023 characters.
    static const std::string long_option(2000, 'a');
    static const char *longs[] = {long_option.c_str()};
    choice_widget l = {"Long", longs, 1, 0, {0, 0, 0, 0}};
    widget_choice_value_text(&l, shown);
    EXPECT_EQ(strlen(shown), (size_t)WIDGET_CHOICE_CUT);
}
