// The bike setup pages: Bike Setup (7: bike, name, number, paints, riding aids), Suspension and
// Gearing (8: clickers, springs, sprockets, rider body, with the physical values of the selected
// bike) and Advanced Stability Setup (9: the aids behind "Stability").
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bike/bike_info.h"
#include "core/net_state.h"
#include "core/settings.h"
#include "gfx/font.h"
#include "race/race.h"
#include "ui/menu.h"
#include "ui/menu_chooser.h"
#include "ui/menu_layout.h"
#include "ui/menu_pages.h"
#include "ui/paint_lists.h"

namespace {

setting_records &S = settings;

widget back_to_main = {"Back to Main Menu", {}};
widget to_suspension = {"Suspension and Gearing", {}};
widget to_stability = {"Advanced Stability Setup", {}};
widget back_to_setup = {"Back to Bike Setup Menu", {}};
widget back_to_setup_9 = {"Back to Bike Setup Menu", {}};

// Items 11 to 24 of Bike Setup: a slider or a choice, and whether a change reaches the bike.
struct setup_row {
    slider_widget *slider;
    choice_widget *choice;
    int applies;
};

const setup_row AIDS[] = {
    {&S.auto_clutch_rpms, nullptr, 1}, {&S.brake_torque, nullptr, 1},
    {&S.rear_brake_torque, nullptr, 1}, {&S.max_dab_speed, nullptr, 1},
    {nullptr, &S.arcade, 1},           {nullptr, &S.front_brake, 1},
    {nullptr, &S.rear_brake, 1},       {nullptr, &S.stop_wheelies, 1},
    {nullptr, &S.auto_shift, 1},       {nullptr, &S.auto_dab, 1},
    {nullptr, &S.sticky_dab, 0},       {nullptr, &S.auto_align, 1},
    {nullptr, &S.reverse_steering, 0}, {nullptr, &S.lean_indicator, 0},
};
constexpr int FIRST_AID = 11;
constexpr int AID_COUNT = sizeof AIDS / sizeof AIDS[0];

// Items 6 to 9: the paint choices and their choosers' titles.
struct paint_row {
    choice_widget *choice;
    const char *chooser_title;
};

const paint_row PAINTS[] = {
    {&paint_rider_body, "Choose Riding Gear"},
    {&paint_rider_head, "Choose Helmet"},
    {&paint_bike, "Choose Bike Graphics"},
    {&paint_wheels, "Choose Wheel Graphics"},
};
constexpr int FIRST_PAINT = 6;

slider_widget *const SUSPENSION[] = {
    &S.fork_compression,  &S.fork_slow_compression,  &S.fork_rebound,     &S.fork_slow_rebound,
    &S.fork_spring_rate,  &S.fork_preload,           &S.fork_oil_level,   &S.shock_compression,
    &S.shock_slow_compression, &S.shock_rebound,     &S.shock_slow_rebound, &S.shock_spring_rate,
    &S.shock_preload,     &S.front_sprocket,         &S.rear_sprocket,    &S.rider_yspring,
    &S.rider_ydamping,    &S.rider_zspring,          &S.rider_zdamping,   &S.rider_mass_distribution,
};
constexpr int SUSPENSION_COUNT = sizeof SUSPENSION / sizeof SUSPENSION[0];
// The first item of each group after the first (shock, sprockets, rider).
const int SUSPENSION_GROUPS[] = {8, 14, 16};

slider_widget *const STABILITY[] = {
    &S.leveling,           &S.roll_damping,        &S.roll_limit_angle,     &S.roll_limit_factor,
    &S.steering_damping,   &S.steering_strength,   &S.max_steering_force,   &S.direct_steering,
    &S.slow_damping_speed, &S.slow_damping_factor, &S.land_damping_falloff, &S.land_damping_factor,
    &S.full_lock_speed,    &S.restricted_lock_speed, &S.restricted_lock,
};
constexpr int STABILITY_COUNT = sizeof STABILITY / sizeof STABILITY[0];

constexpr int BIKE_SETUP_ROWS = 38;     // 25 items
constexpr int SUSPENSION_ROWS = 34;     // 21 items and three gaps
constexpr float BIKE_SETUP_WIDTH = 36;  // cells: room for the sliders' long labels
constexpr float GROUP_GAP = 0.5f;       // cells between two groups of page 8
constexpr float READOUT_WIDTH = 7.5f;   // cells of page 8's physical values
constexpr float SUSPENSION_WIDTH = 36;  // cells of page 8's slider rows
constexpr float SUSPENSION_LABEL_MOST = 0.75f;   // of a row: the track keeps the rest

// The rider viewed is the player's own and simulated here: a change reaches its bike at once
// (the applier itself refuses a moving bike).
void apply() {
    int slot = viewed_slot;
    if (slot < 0 || slot >= RIDER_SLOTS || rider_status[slot] != 0) return;
    if (menu_hooks.apply_setup) menu_hooks.apply_setup(slot);
}

void info_changed() {
    net_client.client_info_changed = 1;
}

// A slider's key: 1 when its value changed.
int slider_changed(slider_widget *s, int code) {
    double before = s->value;
    widget_slider_key(s, code);
    return s->value != before;
}

int choice_changed(choice_widget *c, int code) {
    int before = c->current;
    widget_choice_key(c, code);
    return c->current != before;
}

// "Bike": an activate key or a click opens the chooser over the models; any other key steps or
// searches, and a new bike gets what a pick in the chooser gives it (its own paint list at
// "default", so it never loads the old model's paint).
void bike_key(int code) {
    if (widget_is_activate(&S.bike.rect, code)) {
        menu_open_chooser(&S.bike, "Choose Bike", menu_on_bike_select);
        return;
    }
    int before = S.bike.current;
    widget_choice_key(&S.bike, code);
    int now = S.bike.current;
    S.bike.current = before;
    menu_on_bike_select(now);
}

// A paint choice: the chooser with its title, else the choice's own keys; the option picked
// becomes the texture the rider is loaded with.
void paint_key(const paint_row &p, int code) {
    if (widget_is_activate(&p.choice->rect, code)) {
        menu_open_chooser(p.choice, p.chooser_title, menu_select_callback);
        return;
    }
    if (!choice_changed(p.choice, code)) return;
    paint_list *l = menu_paint_list_of(p.choice);
    if (l) menu_paint_store(l);
    info_changed();
}

void stability_key(int code) {
    if (code == '*') {
        menu_open(MENU_STABILITY);
        return;
    }
    double before = S.stability.value;
    if (!slider_changed(&S.stability, code)) return;
    if ((int)S.stability.value != (int)before && menu_hooks.stability_preset)
        menu_hooks.stability_preset((int)S.stability.value);
    apply();
}

void aid_key(const setup_row &r, int code) {
    int changed = r.slider ? slider_changed(r.slider, code) : choice_changed(r.choice, code);
    if (changed && r.applies) apply();
}

// Page 8's items from the top, in cells: one row and three border widths apart, with a gap
// before each group.
float suspension_top(int item) {
    float top = MENU_ITEM_TOP + MENU_ITEM_STEP * item;
    for (int first : SUSPENSION_GROUPS)
        if (item >= first) top += GROUP_GAP;
    return top;
}

// Page 8's label share: room for its longest label beside its number box, measured with the
// font (never less than the long-label share, never more than SUSPENSION_LABEL_MOST).
float suspension_label_fraction() {
    float widest = 0;
    for (const slider_widget *s : SUSPENSION)
        widest = std::max(widest, font_text_width(s->label) + widget_slider_number_width(s));
    return menu_label_share(widest, 3, SUSPENSION_WIDTH, MENU_LONG_LABEL_FRACTION, SUSPENSION_LABEL_MOST);
}

// A slider of a column of sliders with the page's label share f, its box from x cells.
void slider_at(menu_layout *l, slider_widget *s, int item, float x, float top, float width, float f) {
    menu_layout_at(l, x, top);
    widget_slider(s, menu_selected == item, l->pen, l->cell, width, 0.5f, f);
}

// The physical value beside a slider of page 8, centred in a small field, grey.
void draw_readout(menu_layout *l, const slider_widget *s, float x, float top) {
    char text[64];
    if (!menu_suspension_readout(choice_text(&S.bike), s, text, sizeof text)) return;
    menu_layout_at(l, x, top);
    glPushMatrix();
    glTranslatef((READOUT_WIDTH - font_text_width(text)) / 2, 0, 0);
    font_draw_color(0.5f, 0.5f, 0.5f, 0.8f, text);
    glPopMatrix();
}

}  // namespace

