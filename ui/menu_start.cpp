// The one way the menus start a race: close the menus, leave the server, reset once.
#include "ui/menu_start.h"

#include "net/client.h"
#include "race/race.h"
#include "ui/menu.h"

int (*menu_race_reset)(const int *roles, int play_demo, int record_demo, int race_time, int laps,
                       int robot_level) = race_reset;

void menu_leave_server() {
    if (net_connected()) net_disconnect();
}

int menu_start_race(const int *roles, int play_demo, int record_demo, int race_time, int laps,
                    int robot_level) {
    menu_page = MENU_NONE;
    menu_leave_server();
    return menu_race_reset(roles, play_demo, record_demo, race_time, laps, robot_level);
}

int menu_choice_index(const choice_widget *c) {
    if (c->option_count <= 0 || c->current < 0) return 0;
    return c->current < c->option_count ? c->current : c->option_count - 1;
}

int menu_slider_count(double value) {
    if (!(value > 0)) return 0;   // NaN too
    return value >= MENU_RACE_TICKS_MAX ? MENU_RACE_TICKS_MAX : (int)value;
}

int menu_race_ticks(double minutes) {
    return menu_slider_count(minutes * 60 * 128);
}
