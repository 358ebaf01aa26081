// The menus' keys as the frame loop delivers them (fake events through frame_take_event and
// whole passes on a fake clock): navigation, the main menu's buttons, the quit page, the
// page-changed rule, the console's Chat key, pages outside the table, and hover.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "core/frame_io.h"
#include "core/settings.h"
#include "game/entry.h"
#include "game/frame_loop.h"
#include "ui/console_page.h"
#include "ui/menu.h"
#include "ui/menu_pages.h"

namespace {

const int UP = 0x1048, DOWN = 0x1050, ENTER = 0x101C, ESC = 0x1001, CLICK = 0x2000,
          CHAT = 0x1014, X_KEY = 0x102D;

std::deque<std::pair<int, int>> queued;   // code, pressed
double fake_clock = 10;

double fake_now() {
    return fake_clock;
}

void fake_sleep(double seconds) {
    fake_clock += seconds;
}

int fake_next(window_context *, uint32_t *code, int *pressed) {
    if (queued.empty()) return 0;
    *code = (uint32_t)queued.front().first;
    *pressed = queued.front().second;
    queued.pop_front();
    return 1;
}

int fake_next_before(window_context *w, uint32_t *code, int *pressed, int, int) {
    return fake_next(w, code, pressed);
}

// Frames never begin (nothing is drawn); each pass costs a 60th of a second.
plyx_surface *fake_begin(window_context *) {
    fake_clock += 1.0 / 60;
    return nullptr;
}

int fake_end(window_context *) {
    return 1;
}

// The program as start-up leaves it: the menu keys and the Chat key bound, the hooks installed,
// the main menu open over no race.
void start_on_the_main_menu() {
    frame_io = {fake_now, fake_sleep, fake_next, fake_next_before, fake_begin, fake_end};
    startup_install_hooks();
    menu_key_codes = {UP, DOWN, 0x104B, 0x104D, ENTER, 0x109C, ESC, 0x1045, CLICK, 0x2002,
                      0x1049, 0x1051, 0xDEAD};
    settings.bindings[BINDING_CONSOLE].key_code = CHAT;
    menu_page = MENU_NONE;
    frame_loop_reset();
    frame_loop_begin();
    menu_open(MENU_MAIN);
    queued.clear();
    console_input.text[0] = 0;
    console_input.caret = 0;
}

// One pass of the frame loop with these events in its ticks.
void pass(std::vector<std::pair<int, int>> events) {
    for (auto &e : events) queued.push_back(e);
    ASSERT_EQ(frame_loop_pass(), 1);
}

// A key pressed and released, as a keyboard sends it (Enter and Esc also type their character).
std::vector<std::pair<int, int>> key(int code) {
    std::vector<std::pair<int, int>> e = {{code, 1}};
    if (code == ENTER) e.push_back({13, 1});
    if (code == ESC) e.push_back({27, 1});
    e.push_back({code, 0});
    return e;
}

}  // namespace

TEST(ui_menu_keys, FirstKeyAfterStartIsTaken) {
    start_on_the_main_menu();
    pass(key(DOWN));
    EXPECT_EQ(menu_selected, 1);
}

TEST(ui_menu_keys, MainMenuNavigationStopsAtItsEnds) {
    start_on_the_main_menu();
    pass(key(UP));
    EXPECT_EQ(menu_selected, 0);
    for (int i = 0; i < 12; i++) pass(key(DOWN));
    EXPECT_EQ(menu_selected, 8);
    pass(key(DOWN));
    EXPECT_EQ(menu_selected, 8);
}

TEST(ui_menu_keys, EachButtonOpensItsPageWithItsFirstItem) {
    const int pages[9] = {1, 3, 4, 6, 13, 7, 11, 10, 18};
    for (int i = 0; i < 9; i++) {
        start_on_the_main_menu();
        for (int k = 0; k < i; k++) pass(key(DOWN));
        pass(key(ENTER));
        EXPECT_EQ(menu_page, pages[i]) << i;
        EXPECT_EQ(menu_selected, 0) << i;
        EXPECT_EQ(frame_loop.quit_requested, 0) << i;
        // The stand-in pages lead back where they came from.
        if (pages[i] != MENU_QUIT) {
            pass(key(ENTER));
            EXPECT_EQ(menu_page, MENU_MAIN) << i;
        }
    }
}

TEST(ui_menu_keys, QuitAsksForOneMoreKey) {
    start_on_the_main_menu();
    menu_selected = 8;
    // Enter chooses Quit; the key behind it in the same frame does not reach the quit page.
    pass({{ENTER, 1}, {13, 1}, {X_KEY, 1}, {'x', 1}});
    EXPECT_EQ(menu_page, MENU_QUIT);
    EXPECT_EQ(frame_loop.quit_requested, 0);
    pass({{ENTER, 0}, {X_KEY, 0}});   // releases are no keys
    EXPECT_EQ(frame_loop.quit_requested, 0);
    pass({{X_KEY, 1}});
    EXPECT_EQ(frame_loop.quit_requested, 1);
    EXPECT_EQ(frame_loop_pass(), 0);

    // Esc on the quit page keeps playing.
    start_on_the_main_menu();
    menu_open(MENU_QUIT);
    pass(key(ESC));
    EXPECT_EQ(menu_page, MENU_NONE);
    EXPECT_EQ(frame_loop.quit_requested, 0);
}

