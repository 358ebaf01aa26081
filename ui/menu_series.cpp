// The Points Series pages: the list of series (page 4) and a series' event page (page 5) with
// its starts, the points reset and the standings table.
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>

#include "core/console.h"
#include "core/settings.h"
#include "gfx/font.h"
#include "race/series.h"
#include "ui/menu.h"
#include "ui/menu_chooser.h"
#include "ui/menu_layout.h"
#include "ui/menu_pages.h"
#include "ui/menu_start.h"
#include "ui/series_event.h"
#include "ui/series_standings.h"

// This value can go out of range after a Prev or Next press; each fill_list clamps it back into
// 0..last_list_page.
int menu_series_list_page = 0;
static widget list_back = {"Back to Main Menu", {-1, -1, -1, -1}};
static widget list_prev = {"Prev Page", {-1, -1, -1, -1}};
static widget list_next = {"Next Page", {-1, -1, -1, -1}};
static widget list_rows[CHOOSER_ROWS];
static widget event_back = {"Back to Points Series List", {-1, -1, -1, -1}};
static widget event_enter = {"Enter Next Event", {-1, -1, -1, -1}};
static widget event_practice = {"Practice Next Event", {-1, -1, -1, -1}};
static widget event_reset = {"Reset Points", {-1, -1, -1, -1}};

// Item 0 is back and item 1 is Prev Page, so the 20 rows are items 2..21 and Next Page is item 22.
static const int FIRST_ROW = 2;
static const int NEXT_ITEM = FIRST_ROW + CHOOSER_ROWS;

const widget_rect *const menu_series_items[] = {
    &list_back.rect,      &list_prev.rect,      &list_rows[0].rect,  &list_rows[1].rect,  &list_rows[2].rect,
    &list_rows[3].rect,   &list_rows[4].rect,   &list_rows[5].rect,  &list_rows[6].rect,  &list_rows[7].rect,
    &list_rows[8].rect,   &list_rows[9].rect,   &list_rows[10].rect, &list_rows[11].rect, &list_rows[12].rect,
    &list_rows[13].rect,  &list_rows[14].rect,  &list_rows[15].rect, &list_rows[16].rect, &list_rows[17].rect,
    &list_rows[18].rect,  &list_rows[19].rect,  &list_next.rect,     nullptr};

const widget_rect *const menu_series_event_items[] = {&event_back.rect, &event_enter.rect,
                                                      &event_practice.rect, &event_reset.rect, nullptr};

// The last list page: (count - 1) / 20, 0 for an empty list.
static int last_list_page() {
    // A null items array counts as an empty list, which still has one page (page 0).
    return menu_list_page_count(series_list.items ? series_list.count : 0) - 1;
}

// The rows from series list_page x 20 on, "Prev Page" hidden on the first list page and "Next
// Page" on the last, each shown item with the rectangle drawing gives it.
static void fill_list() {
    // Clamps before the rows are filled, so the first entry shown, page * 20, is never past the
    // list's last page.
    menu_series_list_page = std::clamp(menu_series_list_page, 0, last_list_page());
    menu_layout_fill_list(list_rows, FIRST_ROW, menu_series_list_page * CHOOSER_ROWS,
                          series_list.items ? series_list.count : 0,
                          [](int i) { return series_list.items[i].name ? series_list.items[i].name : ""; });
    // The page buttons' rectangles are set here instead of during drawing, so the key routine sees
    // the hidden state of the current page. With 45 series there are pages 0..2: Prev is hidden on
    // page 0 and Next on page 2. With 20 or fewer series, both are hidden.
    if (menu_series_list_page == 0) widget_hide(&list_prev.rect);
    else list_prev.rect = menu_layout_item_rect(1, FIRST_ROW, CHOOSER_ROWS, MENU_ROW_WIDTH);
    if (menu_series_list_page == last_list_page()) widget_hide(&list_next.rect);
    else list_next.rect = menu_layout_item_rect(NEXT_ITEM, FIRST_ROW, CHOOSER_ROWS, MENU_ROW_WIDTH);
}

void menu_draw_series() {
    fill_list();
    menu_layout l;
    menu_layout_begin(&l, "Points Series");
    menu_layout_set_list(&l, FIRST_ROW, CHOOSER_ROWS);
    menu_layout_button(&l, 0, &list_back);
    if (!widget_is_hidden(&list_prev.rect)) menu_layout_button(&l, 1, &list_prev);
    for (int r = 0; r < CHOOSER_ROWS; r++) menu_layout_list_row(&l, FIRST_ROW + r, &list_rows[r]);
    if (!widget_is_hidden(&list_next.rect)) menu_layout_button(&l, NEXT_ITEM, &list_next);
    menu_layout_end(&l);
}

