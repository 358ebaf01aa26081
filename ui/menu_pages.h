// The menu pages: the page table (one row per page number, ui/menu.cpp) and the draw routine,
// key routine and item list of every page. A new page is its three parts and its row.
#pragma once

#include "ui/menu.h"
#include "ui/widget.h"

// One page: draws it (after the backdrop, its own business), takes one pressed key, and lists
// the rectangles of its items in item order, null-ended (item 0 first), for hover and
// navigation. A row without routines is no page.
struct menu_page_row {
    void (*draw)();
    void (*keys)(int code);
    const widget_rect *const *items;
};

extern const menu_page_row menu_pages[MENU_PAGE_COUNT];

// The row of a page number, or null for one outside the table or a row without routines.
const menu_page_row *menu_page_row_of(int page);

// The grey backdrop over the whole view with the build stamp at the lower right: drawn first by
// every page but the console.
void menu_draw_backdrop();

// The first items of a page that lead to other pages: when the selected one of them is
// activated, its page opens (1); else 0.
int menu_page_buttons(widget *const *buttons, const int *pages, int count, int code);

// Page 0, the main menu: nine buttons, the disclaimer while the program is young.
void menu_draw_main();
void menu_keys_main(int code);
extern const widget_rect *const menu_main_items[];
extern widget menu_main_buttons[9];
extern const int menu_main_targets[9];   // the page each button opens

// Page 19, at the editor's Save when another game has saved the track since this game read it:
// the question; any key saves over that game's save (Esc closes the menus before it gets here).
void menu_draw_save_over();
void menu_keys_save_over(int code);

// Page 18, the quit page: any key ends the program (Esc closes the menus before it gets here).
void menu_draw_quit();
void menu_keys_quit(int code);

// Page 17, before a race start while the editor holds changes not saved: the quit page's
// warning; any key starts the race (Esc closes the menus before it gets here).
void menu_draw_unsaved_start();
void menu_keys_unsaved_start(int code);

// Page 16, the console: the message log over a darkened view and the input line (item 0); its
// keys are console_edit_key's (ui/console_page.h).
void menu_draw_console();
extern const widget_rect *const menu_console_items[];
// The message log's ring entry the console shows on row 0..49: the 50 lines before the head
// less the scroll-back, a mathematical modulo of the ring's size.
int menu_console_ring_index(int row);

// Page 1, New Race: back, Start, Track, Record Demo, Robot Skill, Minutes, Laps, then the 40
// gates (items 7..46) in two columns of 20 in a 42-row grid below the settings. Start starts a
// race with the gates' roles in race_lineup, then moves the line-up on by --rotate-lineup.
void menu_draw_new_race();
void menu_keys_new_race(int code);
extern const widget_rect *menu_new_race_items[];
// The pixel rectangle gate g (0..39) is drawn in on the view_state's window.
widget_rect menu_new_race_gate_rect(int g);
// The entry of slot i of race_lineup moves to slot (i + r) mod 160 (a mathematical modulo of any
// int r), and slots 0..39 are written back into the gates' choices.
void menu_rotate_lineup(int r);

// Page 6, Time Trial: back, Start, Track, Ghost Fade Distance, Backing Up Aborts Attempt.
void menu_draw_time_trial();
void menu_keys_time_trial(int code);
extern const widget_rect *const menu_time_trial_items[];

// Page 2, the chooser (ui/menu_chooser.h): Cancel, Prev Page, 20 rows, Next Page.
void menu_draw_chooser();
void menu_keys_chooser(int code);
extern const widget_rect *const menu_chooser_items[];

// Page 3, Playback Race: back, Playback Mode, Prev Page, 20 rows of demos, Next Page. A row
// plays its demo ("Playback Only") or races against it ("Race Against").
void menu_draw_playback();
void menu_keys_playback(int code);
extern const widget_rect *const menu_playback_items[];
extern int menu_playback_list_page;
// The label of row r as last filled (null: hidden).
const char *menu_playback_row_label(int r);

// Page 4, Points Series: back, Prev Page (hidden on the first list page), 20 rows of series,
// Next Page (hidden on the last); a row opens its event page.
void menu_draw_series();
void menu_keys_series(int code);
extern const widget_rect *const menu_series_items[];
extern int menu_series_list_page;

// Page 5, a series' event page: back to the list, Enter Next Event, Practice Next Event, Reset
// Points, then the next event's heading and the standings table.
void menu_draw_series_event();
void menu_keys_series_event(int code);
extern const widget_rect *const menu_series_event_items[];
// "Reset Points": the chosen series starts again from its first event, in memory and in its
// standings file (a failed write keeps the old file and says so).
void menu_reset_series_points();

// Pages 7, 8 and 9 (ui/menu_setup.cpp): Bike Setup, Suspension and Gearing, Advanced Stability
// Setup. A change reaches the player's bike at once when it is simulated here.
void menu_draw_bike_setup();
void menu_keys_bike_setup(int code);
extern const widget_rect *const menu_bike_setup_items[];
void menu_draw_suspension();
void menu_keys_suspension(int code);
extern const widget_rect *const menu_suspension_items[];
void menu_draw_stability();
void menu_keys_stability(int code);
extern const widget_rect *const menu_stability_items[];
// The physical value a slider of page 8 gives on the named bike ("%.3f kg/mm", "%.2f mm",
// "%.2f teeth" ...): 1 with the text, 0 for a slider without one or a bike not in the model table.
int menu_suspension_readout(const char *bike_name, const slider_widget *s, char *out, int size);

// Page 10 (ui/menu_controls.cpp): the twenty bindings, each bound anew by a capture.
void menu_draw_controls();
void menu_keys_controls(int code);
extern const widget_rect *const menu_controls_items[];
// What a binding's row shows: "<<PRESS A KEY>>" while it is captured, its key, its axis with
// "(Negative)" or "(Positive)", or "None".
void menu_binding_text(const control_binding *b, char *out, int size);

// Pages 11 and 12 (ui/menu_graphics.cpp): Graphics/Sound Setup with its presets and display
// mode, and Advanced Graphics Setup.
void menu_draw_graphics_sound();
void menu_keys_graphics_sound(int code);
extern const widget_rect *const menu_graphics_sound_items[];
void menu_draw_advanced_graphics();
void menu_keys_advanced_graphics(int code);
extern const widget_rect *const menu_advanced_graphics_items[];
// The name page 11's box gives the current settings: the last preset whose thirteen values they
// all hold, else "Custom".
const char *menu_graphics_current_name();
// 1 when the driver offers what a terrain rendering method (0..4) needs: the direct methods
// need framebuffer objects.
int menu_render_method_available(int method);

// Page 13 (ui/menu_multiplayer.cpp): connect, disconnect, restart and the Server field.
void menu_draw_multiplayer();
void menu_keys_multiplayer(int code);
extern const widget_rect *const menu_multiplayer_items[];