const widget_rect *const menu_bike_setup_items[] = {
    &back_to_main.rect,        &to_suspension.rect,       &to_stability.rect,
    &S.bike.rect,              &S.rider_name.rect,        &S.rider_number.rect,
    &paint_rider_body.rect,    &paint_rider_head.rect,    &paint_bike.rect,
    &paint_wheels.rect,        &S.stability.rect,         &S.auto_clutch_rpms.rect,
    &S.brake_torque.rect,      &S.rear_brake_torque.rect, &S.max_dab_speed.rect,
    &S.arcade.rect,            &S.front_brake.rect,       &S.rear_brake.rect,
    &S.stop_wheelies.rect,     &S.auto_shift.rect,        &S.auto_dab.rect,
    &S.sticky_dab.rect,        &S.auto_align.rect,        &S.reverse_steering.rect,
    &S.lean_indicator.rect,    nullptr,
};

const widget_rect *const menu_suspension_items[] = {
    &back_to_setup.rect,           &S.fork_compression.rect,   &S.fork_slow_compression.rect,
    &S.fork_rebound.rect,          &S.fork_slow_rebound.rect,  &S.fork_spring_rate.rect,
    &S.fork_preload.rect,          &S.fork_oil_level.rect,     &S.shock_compression.rect,
    &S.shock_slow_compression.rect, &S.shock_rebound.rect,     &S.shock_slow_rebound.rect,
    &S.shock_spring_rate.rect,     &S.shock_preload.rect,      &S.front_sprocket.rect,
    &S.rear_sprocket.rect,         &S.rider_yspring.rect,      &S.rider_ydamping.rect,
    &S.rider_zspring.rect,         &S.rider_zdamping.rect,     &S.rider_mass_distribution.rect,
    nullptr,
};

