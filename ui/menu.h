// The menus: the current page, the two dispatchers the frame loop calls (drawing and keys), the
// shared navigation and hover, the pointer state, the binding capture, the menu keys and the
// paint choices. The pages themselves are rows of the page table (ui/menu_pages.h).
#pragma once

#include "platform/plyx.h"
#include "ui/widget.h"

struct control_binding;

// The codes of the keys the menus and the frame loop use, looked up by name at start-up (-1
// when a name has no code).
struct menu_key_code_table {
    int up, down, left, right, enter, keypad_enter, esc, pause, cursor_left, cursor_right,
        page_up, page_down, close;
};

extern int menu_page;             // -1 none, 0 the main menu, 16 the chat page
extern int menu_selected;         // the selected item of the page; 0 after every page change
extern int menu_page_changed;     // the page changed since the previous event
extern int menu_left_button;      // the left pointer button is held
extern menu_key_code_table menu_key_codes;
// What the menus call in the program above them, set at start-up; a null field does nothing.
struct menu_hook_table {
    void (*request_quit)();   // the frame loop ends after the current pass, then shuts down
};
extern menu_hook_table menu_hooks;
// The binding capture: the binding being captured (null: none), the captured key's name and
// code, and the frame_clock time of the capture.
extern control_binding *watch_binding;
extern const char *watch_key_name;
extern int watch_key_code;
extern double watch_time;
// The paint choices: riding gear, helmet, bike graphics and wheel graphics (their lists:
// ui/paint_lists.h).
extern choice_widget paint_rider_body;
extern choice_widget paint_rider_head;
extern choice_widget paint_bike;
extern choice_widget paint_wheels;
// The recent-server list of the connect page (rows of pointer size until it gives its own).
extern growable_array menu_server_list;
extern int menu_server_selected;   // its selected row, -1 none

// Draws the page menu_page names through its row of the page table (nothing for -1, a number
// outside the table or a row without a draw routine), in the widgets' OpenGL state.
void menu_draw_page();
// Hands one pressed key (WIDGET_DRAG_KEY: a pointer drag) to the current page's key routine and
// returns 0; returns the code untouched while menu_page_changed is set, and for a page without
// a key routine.
int menu_handle_key(int code);
// Selects the item under the pointer once it has moved since the last call (the first call
// only notes where it is): the first item of the page's list the pointer lies strictly inside;
// over no item the selection stays.
void menu_hover_item();
// The shared up and down rule over a page's null-ended item list: one item on, past hidden
// items in the direction of travel, never beyond the first or last item; with no visible item
// that way the selection stays. 1 when the code was up or down, else 0.
int menu_navigate(const widget_rect *const *items, int code);
// Opens a page with its first item selected.
void menu_open(int page);
// Runs each tick while a binding capture runs.
void menu_watch_axes();
// Ends a binding capture: its axes are closed and no binding is captured any more.
void menu_watch_end();
// Makes the empty recent-server list with room for 16 rows; frees it.
void menu_lists_create();
void menu_lists_free();

// Page numbers.
constexpr int MENU_NONE = -1;
constexpr int MENU_MAIN = 0;
constexpr int MENU_NEW_RACE = 1;
constexpr int MENU_CHOOSER = 2;
constexpr int MENU_PLAYBACK = 3;
constexpr int MENU_SERIES = 4;
constexpr int MENU_SERIES_EVENT = 5;
constexpr int MENU_TIME_TRIAL = 6;
constexpr int MENU_BIKE_SETUP = 7;
constexpr int MENU_SUSPENSION = 8;
constexpr int MENU_STABILITY = 9;
constexpr int MENU_CONTROLS = 10;
constexpr int MENU_GRAPHICS_SOUND = 11;
constexpr int MENU_ADVANCED_GRAPHICS = 12;
constexpr int MENU_MULTIPLAYER = 13;
constexpr int MENU_CHAT = 16;
constexpr int MENU_QUIT = 18;
constexpr int MENU_PAGE_COUNT = 19;   // pages 0..18; the rows of 14, 15 and 17 are empty
constexpr int MENU_LIST_CAPACITY = 16;
