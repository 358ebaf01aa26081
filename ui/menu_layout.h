// The common layout of the sub-pages, so every page lies out alike: the backdrop, a grid of 32
// rows over the 4:3 area, the page's title box (15 cells wide, centred, rows 1..2), item 0 (the
// back button) at rows 2.5..3.5 and each next item one cell plus three border widths (1.375
// cells) lower; the rows of a list table (chooser, playback, series list) follow one another
// 1 cell apart, and the items after it 1.375 cells below its last row. Hidden items keep their
// place. Rows are 30 cells wide and centred (list rows 42), the label on the left part of the
// row and the value on the right.
//
// At 1024 x 768 (cells of 24 pixels) item k before a list covers y 60 + 33k .. 84 + 33k, and a
// list starting at item 2 has row r at y 126 + 24r .. 150 + 24r.
//
//   menu_layout l;
//   menu_layout_begin(&l, "Time Trial");
//   menu_layout_button(&l, 0, &back);        // "Back to Main Menu"
//   menu_layout_caption(&l, 1, &start);
//   menu_layout_choice(&l, 2, &settings.track);
//   menu_layout_end(&l);
#pragma once

#include <functional>

#include "ui/widget.h"

struct menu_layout {
    layout_pen pen;         // the pen at the frame's current origin
    layout_cell cell;
    float x, y;             // the origin in cells from the 4:3 area's top-left corner, y up
    int list_first;         // the item of the list table's first row; -1: the page has none
    int list_rows;          // rows of the list table
    float row_width;        // cells; MENU_ROW_WIDTH unless the page says otherwise
    float label_fraction;   // the share of a row its label takes
    int rows;               // of the grid: MENU_LAYOUT_ROWS unless the page needs more
};

// Starts a sub-page: the backdrop, the 32-row grid (its frame stays pushed until
// menu_layout_end) and the title box. The page has no list until menu_layout_set_list.
void menu_layout_begin(menu_layout *l, const char *title);
// The same over a grid of more rows (smaller cells), for a page with more items than 32 rows
// hold.
void menu_layout_begin_rows(menu_layout *l, const char *title, int rows);
// The width of the 4:3 area in the page's cells.
float menu_layout_columns(const menu_layout *l);
void menu_layout_end(menu_layout *l);
// The page's list table: rows items from item first on.
void menu_layout_set_list(menu_layout *l, int first, int rows);
// The row, in cells from the 4:3 area's top, at which an item's box begins.
float menu_layout_item_top(const menu_layout *l, int item);
// Moves the origin and pen so that a box drawn there has its top-left corner x cells from the
// area's left edge and top cells from its top.
void menu_layout_at(menu_layout *l, float x, float top);
// Moves to an item's row, a box width cells wide centred across the area.
void menu_layout_row(menu_layout *l, int item, float width);
// The share of a row width cells wide that its labels take: room for the widest label and the
// given number of border widths beside it (cells), never less than least nor more than most.
float menu_label_share(float widest, int borders, float width, float least, float most);
// The pixel rectangle of an item width cells wide (centred) on the view_state's window, as
// drawing it stores it: for tests and scripts that click items.
widget_rect menu_layout_item_rect(int item, int list_first, int list_rows, float width);
// The same on a page of a grid of that many rows.
widget_rect menu_layout_item_rect_rows(int rows, int item, int list_first, int list_rows,
                                       float width);

// The list pages of a list of count entries, MENU_LIST_ROWS a page: at least 1.
int menu_list_page_count(int count);
// Fills a list table's MENU_LIST_ROWS rows from item first_item: row r shows entry
// first_entry + r labelled label(entry), or is hidden past the count; a shown row takes the
// rectangle drawing gives it, so keys of the same frame already see it.
void menu_layout_fill_list(widget *rows, int first_item, int first_entry, int count,
                           const std::function<const char *(int entry)> &label);

// An item in its row, selected when it is menu_selected: a button; a button in the caption look
// (the value colours); a label (flags as widget_label's); a choice, slider or text field with the
// label on the left part of the row.
void menu_layout_button(menu_layout *l, int item, widget *w);
void menu_layout_caption(menu_layout *l, int item, widget *w);
void menu_layout_label(menu_layout *l, int item, widget *w, int flags);
void menu_layout_choice(menu_layout *l, int item, choice_widget *c);
void menu_layout_slider(menu_layout *l, int item, slider_widget *s);
void menu_layout_text_field(menu_layout *l, int item, text_field_widget *f);
// A row of the list table: a label MENU_LIST_WIDTH cells wide whose flags are its row number
// (even and odd rows alternate box colours); a row without a label is hidden and drawn as
// nothing.
void menu_layout_list_row(menu_layout *l, int item, widget *w);

constexpr int MENU_LAYOUT_ROWS = 32;
constexpr float MENU_LAYOUT_COLUMNS = MENU_LAYOUT_ROWS * 4.0f / 3.0f;
constexpr float MENU_TITLE_WIDTH = 15;
constexpr float MENU_TITLE_TOP = 1;
constexpr float MENU_ITEM_TOP = 2.5f;
constexpr float MENU_ITEM_STEP = 1 + 3 * widget_border;   // 1.375 cells
constexpr float MENU_LIST_STEP = 1;
constexpr float MENU_ROW_WIDTH = 30;
constexpr float MENU_LIST_WIDTH = 42;
constexpr float MENU_LABEL_FRACTION = 0.5f;
constexpr float MENU_LONG_LABEL_FRACTION = 0.62f;   // for sliders with long labels
constexpr int MENU_LIST_ROWS = 20;
