// The menus' keys as the frame loop delivers them (fake events through frame_take_event and
// whole passes on a fake clock): navigation, the main menu's buttons, the quit page, the
// page-changed rule, the console's Chat key, pages outside the table, and hover.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/settings.h"
#include "game/frame_loop.h"
#include "tests/ui/menu_test_keys.h"
#include "ui/console_page.h"
#include "ui/menu.h"
#include "ui/menu_pages.h"

using namespace menu_test;

namespace {

// The main menu over no race, with an empty console line.
void open_main_menu() {
    menu_test::start_on_the_main_menu();
    console_input.text[0] = 0;
    console_input.caret = 0;
}

void run_pass(std::vector<std::pair<int, int>> events) {
    ASSERT_EQ(menu_test::pass(events), 1);
}

}  // namespace

TEST(ui_menu_keys, FirstKeyAfterStartIsTaken) {
    open_main_menu();
    run_pass(key(DOWN));
    EXPECT_EQ(menu_selected, 1);
}

TEST(ui_menu_keys, MainMenuNavigationStopsAtItsEnds) {
    open_main_menu();
    run_pass(key(UP));
    EXPECT_EQ(menu_selected, 0);
    for (int i = 0; i < 12; i++) run_pass(key(DOWN));
    EXPECT_EQ(menu_selected, 8);
    run_pass(key(DOWN));
    EXPECT_EQ(menu_selected, 8);
}

TEST(ui_menu_keys, EachButtonOpensItsPageWithItsFirstItem) {
    const int pages[9] = {1, 3, 4, 6, 13, 7, 11, 10, 18};
    for (int i = 0; i < 9; i++) {
        open_main_menu();
        for (int k = 0; k < i; k++) run_pass(key(DOWN));
        run_pass(key(ENTER));
        EXPECT_EQ(menu_page, pages[i]) << i;
        EXPECT_EQ(menu_selected, 0) << i;
        EXPECT_EQ(frame_loop.quit_requested, 0) << i;
        // The stand-in pages lead back where they came from.
        if (pages[i] != MENU_QUIT) {
            run_pass(key(ENTER));
            EXPECT_EQ(menu_page, MENU_MAIN) << i;
        }
    }
}

TEST(ui_menu_keys, QuitAsksForOneMoreKey) {
    open_main_menu();
    menu_selected = 8;
    // Enter chooses Quit; the key behind it in the same frame does not reach the quit page.
    run_pass({{ENTER, 1}, {13, 1}, {X_KEY, 1}, {'x', 1}});
    EXPECT_EQ(menu_page, MENU_QUIT);
    EXPECT_EQ(frame_loop.quit_requested, 0);
    run_pass({{ENTER, 0}, {X_KEY, 0}});   // releases are no keys
    EXPECT_EQ(frame_loop.quit_requested, 0);
    run_pass({{X_KEY, 1}});
    EXPECT_EQ(frame_loop.quit_requested, 1);
    EXPECT_EQ(frame_loop_pass(), 0);

    // Esc on the quit page keeps playing.
    open_main_menu();
    menu_open(MENU_QUIT);
    run_pass(key(ESC));
    EXPECT_EQ(menu_page, MENU_NONE);
    EXPECT_EQ(frame_loop.quit_requested, 0);
}

TEST(ui_menu_keys, ChatKeyOpensTheConsoleWithoutTypingItself) {
    open_main_menu();
    menu_page = MENU_NONE;
    run_pass({{CHAT, 1}, {'t', 1}, {CHAT, 0}});
    EXPECT_EQ(menu_page, MENU_CHAT);
    EXPECT_STREQ(console_input.text, "");
    run_pass({{CHAT, 1}, {'t', 1}, {CHAT, 0}, {'o', 1}});
    EXPECT_STREQ(console_input.text, "to");
    run_pass({{8, 1}});
    EXPECT_STREQ(console_input.text, "t");
}

TEST(ui_menu_keys, PagesOutsideTheTableGiveKeysBack) {
    for (int page : {14, 15, 20, 40, -2}) {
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
    open_main_menu();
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
    open_main_menu();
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
