// The Playback Race page: the demos listed at start-up, 20 a page, played back alone or raced
// against.
#include <algorithm>
#include <cstring>

#include "core/console.h"
#include "core/mem.h"
#include "core/settings.h"
#include "core/startup_lists.h"
#include "race/demo.h"
#include "race/race.h"
#include "ui/menu.h"
#include "ui/menu_chooser.h"
#include "ui/menu_layout.h"
#include "ui/menu_pages.h"
#include "ui/menu_start.h"

int menu_playback_list_page = 0;
static widget back_button = {"Back to Main Menu", {-1, -1, -1, -1}};
static widget prev_button = {"Prev Page", {-1, -1, -1, -1}};
static widget next_button = {"Next Page", {-1, -1, -1, -1}};
static widget rows[CHOOSER_ROWS];
// Over the empty list: why there is nothing to pick.
static widget no_demos = {"No demos yet: race with Record Demo on to make one", {-1, -1, -1, -1}};

static const int FIRST_ROW = 3;
static const int NEXT_ITEM = FIRST_ROW + CHOOSER_ROWS;

const widget_rect *const menu_playback_items[] = {
    &back_button.rect, &settings.playback_mode.rect, &prev_button.rect, &rows[0].rect,  &rows[1].rect,
    &rows[2].rect,     &rows[3].rect,                &rows[4].rect,     &rows[5].rect,  &rows[6].rect,
    &rows[7].rect,     &rows[8].rect,                &rows[9].rect,     &rows[10].rect, &rows[11].rect,
    &rows[12].rect,    &rows[13].rect,               &rows[14].rect,    &rows[15].rect, &rows[16].rect,
    &rows[17].rect,    &rows[18].rect,               &rows[19].rect,    &next_button.rect, nullptr};

const char *menu_playback_row_label(int r) {
    return r >= 0 && r < CHOOSER_ROWS ? rows[r].label : nullptr;
}

// The rows from entry list_page x 20 on, hidden past the last demo.
static void fill_rows() {
    int count = demo_list.names ? std::max(demo_list.count, 0) : 0;
    menu_playback_list_page = std::clamp(menu_playback_list_page, 0, menu_list_page_count(count) - 1);
    menu_layout_fill_list(rows, FIRST_ROW, menu_playback_list_page * CHOOSER_ROWS, count,
                          [](int i) { return (const char *)demo_list.names[i]; });
}

void menu_draw_playback() {
    fill_rows();
    menu_layout l;
    menu_layout_begin(&l, "Playback Race");
    menu_layout_set_list(&l, FIRST_ROW, CHOOSER_ROWS);
    menu_layout_button(&l, 0, &back_button);
    menu_layout_choice(&l, 1, &settings.playback_mode);
    menu_layout_button(&l, 2, &prev_button);
    for (int r = 0; r < CHOOSER_ROWS; r++) menu_layout_list_row(&l, FIRST_ROW + r, &rows[r]);
    if (!rows[0].label) menu_layout_caption(&l, FIRST_ROW, &no_demos);
    menu_layout_button(&l, NEXT_ITEM, &next_button);
    menu_layout_end(&l);
}

// The gate the player takes racing against a demo: the first "Human" one, else gate 1.
static int human_gate() {
    for (int g = 0; g < GATE_COUNT; g++)
        if (settings.gates[g].current == 1) return g;
    return 0;
}

// Plays demo list entry i back. A demo that would not play leaves the page open and the race
// running (its warning printed).
static void play(int i) {
    if (i < 0 || i >= demo_list.count || !demo_list.paths || !demo_list.paths[i]) return;
    const char *path = demo_list.paths[i];
    size_t n = strlen(path);
    char *name = (char *)mem_alloc_or_die(n + 2);
    name[0] = '@';
    memcpy(name + 1, path, n + 1);
    if (!demo_check_playable(name)) {
        mem_free(name);
        return;
    }
    memset(race_lineup, 0, sizeof race_lineup);
    int record = 0;
    if (settings.playback_mode.current == MENU_PLAYBACK_RACE_AGAINST) {
        race_lineup[human_gate()] = 1;
        record = menu_choice_index(&settings.record_demo);
        if (strcmp(name, "@demos/default.zrdemo") == 0) {
            console_print("Can't record and play from same file - recording disabled\n");
            record = 0;
        }
    }
    demo_chosen_file = name;
    menu_start_race(race_lineup, 1, record, 0, MENU_PLAYBACK_LAPS, menu_choice_index(&settings.robot_skill));
    // Released at once: the next time trial's ghost is its own fast lap again.
    demo_chosen_file = nullptr;
    mem_free(name);
}

// The entry a click or key chose: the warning before the race may come between.
static int chosen_entry = -1;

static void play_chosen() {
    play(chosen_entry);
}

void menu_keys_playback(int code) {
    if (menu_navigate(menu_playback_items, code)) return;
    int item = menu_selected;
    if (item == 0) {
        if (widget_is_activate(&back_button, code)) menu_open(MENU_MAIN);
    } else if (item == 1) {
        widget_choice_key(&settings.playback_mode, code);
    } else if (item == 2 || item == NEXT_ITEM) {
        widget *button = item == 2 ? &prev_button : &next_button;
        if (!widget_is_activate(button, code)) return;
        menu_playback_list_page += item == 2 ? -1 : 1;
        fill_rows();
    } else if (item >= FIRST_ROW && item < NEXT_ITEM) {
        int r = item - FIRST_ROW;
        if (rows[r].label && widget_is_activate(&rows[r], code)) {
            chosen_entry = menu_playback_list_page * CHOOSER_ROWS + r;
            menu_start_after_warning(play_chosen);
        }
    }
}
