// The New Race and Time Trial pages: the race settings, the 40 starting gates' roles, and their
// starts; the line-up moved on by --rotate-lineup after a start.
#include <cstring>

#include "core/settings.h"
#include "race/race.h"
#include "ui/menu.h"
#include "ui/menu_chooser.h"
#include "ui/menu_layout.h"
#include "ui/menu_pages.h"
#include "ui/menu_start.h"

static widget new_race_back = {"Back to Main Menu", {-1, -1, -1, -1}};
static widget new_race_start = {"Start", {-1, -1, -1, -1}};
static widget time_trial_back = {"Back to Main Menu", {-1, -1, -1, -1}};
static widget time_trial_start = {"Start", {-1, -1, -1, -1}};

// Items 0..6, then the gates from item 7.
static const int FIRST_GATE_ITEM = 7;
// Sized for the seven fixed items, the gates and one more entry; the entries left out of the
// initializer start null, so the last one stays the list's null end while the gates' entries are
// filled in below.
const widget_rect *menu_new_race_items[FIRST_GATE_ITEM + GATE_COUNT + 1] = {
    &new_race_back.rect, &new_race_start.rect, &settings.track.rect, &settings.record_demo.rect,
    &settings.robot_skill.rect, &settings.minutes.rect, &settings.laps.rect};
// Runs once during static initialization, before any page is drawn or key taken, and writes the
// gate entries FIRST_GATE_ITEM .. FIRST_GATE_ITEM + GATE_COUNT - 1 (items 7..46); it never touches
// the final entry.
[[maybe_unused]] static const bool gate_items_listed = [] {
    for (int g = 0; g < GATE_COUNT; g++) menu_new_race_items[FIRST_GATE_ITEM + g] = &settings.gates[g].rect;
    return true;
}();

const widget_rect *const menu_time_trial_items[] = {
    &time_trial_back.rect, &time_trial_start.rect, &settings.track.rect,
    &settings.ghost_fade_distance.rect, &settings.time_trial_abort.rect, nullptr};

// The gates' grid: 42 rows, two columns of 20 below the settings.
static const int GATE_ROWS = 42;
static const float GATE_TOP = 16.5f;                    // rows of that grid
static const float GATE_STEP = 1 + widget_border;       // 1.125 rows
static const float GATE_WIDTH = 25;
static const float GATE_GAP = 2;

// Where gate g's box begins in the gates' grid: x from the 4:3 area's left edge, top from its
// top, in that grid's cells.
static void gate_origin(int g, float *x, float *top) {
    // The 4:3 area is 42 * 4 / 3 = 56 cells wide. Gate 0 gets x = (56 - 50 - 2) / 2 = 2 and top
    // 16.5. Gate 20 starts the second column at x = 2 + 27 = 29. Gate 5 has top 16.5 + 5 * 1.125 =
    // 22.125.
    float area = GATE_ROWS * 4.0f / 3.0f;
    *x = (area - 2 * GATE_WIDTH - GATE_GAP) / 2 + (g / 20) * (GATE_WIDTH + GATE_GAP);
    *top = GATE_TOP + GATE_STEP * (g % 20);
}

// Measures the same grid draw_gates begins and goes through the same gate_origin offsets, so the
// rectangle used for hover and clicks matches where the gate is drawn; the two must change
// together.
widget_rect menu_new_race_gate_rect(int g) {
    layout_pen pen;
    layout_cell cell;
    widget_grid_measure(GATE_ROWS, 0, 0, &pen, &cell);
    float x, top;
    gate_origin(g, &x, &top);
    pen.x += x;
    // The pen's y falls going down the view, so the box's lower edge is top + 1 rows below the
    // grid's top.
    pen.y -= top + 1;
    return widget_rect_at(pen, cell, GATE_WIDTH);
}

static void draw_gates() {
    layout_pen pen;
    layout_cell cell;
    widget_begin_grid(GATE_ROWS, 0, 0, &pen, &cell);
    // at_x and at_y hold the offset already applied to the pen, because widget_translate moves by
    // a difference and not to an absolute place.
    float at_x = 0, at_y = 0;
    for (int g = 0; g < GATE_COUNT; g++) {
        float x, top;
        gate_origin(g, &x, &top);
        float y = -(top + 1);
        widget_translate(&pen, cell, x - at_x, y - at_y);
        at_x = x;
        at_y = y;
        widget_choice(&settings.gates[g], menu_selected == FIRST_GATE_ITEM + g, pen, cell, GATE_WIDTH,
                      0.5f, 0.5f);
    }
    // Closes the frame that widget_begin_grid opened.
    widget_pop_frame();
}