TEST(ui_menu_keys, ChatKeyOpensTheConsoleWithoutTypingItself) {
    start_on_the_main_menu();
    menu_page = MENU_NONE;
    pass({{CHAT, 1}, {'t', 1}, {CHAT, 0}});
    EXPECT_EQ(menu_page, MENU_CHAT);
    EXPECT_STREQ(console_input.text, "");
    pass({{CHAT, 1}, {'t', 1}, {CHAT, 0}, {'o', 1}});
    EXPECT_STREQ(console_input.text, "to");
    pass({{8, 1}});
    EXPECT_STREQ(console_input.text, "t");
}

TEST(ui_menu_keys, PagesOutsideTheTableGiveKeysBack) {
    for (int page : {14, 15, 17, 19, 40, -2}) {
        menu_page = page;
        menu_page_changed = 0;
        EXPECT_EQ(menu_handle_key(ENTER), ENTER) << page;
        EXPECT_EQ(menu_page_row_of(page), nullptr) << page;
    }
    menu_page = MENU_MAIN;
    EXPECT_EQ(menu_handle_key(DOWN), 0);
    menu_page_changed = 1;
    EXPECT_EQ(menu_handle_key(DOWN), DOWN);
}

// Up and down past hidden items never run off the list, and stay where no visible item lies
// that way.
TEST(ui_menu_keys, NavigationSkipsHiddenItemsWithinTheList) {
    menu_key_codes.up = UP;
    menu_key_codes.down = DOWN;
    widget_rect r[6] = {{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}};
    widget_hide(&r[3]);
    widget_hide(&r[4]);
    const widget_rect *const items[] = {&r[0], &r[1], &r[2], &r[3], &r[4], &r[5], nullptr};
    struct {
        int from, code, to;
    } cases[] = {
        {2, DOWN, 5}, {5, UP, 2}, {0, UP, 0}, {5, DOWN, 5}, {1, ENTER, 1}, {12, UP, 2},
    };
    for (auto &c : cases) {
        menu_selected = c.from;
        menu_navigate(items, c.code);
        EXPECT_EQ(menu_selected, c.to) << c.from << " " << c.code;
    }
    widget_hide(&r[5]);
    menu_selected = 2;
    EXPECT_EQ(menu_navigate(items, DOWN), 1);
    EXPECT_EQ(menu_selected, 2);   // nothing visible below: it stays
    widget_hide(&r[0]);
    widget_hide(&r[1]);
    menu_navigate(items, UP);
    EXPECT_EQ(menu_selected, 2);
    const widget_rect *const none[] = {nullptr};
    EXPECT_EQ(menu_navigate(none, DOWN), 1);
    EXPECT_EQ(menu_selected, 2);
}

TEST(ui_menu_keys, HoverFollowsAMovingPointerOnly) {
    start_on_the_main_menu();
    for (int i = 0; i < 9; i++) menu_main_buttons[i].rect = {332, 84 + 57 * i, 692, 108 + 57 * i};
    auto point = [](int x, int y) {
        view_state.mouse_x = x;
        view_state.mouse_y = y;
        menu_hover_item();
    };
    point(512, 384);   // resting on "Bike Setup" when the menu opens: nothing selected
    EXPECT_EQ(menu_selected, 0);
    point(512, 384);
    EXPECT_EQ(menu_selected, 0);
    point(512, 267);   // "Time Trial"
    EXPECT_EQ(menu_selected, 3);
    menu_selected = 6;   // the keyboard moves on; a pointer standing still leaves it
    point(512, 267);
    EXPECT_EQ(menu_selected, 6);
    point(100, 267);   // empty space
    EXPECT_EQ(menu_selected, 6);
    point(512, 84);    // on an edge: no button
    EXPECT_EQ(menu_selected, 6);
    point(512, 552);   // "Quit", and a click there quits
    EXPECT_EQ(menu_selected, 8);
    menu_handle_key(CLICK);
    EXPECT_EQ(menu_page, MENU_QUIT);
    // The quit page has no items: hovering leaves the selection.
    point(512, 100);
    EXPECT_EQ(menu_selected, 0);
}

TEST(ui_menu_keys, ClickOutsideEveryButtonDoesNothing) {
    start_on_the_main_menu();
    for (int i = 0; i < 9; i++) menu_main_buttons[i].rect = {332, 84 + 57 * i, 692, 108 + 57 * i};
    view_state.mouse_x = 100;
    view_state.mouse_y = 100;
    menu_handle_key(CLICK);
    EXPECT_EQ(menu_page, MENU_MAIN);
    view_state.mouse_x = 512;
    view_state.mouse_y = 100;
    menu_handle_key(CLICK);
    EXPECT_EQ(menu_page, MENU_NEW_RACE);
}