const widget_rect *const menu_stability_items[] = {
    &back_to_setup_9.rect,       &S.leveling.rect,           &S.roll_damping.rect,
    &S.roll_limit_angle.rect,    &S.roll_limit_factor.rect,  &S.steering_damping.rect,
    &S.steering_strength.rect,   &S.max_steering_force.rect, &S.direct_steering.rect,
    &S.slow_damping_speed.rect,  &S.slow_damping_factor.rect, &S.land_damping_falloff.rect,
    &S.land_damping_factor.rect, &S.full_lock_speed.rect,    &S.restricted_lock_speed.rect,
    &S.restricted_lock.rect,     nullptr,
};

int menu_suspension_readout(const char *bike_name, const slider_widget *s, char *out, int size) {
    const bike_info *row = bike_name ? bike_info_find(bike_name) : nullptr;
    if (!row || size <= 0) return 0;
    float t = (float)(s->value * 0.01);
    if (s == &S.fork_spring_rate)
        snprintf(out, (size_t)size, "%.3f kg/mm", (double)bike_info_fork_spring_rate(row, t));
    else if (s == &S.fork_preload)
        snprintf(out, (size_t)size, "%.2f mm", (double)bike_info_fork_preload(row, t));
    else if (s == &S.fork_oil_level)
        snprintf(out, (size_t)size, "%.2f mm", (double)bike_info_fork_oil_level(row, t));
    else if (s == &S.shock_spring_rate)
        snprintf(out, (size_t)size, "%.2f kg/mm", (double)bike_info_shock_spring_rate(row, t));
    else if (s == &S.shock_preload)
        snprintf(out, (size_t)size, "%.2f mm", (double)bike_info_shock_preload(row, t));
    else if (s == &S.front_sprocket)
        snprintf(out, (size_t)size, "%.2f teeth", bike_info_front_sprocket(row) + s->value);
    else if (s == &S.rear_sprocket)
        snprintf(out, (size_t)size, "%.2f teeth", bike_info_rear_sprocket(row) + s->value);
    else
        return 0;
    return 1;
}

