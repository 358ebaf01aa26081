// The least page of each number whose own page is still to come: its title box and its back
// button, the only item. Each page's own routines replace its row of the page table.
#include <cstddef>

#include "ui/menu.h"
#include "ui/menu_layout.h"
#include "ui/menu_pages.h"

namespace {

struct stand_in {
    const char *title;
    const char *back;   // the back button's label
    int back_page;      // the page it leads to
};

// By page number, 0..13.
const stand_in STAND_INS[] = {
    {nullptr, nullptr, MENU_MAIN},
    {"New Race", "Back to Main Menu", MENU_MAIN},
    {"Choose Track", "Cancel", MENU_NEW_RACE},
    {"Playback Race", "Back to Main Menu", MENU_MAIN},
    {"Points Series", "Back to Main Menu", MENU_MAIN},
    {"Points Series", "Back to Points Series List", MENU_SERIES},
    {"Time Trial", "Back to Main Menu", MENU_MAIN},
    {"Bike Setup", "Back to Main Menu", MENU_MAIN},
    {"Suspension and Gearing", "Back to Bike Setup Menu", MENU_BIKE_SETUP},
    {"Advanced Stability Setup", "Back to Bike Setup Menu", MENU_BIKE_SETUP},
    {"Customize Controls", "Back to Main Menu", MENU_MAIN},
    {"Graphics/Sound Setup", "Back to Main Menu", MENU_MAIN},
    {"Advanced Graphics Setup", "Back to Graphics/Sound Menu", MENU_GRAPHICS_SOUND},
    {"Multiplayer", "Back to Main Menu", MENU_MAIN},
};

widget back_button = {"Back to Main Menu", {-1, -1, -1, -1}};

const stand_in *current() {
    if (menu_page < 1 || (size_t)menu_page >= sizeof STAND_INS / sizeof STAND_INS[0]) return nullptr;
    return &STAND_INS[menu_page];
}

}  // namespace

const widget_rect *const menu_stand_in_items[] = {&back_button.rect, nullptr};

void menu_draw_stand_in() {
    const stand_in *s = current();
    if (!s) return;
    back_button.label = s->back;
    menu_layout l;
    menu_layout_begin(&l, s->title);
    menu_layout_button(&l, 0, &back_button);
    menu_layout_end(&l);
}

void menu_keys_stand_in(int code) {
    const stand_in *s = current();
    if (!s) return;
    menu_navigate(menu_stand_in_items, code);
    if (widget_is_activate(&back_button, code)) menu_open(s->back_page);
}
