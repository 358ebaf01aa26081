// The menu pages: the page table (one row per page number, ui/menu.cpp) and the draw routine,
// key routine and item list of every page. A new page is its three parts and its row.
#pragma once

#include "ui/menu.h"
#include "ui/widget.h"

// One page: draws it (after the backdrop, its own business), takes one pressed key, and lists
// the rectangles of its items in item order, null-ended (item 0 first), for hover and
// navigation. A row without routines is no page.
struct menu_page_row {
    void (*draw)();
    void (*keys)(int code);
    const widget_rect *const *items;
};

extern const menu_page_row menu_pages[MENU_PAGE_COUNT];

// The row of a page number, or null for one outside the table or a row without routines.
const menu_page_row *menu_page_row_of(int page);

// The grey backdrop over the whole view with the build stamp at the lower right: drawn first by
// every page but the console.
void menu_draw_backdrop();

// Page 0, the main menu: nine buttons, the disclaimer while the program is young.
void menu_draw_main();
void menu_keys_main(int code);
extern const widget_rect *const menu_main_items[];
extern widget menu_main_buttons[9];
extern const int menu_main_targets[9];   // the page each button opens

// Page 18, the quit page: any key ends the program (Esc closes the menus before it gets here).
void menu_draw_quit();
void menu_keys_quit(int code);

// Page 16, the console: the message log over a darkened view and the input line (item 0); its
// keys are console_edit_key's (ui/console_page.h).
void menu_draw_console();
extern const widget_rect *const menu_console_items[];
// The message log's ring entry the console shows on row 0..49: the 50 lines before the head
// less the scroll-back, a mathematical modulo of the ring's size.
int menu_console_ring_index(int row);

// The least page of a number whose own page is still to come: the backdrop, the page's title
// box and its back button (item 0), which is the only key it takes.
void menu_draw_stand_in();
void menu_keys_stand_in(int code);
extern const widget_rect *const menu_stand_in_items[];
