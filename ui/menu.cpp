// The menus' shared state, the page table, the two dispatchers, the shared navigation rule and
// the hover selection.
#include "ui/menu.h"

#include <algorithm>

#include "ui/console_page.h"
#include "ui/menu_pages.h"

int menu_page = MENU_NONE;
int menu_selected = 0;
int menu_page_changed = 0;
int menu_left_button = 0;
// All thirteen codes start at -1, which is_key and the code >= 0 tests treat as no key, so no key
// matches until the names are looked up.
menu_key_code_table menu_key_codes = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
menu_hook_table menu_hooks = {};
choice_widget paint_rider_body = {"Riding Gear", nullptr, 0, 0, {0, 0, 0, 0}};
choice_widget paint_rider_head = {"Helmet", nullptr, 0, 0, {0, 0, 0, 0}};
choice_widget paint_bike = {"Bike Graphics", nullptr, 0, 0, {0, 0, 0, 0}};
choice_widget paint_wheels = {"Wheel Graphics", nullptr, 0, 0, {0, 0, 0, 0}};
int menu_server_selected = -1;

// One row per page number: draw, keys, items.
const menu_page_row menu_pages[MENU_PAGE_COUNT] = {
    /*  0 */ {menu_draw_main, menu_keys_main, menu_main_items},
    /*  1 */ {menu_draw_new_race, menu_keys_new_race, menu_new_race_items},
    /*  2 */ {menu_draw_chooser, menu_keys_chooser, menu_chooser_items},
    /*  3 */ {menu_draw_playback, menu_keys_playback, menu_playback_items},
    /*  4 */ {menu_draw_series, menu_keys_series, menu_series_items},
    /*  5 */ {menu_draw_series_event, menu_keys_series_event, menu_series_event_items},
    /*  6 */ {menu_draw_time_trial, menu_keys_time_trial, menu_time_trial_items},
    /*  7 */ {menu_draw_bike_setup, menu_keys_bike_setup, menu_bike_setup_items},
    /*  8 */ {menu_draw_suspension, menu_keys_suspension, menu_suspension_items},
    /*  9 */ {menu_draw_stability, menu_keys_stability, menu_stability_items},
    /* 10 */ {menu_draw_controls, menu_keys_controls, menu_controls_items},
    /* 11 */ {menu_draw_graphics_sound, menu_keys_graphics_sound, menu_graphics_sound_items},
    /* 12 */ {menu_draw_advanced_graphics, menu_keys_advanced_graphics, menu_advanced_graphics_items},
    /* 13 */ {menu_draw_multiplayer, menu_keys_multiplayer, menu_multiplayer_items},
    /* 14 */ {nullptr, nullptr, nullptr},
    /* 15 */ {nullptr, nullptr, nullptr},
    /* 16 */ {menu_draw_console, console_edit_key, menu_console_items},
    /* 17 */ {menu_draw_unsaved_start, menu_keys_unsaved_start, nullptr},
    /* 18 */ {menu_draw_quit, menu_keys_quit, nullptr},
    /* 19 */ {menu_draw_save_over, menu_keys_save_over, nullptr},
};

// The pointer where the last hover test saw it; unknown until the first test.
static int hover_known = 0, hover_x = 0, hover_y = 0;

// Gives null for a page outside 0..19 and for the empty rows 14 and 15, so a caller only has to
// test the row and then the routine it needs. A row with only a draw routine or only a key routine
// is still returned.
const menu_page_row *menu_page_row_of(int page) {
    if (page < 0 || page >= MENU_PAGE_COUNT) return nullptr;
    const menu_page_row *row = &menu_pages[page];
    return row->draw || row->keys ? row : nullptr;
}

// Only the page and its selection change here; menu_page_changed is left to the caller.
void menu_open(int page) {
    menu_page = page;
    menu_selected = 0;
}

// The 2D begin and end bracket the page's draw routine only, and are skipped entirely when there
// is no row or no draw routine.
void menu_draw_page() {
    const menu_page_row *row = menu_page_row_of(menu_page);
    if (!row || !row->draw) return;
    widget_begin_2d();
    row->draw();
    widget_end_2d();
}

// Returns 0 when the page's key routine took the key. The code >= 0 test stops a -1 code from
// matching a cursor_left that has no code and dropping a drag.
int menu_handle_key(int code) {
    // A drag belongs to the slider the click began on, and to none when it began elsewhere.
    if (code == menu_key_codes.cursor_left && code >= 0) widget_drag_slider = nullptr;
    // While menu_page_changed is set, no page routine sees the key: the caller gets the code back,
    // just as it does for a page without a key routine.
    if (menu_page_changed) return code;
    const menu_page_row *row = menu_page_row_of(menu_page);
    if (!row || !row->keys) return code;
    row->keys(code);
    return 0;
}

void menu_hover_item() {
    int x = view_state.mouse_x, y = view_state.mouse_y;
    // A pointer resting where the menu found it selects nothing until it moves.
    if (!hover_known || watch_binding) {
        hover_known = 1;
        hover_x = x;
        hover_y = y;
        return;
    }
    // A resting pointer returns before the hit test, so a selection made with the keys is not
    // pulled back to the item under the pointer.
    if (x == hover_x && y == hover_y) return;
    hover_x = x;
    hover_y = y;
    const menu_page_row *row = menu_page_row_of(menu_page);
    if (!row) return;
    int hit = widget_list_hit(row->items);
    // A negative hit means the pointer is over no item, and the selection stays.
    if (hit >= 0) menu_selected = hit;
}

void menu_hover_rest() {
    hover_known = 1;
    hover_x = view_state.mouse_x;
    hover_y = view_state.mouse_y;
}

int menu_navigate(const widget_rect *const *items, int code) {
    // Any code other than up or down, or a -1 code, is left for the page's own handling.
    int step = code == menu_key_codes.down ? 1 : code == menu_key_codes.up ? -1 : 0;
    if (!step || code < 0) return 0;
    int count = 0;
    while (items && items[count]) count++;
    // An empty or null list still counts the key as handled and leaves the selection untouched.
    if (count == 0) return 1;
    // Worked example with 5 items and item 2 selected, pressing down: if item 3 is hidden and item
    // 4 is shown, the selection becomes 4; if both are hidden, it stays 2. Pressing up on item 0
    // never enters the loop.
    int at = std::clamp(menu_selected, 0, count - 1);
    for (int i = at + step; i >= 0 && i < count; i += step) {
        if (!widget_is_hidden(items[i])) {
            at = i;
            break;
        }
    }
    menu_selected = at;
    return 1;
}

int menu_page_buttons(widget *const *buttons, const int *pages, int count, int code) {
    // buttons[i] opens pages[i]. A selection outside the buttons returns 0, so the page can handle
    // its other items.
    if (menu_selected < 0 || menu_selected >= count) return 0;
    if (!widget_is_activate(buttons[menu_selected], code)) return 0;
    menu_open(pages[menu_selected]);
    return 1;
}
