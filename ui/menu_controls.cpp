// The Customize Controls page and the binding capture: each of the twenty bindings is bound
// anew to the next key or button pressed, or to a joystick axis moved through its travel, whose
// usable range the capture calibrates from the movement it saw.
#include <GL/gl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "core/globals.h"
#include "core/mem.h"
#include "core/settings.h"
#include "core/util.h"
#include "gfx/font.h"
#include "platform/plyx.h"
#include "ui/menu.h"
#include "ui/menu_layout.h"
#include "ui/menu_pages.h"

control_binding *watch_binding = nullptr;
const char *watch_key_name = nullptr;
int watch_key_code = -1;
double watch_time = 0.0;

namespace {

// One watched axis: its handle (null when it did not open), where it rested and the farthest
// reading from there, in fractions of full scale.
struct watch_axis {
    axis_handle *handle;
    float start, extreme;
};

watch_axis *watch_axes = nullptr;   // one per name of watch_axis_names; null: none
int watch_axis_count = 0;
const char **watch_axis_names = nullptr;

widget back_to_main = {"Back to Main Menu", {}};
widget_rect binding_rects[BINDING_COUNT];

constexpr float LABEL_SHARE = 0.25f;
constexpr float LABEL_SHARE_MOST = 0.5f;
constexpr double SETTLE_SECONDS = 0.25;   // an axis at rest, or a key, binds after this
constexpr float AXIS_TRAVEL = 0.5f;       // of full scale an axis must move to be bound
constexpr float DEAD_ZONE = 0.0625f;      // of the travel left out at either end

float axis_reading(axis_handle *h) {
    return (float)plyx_input_read_axis(h) * (1.0f / 32768.0f);
}

int debug_log() {
    return game_settings.debug_level != 0;
}

// The binding takes the axis of entry i with the range its movement showed; the entry's handle
// goes with it and stays open.
void bind_axis(control_binding *b, int i) {
    watch_axis &e = watch_axes[i];
    b->key_name = nullptr;
    b->key_code = -1;
    b->axis_name = watch_axis_names[i];
    plyx_input_close_axis(b->axis);
    b->axis = e.handle;
    e.handle = nullptr;
    float travel = e.extreme - e.start;
    b->axis_min = e.start + travel * DEAD_ZONE;
    b->axis_max = e.start + travel * (1 - DEAD_ZONE);
}

// A keyboard key is kept by its name in lower case, as the default bindings are written ("x",
// "right ctrl"; looking a name up ignores case). Buttons keep their names: a device's is exact.
const char *binding_key_name(int code, const char *name) {
    if (code < (int)EVENT_KEY || code > (int)EVENT_KEY + 0x1FF) return name;
    char lower[64];
    if (snprintf(lower, sizeof lower, "%s", name) >= (int)sizeof lower) return name;
    for (char *c = lower; *c; c++) *c = (char)tolower((unsigned char)*c);
    return util_intern(lower);
}

void bind_key(control_binding *b) {
    b->key_name = binding_key_name(watch_key_code, watch_key_name);
    b->key_code = watch_key_code;
    b->axis_name = nullptr;
    plyx_input_close_axis(b->axis);
    b->axis = nullptr;
    b->axis_min = 0.0f;
    b->axis_max = 1.0f;
}

}  // namespace

const widget_rect *const menu_controls_items[] = {
    &back_to_main.rect, &binding_rects[0], &binding_rects[1], &binding_rects[2],
    &binding_rects[3],  &binding_rects[4], &binding_rects[5], &binding_rects[6],
    &binding_rects[7],  &binding_rects[8], &binding_rects[9], &binding_rects[10],
    &binding_rects[11], &binding_rects[12], &binding_rects[13], &binding_rects[14],
    &binding_rects[15], &binding_rects[16], &binding_rects[17], &binding_rects[18],
    &binding_rects[19], nullptr,
};

void menu_binding_text(const control_binding *b, char *out, int size) {
    if (size <= 0) return;
    if (b == watch_binding)
        snprintf(out, (size_t)size, "<<PRESS A KEY>>");
    else if (b->key_name)
        snprintf(out, (size_t)size, "%.1023s", b->key_name);
    else if (b->axis_name)
        snprintf(out, (size_t)size, "%.1000s %s", b->axis_name,
                 b->axis_max < 0 ? "(Negative)" : "(Positive)");
    else
        snprintf(out, (size_t)size, "None");
}