void menu_keys_series(int code) {
    if (menu_navigate(menu_series_items, code)) return;
    int item = menu_selected;
    if (item == 0) {
        if (widget_is_activate(&list_back, code)) menu_open(MENU_MAIN);
    } else if (item == 1 || item == NEXT_ITEM) {
        widget *button = item == 1 ? &list_prev : &list_next;
        // A selected but hidden page button ignores activate keys.
        if (widget_is_hidden(&button->rect) || !widget_is_activate(button, code)) return;
        menu_series_list_page += item == 1 ? -1 : 1;
        // Refills at once, so the hidden check below sees the new page and not the old one.
        fill_list();
        // A page button hidden on the new list page hands the selection to the nearest row.
        if (widget_is_hidden(&button->rect))
            menu_navigate(menu_series_items, item == 1 ? menu_key_codes.down : menu_key_codes.up);
    } else if (item >= FIRST_ROW && item < NEXT_ITEM) {
        int r = item - FIRST_ROW;
        if (!list_rows[r].label || !widget_is_activate(&list_rows[r], code)) return;
        // This is an index into the whole list: page 1, row 3 gives series 23.
        menu_series_chosen = menu_series_list_page * CHOOSER_ROWS + r;
        menu_open(MENU_SERIES_EVENT);
    }
}

static series_record *chosen_series() {
    int k = menu_series_chosen;
    // Returns null while nothing valid is chosen, for example after the list shrank. Both
    // event-page routines test for this before reading the series.
    return k >= 0 && k < series_list.count && series_list.items ? &series_list.items[k] : nullptr;
}

void menu_reset_series_points() {
    series_record *r = chosen_series();
    if (!r) return;
    // Setting completed to 0 makes the series start again from its first event.
    r->completed = 0;
    // The standings file too, or the next start would read the old events back.
    if (!series_write_standings(r))
        console_printf("Warning: points reset for this run only: the standings file '%.900s' was kept\n",
                       r->standings_file ? r->standings_file : "");
}

// These wrappers give menu_start_after_warning the void() callback it calls once the warning, if
// any, has passed.
static void enter_next_event() {
    menu_enter_next_event();
}

static void practice_event() {
    menu_start_series_event();
}

void menu_keys_series_event(int code) {
    if (menu_navigate(menu_series_event_items, code)) return;
    switch (menu_selected) {
    case 0:
        if (widget_is_activate(&event_back, code)) menu_open(MENU_SERIES);
        break;
    case 1:
        // Enter and Practice both go through the unsaved-changes warning. Reset Points acts at
        // once.
        if (widget_is_activate(&event_enter, code)) menu_start_after_warning(enter_next_event);
        break;
    case 2:
        if (widget_is_activate(&event_practice, code)) menu_start_after_warning(practice_event);
        break;
    case 3:
        if (widget_is_activate(&event_reset, code)) menu_reset_series_points();
        break;
    }
}

// --- The standings table ---

static const int TABLE_ROWS = 48;           // two thirds of the page's text size
// The table's rows start 14.25 grid rows below the grid's top, under the page's buttons and
// heading. The column widths below are in grid cells.
static const float TABLE_TOP = 14.25f;      // rows of the table's grid
static const float TABLE_LEFT = 2;
static const float NUMBER_WIDTH = 4, TOTAL_WIDTH = 5, ROUND_WIDTH = 6.5f;

// Rows are counted downward from the grid's top while GL y rises, so the text is drawn at the
// row's lower edge, -(top + 1).
static void text_at(float x, float top, const float colour[4], const char *text) {
    glPushMatrix();
    glTranslatef(x, -(top + 1), 0);
    font_draw_color(colour[0], colour[1], colour[2], colour[3], text);
    glPopMatrix();
}

static const float HEADER_COLOUR[4] = {0.75f, 0.75f, 0.75f, 1};
static const float CELL_COLOUR[4] = {0.9f, 0.9f, 0.9f, 1};
static const float PLAYER_COLOUR[4] = {0.75f, 0.75f, 1, 1};