void menu_draw_bike_setup() {
    menu_layout l;
    menu_layout_begin_rows(&l, "Bike Setup", BIKE_SETUP_ROWS);
    l.row_width = BIKE_SETUP_WIDTH;
    menu_layout_button(&l, 0, &back_to_main);
    menu_layout_button(&l, 1, &to_suspension);
    menu_layout_button(&l, 2, &to_stability);
    menu_layout_choice(&l, 3, &S.bike);
    menu_layout_text_field(&l, 4, &S.rider_name);
    menu_layout_text_field(&l, 5, &S.rider_number);
    for (int i = 0; i < 4; i++) menu_layout_choice(&l, FIRST_PAINT + i, PAINTS[i].choice);
    menu_layout_slider(&l, 10, &S.stability);
    for (int i = 0; i < AID_COUNT; i++) {
        if (AIDS[i].slider)
            menu_layout_slider(&l, FIRST_AID + i, AIDS[i].slider);
        else
            menu_layout_choice(&l, FIRST_AID + i, AIDS[i].choice);
    }
    menu_layout_end(&l);
}

void menu_keys_bike_setup(int code) {
    menu_navigate(menu_bike_setup_items, code);
    widget *const buttons[] = {&back_to_main, &to_suspension, &to_stability};
    const int pages[] = {MENU_MAIN, MENU_SUSPENSION, MENU_STABILITY};
    if (menu_page_buttons(buttons, pages, 3, code)) return;
    int item = menu_selected;
    if (item == 3) {
        bike_key(code);
    } else if (item == 4 || item == 5) {
        text_field_widget *f = item == 4 ? &S.rider_name : &S.rider_number;
        char before[sizeof S.rider_name_text];
        snprintf(before, sizeof before, "%s", f->text);
        widget_text_key(f, code);
        if (strcmp(before, f->text) != 0) info_changed();
    } else if (item >= FIRST_PAINT && item < FIRST_PAINT + 4) {
        paint_key(PAINTS[item - FIRST_PAINT], code);
    } else if (item == 10) {
        stability_key(code);
    } else if (item >= FIRST_AID && item < FIRST_AID + AID_COUNT) {
        aid_key(AIDS[item - FIRST_AID], code);
    }
}

void menu_draw_suspension() {
    menu_layout l;
    menu_layout_begin_rows(&l, "Suspension and Gearing", SUSPENSION_ROWS);
    menu_layout_button(&l, 0, &back_to_setup);
    float x = (menu_layout_columns(&l) - SUSPENSION_WIDTH - READOUT_WIDTH) / 2;
    float f = suspension_label_fraction();
    for (int i = 0; i < SUSPENSION_COUNT; i++) {
        float top = suspension_top(i + 1);
        slider_at(&l, SUSPENSION[i], i + 1, x, top, SUSPENSION_WIDTH, f);
        draw_readout(&l, SUSPENSION[i], x + SUSPENSION_WIDTH, top);
    }
    menu_layout_end(&l);
}

void menu_keys_suspension(int code) {
    menu_navigate(menu_suspension_items, code);
    widget *const buttons[] = {&back_to_setup};
    const int pages[] = {MENU_BIKE_SETUP};
    if (menu_page_buttons(buttons, pages, 1, code)) return;
    int item = menu_selected;
    if (item >= 1 && item <= SUSPENSION_COUNT && slider_changed(SUSPENSION[item - 1], code)) apply();
}

void menu_draw_stability() {
    menu_layout l;
    menu_layout_begin(&l, "Advanced Stability Setup");
    l.label_fraction = MENU_LONG_LABEL_FRACTION;
    menu_layout_button(&l, 0, &back_to_setup_9);
    for (int i = 0; i < STABILITY_COUNT; i++) menu_layout_slider(&l, i + 1, STABILITY[i]);
    menu_layout_end(&l);
}

void menu_keys_stability(int code) {
    menu_navigate(menu_stability_items, code);
    widget *const buttons[] = {&back_to_setup_9};
    const int pages[] = {MENU_BIKE_SETUP};
    if (menu_page_buttons(buttons, pages, 1, code)) return;
    int item = menu_selected;
    if (item >= 1 && item <= STABILITY_COUNT && slider_changed(STABILITY[item - 1], code)) apply();
}