void menu_draw_new_race() {
    menu_layout l;
    menu_layout_begin(&l, "New Race");
    menu_layout_button(&l, 0, &new_race_back);
    menu_layout_caption(&l, 1, &new_race_start);
    // Applies to the track, record, skill, minutes and laps rows laid out after it.
    l.label_fraction = 0.375f;
    menu_layout_choice(&l, 2, &settings.track);
    menu_layout_choice(&l, 3, &settings.record_demo);
    menu_layout_choice(&l, 4, &settings.robot_skill);
    menu_layout_slider(&l, 5, &settings.minutes);
    menu_layout_slider(&l, 6, &settings.laps);
    menu_layout_end(&l);
    // Drawn after menu_layout_end, in its own 42-row grid rather than the page's layout.
    draw_gates();
}

void menu_draw_time_trial() {
    menu_layout l;
    menu_layout_begin(&l, "Time Trial");
    menu_layout_button(&l, 0, &time_trial_back);
    menu_layout_caption(&l, 1, &time_trial_start);
    menu_layout_choice(&l, 2, &settings.track);
    menu_layout_slider(&l, 3, &settings.ghost_fade_distance);
    menu_layout_choice(&l, 4, &settings.time_trial_abort);
    menu_layout_end(&l);
}

// The Track item: an activate key or a click opens the chooser, other keys step or search.
static void track_key(int code) {
    if (widget_is_activate(&settings.track.rect, code))
        menu_open_chooser(&settings.track, "Choose Track", menu_select_callback);
    else
        widget_choice_key(&settings.track, code);
}

void menu_rotate_lineup(int r) {
    // Takes a mathematical modulo, so a negative r works. With RIDER_SLOTS 160 and r = -1, k =
    // 159: entry 1 goes to slot 0 and entry 0 to slot 159.
    int k = (r % RIDER_SLOTS + RIDER_SLOTS) % RIDER_SLOTS;
    int rotated[RIDER_SLOTS];
    for (int i = 0; i < RIDER_SLOTS; i++) rotated[(i + k) % RIDER_SLOTS] = race_lineup[i];
    memcpy(race_lineup, rotated, sizeof rotated);
    for (int g = 0; g < GATE_COUNT; g++) {
        choice_widget &gate = settings.gates[g];
        int role = race_lineup[g];
        // A role outside the gate's options falls back to option 0 rather than indexing past them.
        gate.current = role >= 0 && role < gate.option_count ? role : 0;
    }
}

static void start_new_race() {
    // Gates 0..39 take their chosen roles and slots 40..159 are cleared, so nothing from an
    // earlier start or rotation carries into this race.
    for (int g = 0; g < GATE_COUNT; g++) race_lineup[g] = menu_choice_index(&settings.gates[g]);
    for (int i = GATE_COUNT; i < RIDER_SLOTS; i++) race_lineup[i] = 0;
    menu_start_race(race_lineup, 0, menu_choice_index(&settings.record_demo), menu_race_ticks(settings.minutes.value),
                    menu_slider_count(settings.laps.value), menu_choice_index(&settings.robot_skill));
    // The rotated line-up is written back into the gates, so the next Start reads it; a
    // rotate_lineup of 0 (or any multiple of the slot count) leaves everything as it was.
    menu_rotate_lineup(game_settings.rotate_lineup);
}

void menu_keys_new_race(int code) {
    // A key that menu_navigate used for moving the selection reaches no item.
    if (menu_navigate(menu_new_race_items, code)) return;
    int item = menu_selected;
    switch (item) {
    case 0:
        if (widget_is_activate(&new_race_back, code)) menu_open(MENU_MAIN);
        break;
    case 1:
        // Goes through menu_start_after_warning, which may show the unsaved-changes warning page
        // before it calls start_new_race.
        if (widget_is_activate(&new_race_start, code)) menu_start_after_warning(start_new_race);
        break;
    case 2:
        track_key(code);
        break;
    case 3:
        widget_choice_key(&settings.record_demo, code);
        break;
    case 4:
        widget_choice_key(&settings.robot_skill, code);
        break;
    case 5:
        widget_slider_key(&settings.minutes, code);
        break;
    case 6:
        widget_slider_key(&settings.laps, code);
        break;
    default:
        if (item >= FIRST_GATE_ITEM && item < FIRST_GATE_ITEM + GATE_COUNT)
            widget_choice_key(&settings.gates[item - FIRST_GATE_ITEM], code);
    }
}

// No line-up: the race is a time trial.
static void start_time_trial() {
    // Uses the fixed MENU_TIME_TRIAL_LAPS and takes the robot skill setting, even though this page
    // does not show it.
    menu_start_race(nullptr, 0, 0, 0, MENU_TIME_TRIAL_LAPS, menu_choice_index(&settings.robot_skill));
}

void menu_keys_time_trial(int code) {
    if (menu_navigate(menu_time_trial_items, code)) return;
    switch (menu_selected) {
    case 0:
        if (widget_is_activate(&time_trial_back, code)) menu_open(MENU_MAIN);
        break;
    case 1:
        if (widget_is_activate(&time_trial_start, code)) menu_start_after_warning(start_time_trial);
        break;
    case 2:
        track_key(code);
        break;
    case 3:
        widget_slider_key(&settings.ghost_fade_distance, code);
        break;
    case 4:
        widget_choice_key(&settings.time_trial_abort, code);
        break;
    }
}