// One block: the header row, then a row per rider in the order of its totals. Rows below
// bottom (rows of the grid) are not drawn. The next block's top.
static float draw_block(const series_record *r, const std::vector<series_round> &rounds, int block,
                        float top, float bottom) {
    // This block covers rounds first..end-1. The last block can hold fewer than
    // MENU_SERIES_BLOCK_ROUNDS rounds, since end is cut to the number of rounds.
    int first = block * MENU_SERIES_BLOCK_ROUNDS;
    int end = std::min(first + MENU_SERIES_BLOCK_ROUNDS, (int)rounds.size());
    char text[32];
    // The header is skipped when even one row no longer fits above bottom. The rows below then
    // break at their first check.
    if (top + 1 <= bottom) {
        text_at(TABLE_LEFT, top, HEADER_COLOUR, "No.");
        text_at(TABLE_LEFT + NUMBER_WIDTH, top, HEADER_COLOUR, "Total");
        for (int k = first; k < end; k++) {
            snprintf(text, sizeof text, "Rd %d", k + 1);
            text_at(TABLE_LEFT + NUMBER_WIDTH + TOTAL_WIDTH + (k - first) * ROUND_WIDTH, top, HEADER_COLOUR, text);
        }
    }
    // The bands end after the block's last round.
    float right = TABLE_LEFT + NUMBER_WIDTH + TOTAL_WIDTH + (end - first) * ROUND_WIDTH;
    // The totals are computed through the block's last round, end, so each block's rows show the
    // standings as they stood after its rounds.
    std::vector<series_points_row> rows = menu_series_rows(r, rounds, end);
    // Rider indexes from 0 to n - 1 are entrants with numbers. Any index at n or above is the
    // player, shown in the player colour with the rider_number setting.
    int n = std::clamp(r->entrant_count, 0, SERIES_ENTRANTS_MAX);
    for (size_t j = 0; j < rows.size(); j++) {
        float row_top = top + 1 + (float)j;
        if (row_top + 1 > bottom) break;
        // Every second rider row gets a faint band, from just left of the number column to the end
        // of the block's last round column.
        if (j % 2 == 1)
            widget_fill_rect(1, 1, 1, 0.12f, TABLE_LEFT - 0.25f, -row_top, right, -(row_top + 1));
        int rider = rows[j].rider;
        if (rider < n) {
            snprintf(text, sizeof text, "%d", r->entrant_numbers[rider]);
            text_at(TABLE_LEFT, row_top, CELL_COLOUR, text);
        } else {
            text_at(TABLE_LEFT, row_top, PLAYER_COLOUR, settings.rider_number.text ? settings.rider_number.text : "");
        }
        snprintf(text, sizeof text, "%lld", rows[j].total);
        text_at(TABLE_LEFT + NUMBER_WIDTH, row_top, CELL_COLOUR, text);
        for (int k = first; k < end; k++)
            text_at(TABLE_LEFT + NUMBER_WIDTH + TOTAL_WIDTH + (k - first) * ROUND_WIDTH, row_top, CELL_COLOUR,
                    menu_series_cell(r, rounds[k], rider).c_str());
    }
    // The next block starts after the header, this block's rows and one blank row. This top is
    // returned even when rows were cut off, and draw_standings stops once a block would start at
    // or below bottom.
    return top + 2 + (float)rows.size();
}

static void draw_standings(const series_record *r) {
    layout_pen pen;
    layout_cell cell;
    widget_begin_grid(TABLE_ROWS, 0, 0, &pen, &cell);
    // The view's bottom edge in rows of the grid (below the 4:3 area on a tall window).
    float bottom = TABLE_ROWS - pen.y;
    std::vector<series_round> rounds = menu_series_rounds(r);
    int blocks = menu_series_blocks_shown(r, rounds);
    float top = TABLE_TOP;
    // Stops when every shown block is drawn or when the next one would start off the view.
    for (int b = 0; b < blocks && top < bottom; b++) top = draw_block(r, rounds, b, top, bottom);
    widget_pop_frame();
}

void menu_draw_series_event() {
    const series_record *r = chosen_series();
    menu_layout l;
    menu_layout_begin(&l, r && r->name ? r->name : "Points Series");
    menu_layout_button(&l, 0, &event_back);
    menu_layout_caption(&l, 1, &event_enter);
    menu_layout_button(&l, 2, &event_practice);
    menu_layout_button(&l, 3, &event_reset);
    if (r) {
        std::string heading = menu_series_heading(r);
        // Centres the series heading in a list-width band just below item 3, a quarter row under
        // the top of the item 4 slot.
        menu_layout_at(&l, (MENU_LAYOUT_COLUMNS - MENU_LIST_WIDTH) / 2, menu_layout_item_top(&l, 4) + 0.25f);
        static const float BAND[4] = {0, 0, 0, 0.6f};
        widget_draw_fitted_box(heading.c_str(), CELL_COLOUR, BAND, MENU_LIST_WIDTH, 0.5f, 0);
    }
    menu_layout_end(&l);
    // Drawn after menu_layout_end, in its own 48-row grid, so the table's text is smaller than the
    // page's.
    if (r) draw_standings(r);
}