void menu_begin_axis_watch(control_binding *b) {
    menu_watch_end();
    watch_binding = b;
    watch_key_name = nullptr;
    watch_key_code = 0;
    watch_time = frame_clock;
    watch_axis_names = game_window ? plyx_input_axis_names(game_window) : nullptr;
    if (debug_log()) plyx_log("Watching pots\n");
    int count = 0;
    while (watch_axis_names && watch_axis_names[count]) count++;
    if (count == 0) return;
    watch_axes = (watch_axis *)mem_alloc_or_die(sizeof(watch_axis) * (size_t)count);
    watch_axis_count = count;
    for (int i = 0; i < count; i++) {
        watch_axis &e = watch_axes[i];
        e.handle = plyx_input_open_axis(game_window, watch_axis_names[i]);
        e.start = e.extreme = e.handle ? axis_reading(e.handle) : 0.0f;
        if (debug_log()) plyx_log("\t%s %s\n", watch_axis_names[i], e.handle ? "Ok" : "Failed");
    }
}

void menu_watch_axes() {
    control_binding *b = watch_binding;
    if (!b) return;
    double now = frame_clock;
    for (int i = 0; i < watch_axis_count; i++) {
        watch_axis &e = watch_axes[i];
        if (!e.handle) continue;
        float v = axis_reading(e.handle);
        float travelled = std::fabs(e.start - e.extreme);
        if (std::fabs(e.start - v) > travelled) {
            e.extreme = v;
            watch_time = now;
        } else if (now > watch_time + SETTLE_SECONDS && travelled > AXIS_TRAVEL) {
            bind_axis(b, i);
            menu_watch_end();
            return;
        }
    }
    if (watch_key_name && now > watch_time + SETTLE_SECONDS) {
        bind_key(b);
        menu_watch_end();
    }
}

void menu_watch_end() {
    int capturing = watch_binding != nullptr;
    watch_binding = nullptr;
    for (int i = 0; i < watch_axis_count; i++) plyx_input_close_axis(watch_axes[i].handle);
    mem_free(watch_axes);
    watch_axes = nullptr;
    watch_axis_count = 0;
    watch_axis_names = nullptr;
    watch_key_name = nullptr;
    if (capturing && debug_log()) plyx_log("Done watching pots\n");
}

// One binding's row: the label over its left share of the row, what it is bound to over the
// rest; the whole row is its rectangle.
static void draw_binding_row(menu_layout *l, int index, float share) {
    const control_binding *b = &settings.bindings[index];
    int item = index + 1;
    float width = l->row_width, B = widget_border;
    menu_layout_row(l, item, width);
    binding_rects[index] = widget_rect_at(l->pen, l->cell, width);
    widget_draw_fitted_box(b->label, widget_colours_value.text, widget_colours_value.box,
                           width * share - B, 0.5f, 0);
    static char text[1100];
    menu_binding_text(b, text, sizeof text);
    const widget_colours &c = menu_selected == item ? widget_colours_selected : widget_colours_normal;
    glPushMatrix();
    glTranslatef(width * share + B, 0, 0);
    widget_draw_fitted_box(text, c.text, c.box, width * (1 - share) - B, 0.5f, 0);
    glPopMatrix();
}

void menu_draw_controls() {
    menu_layout l;
    menu_layout_begin(&l, "Customize Controls");
    menu_layout_button(&l, 0, &back_to_main);
    // The labels' share of a row: room for the widest label, never less than a quarter.
    float widest = 0;
    for (int i = 0; i < BINDING_COUNT; i++)
        widest = std::max(widest, font_text_width(settings.bindings[i].label ? settings.bindings[i].label : ""));
    float share = menu_label_share(widest, 2, l.row_width, LABEL_SHARE, LABEL_SHARE_MOST);
    for (int i = 0; i < BINDING_COUNT; i++) draw_binding_row(&l, i, share);
    menu_layout_end(&l);
}

void menu_keys_controls(int code) {
    menu_navigate(menu_controls_items, code);
    widget *const buttons[] = {&back_to_main};
    const int pages[] = {MENU_MAIN};
    if (menu_page_buttons(buttons, pages, 1, code)) return;
    int item = menu_selected;
    if (item >= 1 && item <= BINDING_COUNT && widget_is_activate(&binding_rects[item - 1], code))
        menu_begin_axis_watch(&settings.bindings[item - 1]);
}
