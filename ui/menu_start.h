// What every race start from the menus shares: the menus closed, a race server left, and one
// race reset through the pointer tests replace.
#pragma once

#include "core/widget_data.h"

// The race reset the menus call (race_reset; tests put a spy here).
extern int (*menu_race_reset)(const int *roles, int play_demo, int record_demo, int race_time,
                              int laps, int robot_level);

// Leaves a connected race server (net_disconnect); nothing while offline.
void menu_leave_server();
// A start: menu_page -1, the server left, then one reset with these arguments; its result.
int menu_start_race(const int *roles, int play_demo, int record_demo, int race_time, int laps,
                    int robot_level);
// 1 while the editor holds changes to the track not saved.
int menu_track_unsaved();
// Starts a race from the menus: at once, or while the editor holds changes not saved, after
// the warning page (a key there starts it from the page it came from; Esc keeps the changes).
void menu_start_after_warning(void (*start)());
// Asks whether to save over another game's save of the track (the save-over page): a key there
// runs save; Esc keeps editing, nothing saved.
void menu_ask_save_over(void (*save)());
// A count from a setting's value, truncated: 0 for NaN and values not above 0, at most
// MENU_RACE_TICKS_MAX (also for +infinity).
int menu_slider_count(double value);
// The selected index of a choice, brought within its options (0 for none).
int menu_choice_index(const choice_widget *c);
// A race length in minutes as ticks, truncated and bounded as menu_slider_count's.
int menu_race_ticks(double minutes);

constexpr int MENU_RACE_TICKS_MAX = 0x3fffffff;   // what a race clock counts without overflow
constexpr int MENU_TIME_TRIAL_LAPS = 1000;
constexpr int MENU_PLAYBACK_LAPS = 10;
constexpr int MENU_PLAYBACK_RACE_AGAINST = 1;    // "Playback Mode" option
