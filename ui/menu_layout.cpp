// The common layout of the sub-pages: title box, back button, item rows and list tables.
#include "ui/menu_layout.h"

#include <algorithm>

#include "ui/menu.h"
#include "ui/menu_pages.h"

// Where an item's box begins, in cells from the area's top.
static float item_top(int item, int list_first, int list_rows) {
    // Items before the list, or any item on a page without one, are at 2.5 + 1.375 per item.
    // Example with a list at item 2 of 20 rows: list_top is 2.5 + 2.75 = 5.25, item 21 (its last
    // row) is at 24.25, and item 22 is one item step below, at 25.625.
    if (list_first < 0 || item < list_first) return MENU_ITEM_TOP + MENU_ITEM_STEP * item;
    float list_top = MENU_ITEM_TOP + MENU_ITEM_STEP * list_first;
    if (item < list_first + list_rows) return list_top + MENU_LIST_STEP * (item - list_first);
    float last_row = list_top + MENU_LIST_STEP * (list_rows - 1);
    return last_row + MENU_ITEM_STEP * (item - (list_first + list_rows) + 1);
}

// The left edge, in cells, of a box width cells wide centred across the 4:3 area. On 32 rows a
// 30-cell row starts at (42.67 - 30) / 2 = 6.33.
static float centred(int rows, float width) {
    return (rows * 4.0f / 3.0f - width) / 2;
}

void menu_layout_begin(menu_layout *l, const char *title) {
    menu_layout_begin_rows(l, title, MENU_LAYOUT_ROWS);
}

void menu_layout_begin_rows(menu_layout *l, const char *title, int rows) {
    menu_draw_backdrop();
    // A zero or negative row count falls back to the default 32.
    l->rows = rows > 0 ? rows : MENU_LAYOUT_ROWS;
    l->list_first = -1;
    l->list_rows = 0;
    l->row_width = MENU_ROW_WIDTH;
    l->label_fraction = MENU_LABEL_FRACTION;
    // The origin starts where widget_begin_grid put the pen. menu_layout_at moves the pen by
    // differences from x and y, so these must match it.
    l->x = l->y = 0;
    widget_begin_grid(l->rows, 0, 0, &l->pen, &l->cell);
    // Static so the title widget outlives the call. Its label is reset on every page.
    static widget title_box;
    title_box.label = title;
    menu_layout_at(l, centred(l->rows, MENU_TITLE_WIDTH), MENU_TITLE_TOP);
    widget_caption(&title_box, l->pen, l->cell, MENU_TITLE_WIDTH, 0.5f, widget_colours_value.text,
                   widget_colours_value.box);
}

void menu_layout_end(menu_layout *l) {
    (void)l;
    // Pops the grid frame that begin pushed, so every begin needs exactly one end.
    widget_pop_frame();
}

float menu_layout_columns(const menu_layout *l) {
    return l->rows * 4.0f / 3.0f;
}

// Example: a 12-cell label with 2 borders on a 30-cell row gives (12 + 0.25) / 30 = 0.41, raised
// to least if that is larger.
float menu_label_share(float widest, int borders, float width, float least, float most) {
    // Written so that a share that is not a number (no width) is the least.
    return std::min(std::max(least, (widest + (float)borders * widget_border) / width), most);
}

void menu_layout_set_list(menu_layout *l, int first, int rows) {
    l->list_first = first;
    // Negative rows count as none.
    l->list_rows = rows > 0 ? rows : 0;
}

float menu_layout_item_top(const menu_layout *l, int item) {
    return item_top(item, l->list_first, l->list_rows);
}

void menu_layout_at(menu_layout *l, float x, float top) {
    // A box spans y 0..1 above the origin: its top edge is at origin + 1.
    float y = -(top + 1);
    widget_translate(&l->pen, l->cell, x - l->x, y - l->y);
    l->x = x;
    l->y = y;
}

void menu_layout_row(menu_layout *l, int item, float width) {
    menu_layout_at(l, centred(l->rows, width), menu_layout_item_top(l, item));
}

