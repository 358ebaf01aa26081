// The one way the menus start a race: close the menus, leave the server, reset once.
#include "ui/menu_start.h"

#include <cstdio>

#include "core/globals.h"
#include "core/settings.h"
#include "core/tick.h"
#include "net/client.h"
#include "race/race.h"
#include "terrain/journal.h"
#include "terrain/terrain.h"
#include "ui/menu.h"
#include "ui/menu_pages.h"
#include "ui/widget.h"

int (*menu_race_reset)(const int *roles, int play_demo, int record_demo, int race_time, int laps,
                       int robot_level) = race_reset;

void menu_leave_server() {
    if (net_connected()) net_disconnect();
}

char menu_message[MENU_MESSAGE_MAX];

void menu_say_track_refused() {
    if (terrain_journal_refusal[0])
        snprintf(menu_message, sizeof menu_message, "%s", terrain_journal_refusal);
    else
        snprintf(menu_message, sizeof menu_message, "The track was not loaded: the console says why");
    plyx_log("Main menu: %s\n", menu_message);
    menu_open(MENU_MAIN);
}

void menu_clear_message() {
    menu_message[0] = 0;
}

int menu_start_race(const int *roles, int play_demo, int record_demo, int race_time, int laps,
                    int robot_level) {
    menu_page = MENU_NONE;
    menu_leave_server();
    int started = menu_race_reset(roles, play_demo, record_demo, race_time, laps, robot_level);
    // A track that would not load leaves no race to look at: the player is told why.
    if (started)
        menu_clear_message();
    else
        menu_say_track_refused();
    return started;
}

int menu_track_unsaved() {
    return game_settings.editor_mode && terrain_current &&
           (terrain_current->modified_flags & TERRAIN_CHANGED_UNSAVED);
}

// The start the warning page holds back, and the page and item it came from.
static void (*held_start)() = nullptr;
static int held_page = MENU_MAIN, held_selected = 0;

void menu_start_after_warning(void (*start)()) {
    if (!menu_track_unsaved()) {
        start();
        return;
    }
    held_start = start;
    held_page = menu_page;
    held_selected = menu_selected;
    menu_open(MENU_UNSAVED_START);
    // No further key of this frame (Enter's typed character) reaches the page.
    menu_page_changed = 1;
}

void menu_keys_unsaved_start(int code) {
    // A drag is no key: only a pressed key or button starts the race.
    if (code == WIDGET_DRAG_KEY) return;
    void (*start)() = held_start;
    held_start = nullptr;
    menu_page = held_page;
    menu_selected = held_selected;
    if (start) start();
}

// The save the save-over page holds back.
static void (*held_save)() = nullptr;

void menu_ask_save_over(void (*save)()) {
    held_save = save;
    menu_open(MENU_SAVE_OVER);
    // No further key of this frame (the Save key's typed character) reaches the page.
    menu_page_changed = 1;
}

void menu_keys_save_over(int code) {
    // A drag is no key: only a pressed key or button saves.
    if (code == WIDGET_DRAG_KEY) return;
    void (*save)() = held_save;
    held_save = nullptr;
    menu_page = MENU_NONE;
    if (save) save();
}

int menu_choice_index(const choice_widget *c) {
    if (c->option_count <= 0 || c->current < 0) return 0;
    return c->current < c->option_count ? c->current : c->option_count - 1;
}

int menu_slider_count(double value) {
    if (!(value > 0)) return 0;   // NaN too
    return value >= MENU_RACE_TICKS_MAX ? MENU_RACE_TICKS_MAX : (int)value;
}

int menu_race_ticks(double minutes) {
    return menu_slider_count(minutes * 60 * TICKS_PER_SECOND);
}
