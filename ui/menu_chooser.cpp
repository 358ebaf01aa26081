// The chooser page: 20 options a page by keys or the mouse, Cancel, Prev and Next Page, and
// the two callbacks a pick goes through.
#include "ui/menu_chooser.h"

#include <algorithm>

#include "core/settings.h"
#include "net/client.h"
#include "ui/menu.h"
#include "ui/menu_layout.h"
#include "ui/menu_pages.h"
#include "ui/paint_lists.h"

choice_widget *chooser_target = nullptr;
const char *chooser_title = "";
int chooser_return_page = MENU_MAIN;
void (*chooser_callback)(int index) = nullptr;
int chooser_list_page = 0;
widget chooser_rows[CHOOSER_ROWS];

static widget cancel_button = {"Cancel", {-1, -1, -1, -1}};
static widget prev_button = {"Prev Page", {-1, -1, -1, -1}};
static widget next_button = {"Next Page", {-1, -1, -1, -1}};

static const int FIRST_ROW = 2;
// Cancel is item 0 and Prev is item 1, the rows are items 2..21, and Next Page is item 22, which
// matches the order of menu_chooser_items.
static const int NEXT_ITEM = FIRST_ROW + CHOOSER_ROWS;

const widget_rect *const menu_chooser_items[] = {
    &cancel_button.rect,      &prev_button.rect,        &chooser_rows[0].rect,  &chooser_rows[1].rect,
    &chooser_rows[2].rect,    &chooser_rows[3].rect,    &chooser_rows[4].rect,  &chooser_rows[5].rect,
    &chooser_rows[6].rect,    &chooser_rows[7].rect,    &chooser_rows[8].rect,  &chooser_rows[9].rect,
    &chooser_rows[10].rect,   &chooser_rows[11].rect,   &chooser_rows[12].rect, &chooser_rows[13].rect,
    &chooser_rows[14].rect,   &chooser_rows[15].rect,   &chooser_rows[16].rect, &chooser_rows[17].rect,
    &chooser_rows[18].rect,   &chooser_rows[19].rect,   &next_button.rect,      nullptr};

static int option_count() {
    // Gives 0 with no target or no option list, and reads a negative count as 0.
    return chooser_target && chooser_target->options ? std::max(chooser_target->option_count, 0) : 0;
}

// Row r shows option list_page x 20 + r, or is hidden past the last option.
static void fill_rows() {
    int count = option_count();
    // Clamping into the pages menu_list_page_count gives for the count undoes Prev at the first
    // page and Next past the last one. For example, Prev on page 0 asks for -1, which becomes 0
    // again.
    chooser_list_page = std::clamp(chooser_list_page, 0, menu_list_page_count(count) - 1);
    // Row r gets option chooser_list_page x CHOOSER_ROWS + r, labelled by choice_shown_text.
    menu_layout_fill_list(chooser_rows, FIRST_ROW, chooser_list_page * CHOOSER_ROWS, count,
                          [](int i) { return choice_shown_text(chooser_target, i); });
}

void menu_open_chooser(choice_widget *target, const char *title, void (*callback)(int index)) {
    // The return page is read before menu_open replaces menu_page, and the list page is reset
    // after it. The rows are filled at once so keys work before the first draw.
    chooser_return_page = menu_page;
    chooser_target = target;
    chooser_title = title ? title : "";
    chooser_callback = callback;
    menu_open(MENU_CHOOSER);
    chooser_list_page = 0;
    fill_rows();
}

void menu_select_callback(int index) {
    choice_widget *c = chooser_target;
    // The index is checked against the target, so a stale or out-of-range pick changes nothing.
    if (!c || index < 0 || index >= c->option_count) return;
    c->current = index;
    // A paint picked here reaches the setup and, when it changed, the race server.
    paint_list *paint = menu_paint_list_of(c);
    // menu_paint_list_of gives null for a choice that is not a paint. The server is told only when
    // the store reports a change.
    if (paint && menu_paint_store(paint)) net_client.client_info_changed = 1;
}

void menu_on_bike_select(int index) {
    choice_widget *bike = &settings.bike;
    // Picking the bike already chosen returns before the Bike Graphics list is rebuilt, so nothing
    // is resent.
    if (index == bike->current || index < 0 || index >= bike->option_count) return;
    bike->current = index;
    paint_list *graphics = &paint_lists[PAINT_BIKE];
    // The graphics list is rebuilt from the new bike's text and stored, and the rider info is
    // marked changed without checking whether the store changed anything.
    menu_paint_list_build(graphics, menu_bike_paint_prefix(choice_text(bike)).c_str());
    menu_paint_store(graphics);
    net_client.client_info_changed = 1;
}

void menu_draw_chooser() {
    // The rows are refilled on every draw, so they follow any change in the option list or its
    // count.
    fill_rows();
    menu_layout l;
    menu_layout_begin(&l, chooser_title);
    menu_layout_set_list(&l, FIRST_ROW, CHOOSER_ROWS);
    menu_layout_button(&l, 0, &cancel_button);
    menu_layout_button(&l, 1, &prev_button);
    for (int r = 0; r < CHOOSER_ROWS; r++) menu_layout_list_row(&l, FIRST_ROW + r, &chooser_rows[r]);
    menu_layout_button(&l, NEXT_ITEM, &next_button);
    menu_layout_end(&l);
}

// Back to the page the chooser came from, its first item selected.
static void leave() {
    menu_open(chooser_return_page);
}

void menu_keys_chooser(int code) {
    // On up or down, navigation has taken the key.
    if (menu_navigate(menu_chooser_items, code)) return;
    int item = menu_selected;
    if (item == 0) {
        if (widget_is_activate(&cancel_button, code)) leave();
    } else if (item == 1 || item == NEXT_ITEM) {
        widget *button = item == 1 ? &prev_button : &next_button;
        if (!widget_is_activate(button, code)) return;
        chooser_list_page += item == 1 ? -1 : 1;
        fill_rows();
    } else if (item >= FIRST_ROW && item < NEXT_ITEM) {
        int r = item - FIRST_ROW;
        // A hidden row, with a null label, ignores activation.
        if (!chooser_rows[r].label || !widget_is_activate(&chooser_rows[r], code)) return;
        // The option index is computed before leaving. The callback runs once menu_page is back on
        // the page the chooser came from.
        int index = chooser_list_page * CHOOSER_ROWS + r;
        leave();
        if (chooser_callback) chooser_callback(index);
    }
}
