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
    // The console's: the frame loop's eight pass-time counters and stutter threshold (seconds,
    // 0 off), and a setup file ('@' name) read into the setup (the lines taken, or -1 when it
    // cannot be read) or written from it (1, or 0).
    int *frame_histogram;
    double *stutter_threshold;
    int (*read_setup_file)(const char *name);
    int (*write_setup_file)(const char *name);
    void (*apply_setup)(int slot);            // the bike setup onto the slot's bike
    int (*stability_preset)(int stability);   // the 15 stability sliders from "Stability"
    void (*graphics_preset)(int column);      // the 13 graphics settings from a preset column
    int (*graphics_preset_matches)(int column);   // 1 when they all hold that column's values
    void (*switch_video_mode)(int index);     // the window into a Video Mode option
};
extern menu_hook_table menu_hooks;
// The binding capture: the binding being captured (null: none), the captured key's name and
// code, and the frame_clock time of the capture's start, its key or its axis's last new extreme.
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
// The cursor in the recent servers (net_recent_servers) of the Multiplayer page: the entry the
// Server field shows, -1 none.
extern int menu_server_selected;

// Why the last race start from the command line or the menus found no track, and what the
// player can do: the lines ('\n' between them) the main menu shows above its buttons until a
// start loads a track ("" for none).
constexpr int MENU_MESSAGE_MAX = 1024;
extern char menu_message[MENU_MESSAGE_MAX];
// A start that loaded no track: the main menu opens with the message the track's refusal gave
// (its last save can't be finished, terrain_journal_refusal), or a pointer to the console.
void menu_say_track_refused();
// A start that loaded its track: the message goes.
void menu_clear_message();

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
// Notes the pointer where it is now without selecting anything: the pointer's place in the
// window changed without the player moving it (the window moved).
void menu_hover_rest();
// The shared up and down rule over a page's null-ended item list: one item on, past hidden
// items in the direction of travel, never beyond the first or last item; with no visible item
// that way the selection stays. 1 when the code was up or down, else 0.
int menu_navigate(const widget_rect *const *items, int code);
// Opens a page with its first item selected.
void menu_open(int page);
// Starts a binding capture: every axis of the menu window is opened and watched from where it
// rests, and the next named key is taken.
void menu_begin_axis_watch(control_binding *b);
// Runs each tick while a binding capture runs: binds an axis that moved more than half its full
// scale and then rested a quarter second, else a key a quarter second after it was pressed.
void menu_watch_axes();
// Ends a binding capture: every axis it opened is closed and no binding is captured any more
// (the binding keeps what it had unless the capture bound it).
void menu_watch_end();
// A server connected to becomes the newest of the recent servers (unless it is the newest
// already or empty); the cursor goes back to none.
void menu_remember_server(const char *name);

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
constexpr int MENU_UNSAVED_START = 17;
constexpr int MENU_QUIT = 18;
constexpr int MENU_SAVE_OVER = 19;
constexpr int MENU_PAGE_COUNT = 20;   // pages 0..19; the rows of 14 and 15 are empty