widget_rect menu_layout_item_rect(int item, int list_first, int list_rows, float width) {
    return menu_layout_item_rect_rows(MENU_LAYOUT_ROWS, item, list_first, list_rows, width);
}

widget_rect menu_layout_item_rect_rows(int rows, int item, int list_first, int list_rows,
                                       float width) {
    layout_pen pen;
    layout_cell cell;
    widget_grid_measure(rows, 0, 0, &pen, &cell);
    // Repeats menu_layout_row's steps from the grid's origin, measured without drawing. This must
    // stay in step with menu_layout_at and centred, or clicks land off the drawn items.
    pen.x += centred(rows, width);
    pen.y -= item_top(item, list_first, list_rows) + 1;
    return widget_rect_at(pen, cell, width);
}

void menu_layout_button(menu_layout *l, int item, widget *w) {
    menu_layout_row(l, item, l->row_width);
    // Selected when menu_selected equals item.
    widget_button(w, menu_selected == item, l->pen, l->cell, l->row_width, 0.5f);
}

void menu_layout_caption(menu_layout *l, int item, widget *w) {
    menu_layout_row(l, item, l->row_width);
    const widget_colours &c = menu_selected == item ? widget_colours_selected : widget_colours_value;
    widget_caption(w, l->pen, l->cell, l->row_width, 0.5f, c.text, c.box);
}

void menu_layout_label(menu_layout *l, int item, widget *w, int flags) {
    menu_layout_row(l, item, l->row_width);
    widget_label(w, menu_selected == item, l->pen, l->cell, l->row_width, 0.5f, flags);
}

void menu_layout_choice(menu_layout *l, int item, choice_widget *c) {
    menu_layout_row(l, item, l->row_width);
    widget_choice(c, menu_selected == item, l->pen, l->cell, l->row_width, 0.5f, l->label_fraction);
}

void menu_layout_slider(menu_layout *l, int item, slider_widget *s) {
    menu_layout_row(l, item, l->row_width);
    widget_slider(s, menu_selected == item, l->pen, l->cell, l->row_width, 0.5f, l->label_fraction);
}

void menu_layout_text_field(menu_layout *l, int item, text_field_widget *f) {
    menu_layout_row(l, item, l->row_width);
    widget_text_field(f, menu_selected == item, l->pen, l->cell, l->row_width, 0.5f,
                      l->label_fraction);
}

void menu_layout_list_row(menu_layout *l, int item, widget *w) {
    if (!w->label) {
        widget_hide(&w->rect);
        return;
    }
    menu_layout_row(l, item, MENU_LIST_WIDTH);
    // Parity counts from the list's first row, so the first shown row takes the same colour on
    // every page. Without a list, the item number is used.
    int row = l->list_first >= 0 ? item - l->list_first : item;
    widget_label(w, menu_selected == item, l->pen, l->cell, MENU_LIST_WIDTH, 0, row & 1);
}

int menu_list_page_count(int count) {
    // Rounds up: 0 entries and 20 entries give 1 page, and 21 give 2. A negative count counts as
    // 0.
    return std::max((std::max(count, 0) + MENU_LIST_ROWS - 1) / MENU_LIST_ROWS, 1);
}

void menu_layout_fill_list(widget *rows, int first_item, int first_entry, int count,
                           const std::function<const char *(int entry)> &label) {
    for (int r = 0; r < MENU_LIST_ROWS; r++) {
        int entry = first_entry + r;
        if (entry < count) {
            rows[r].label = label(entry);
            // The rectangle is for the default 32-row grid, so it matches only pages begun with
            // menu_layout_begin.
            rows[r].rect = menu_layout_item_rect(first_item + r, first_item, MENU_LIST_ROWS, MENU_LIST_WIDTH);
        } else {
            // The null label also makes menu_layout_list_row hide the row when it is drawn.
            rows[r].label = nullptr;
            widget_hide(&rows[r].rect);
        }
    }
}
