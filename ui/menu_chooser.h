// The chooser (page 2): a choice with many options (tracks, bikes, paints) picked from a list
// of 20 rows a page, the pick written back through a callback.
#pragma once

#include "ui/menu_layout.h"
#include "ui/widget.h"

constexpr int CHOOSER_ROWS = MENU_LIST_ROWS;

extern choice_widget *chooser_target;       // the choice listed and set
extern const char *chooser_title;           // the title box's text
extern int chooser_return_page;             // the page it was opened from
extern void (*chooser_callback)(int index); // menu_select_callback or menu_on_bike_select
extern int chooser_list_page;               // options list_page x 20 .. + 19 are shown
extern widget chooser_rows[CHOOSER_ROWS];   // label: the option's shown text; null: hidden

// Opens the chooser over a choice from the current page: item 0 selected, list page 0.
void menu_open_chooser(choice_widget *target, const char *title, void (*callback)(int index));
// The plain callback: the target's index becomes index (one within its options); for a paint
// choice the value is stored in the setup and the rider info marked changed when it changed.
void menu_select_callback(int index);
// The Bike choice's callback: the same bike changes nothing; another is selected, the Bike
// Graphics list rebuilt for it with "default" selected and stored, and the rider info marked
// changed.
void menu_on_bike_select(int index);
