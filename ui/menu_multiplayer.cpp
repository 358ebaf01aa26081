// The Multiplayer page: connecting to a race server, leaving it, asking it to restart the race,
// the Server field with the recent servers behind Page Up and Page Down, and the riders of a
// running online race.
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bike/physics.h"
#include "core/console.h"
#include "core/net_state.h"
#include "core/settings.h"
#include "core/tick.h"
#include "gfx/font.h"
#include "net/client.h"
#include "ui/menu.h"
#include "ui/menu_layout.h"
#include "ui/menu_pages.h"

namespace {

setting_records &S = settings;

widget back_to_main = {"Back to Main Menu", {}};
widget connect_button = {"Connect", {}};
widget restart_button = {"Request Restart", {}};

// What Connect hands the client: a copy, so that editing the field while the client connects
// changes nothing under it.
char connect_target[128];

constexpr int HISTORY_LAST = SERVER_HISTORY - 1;
constexpr float SERVER_WIDTH = 32;
constexpr float TABLE_WIDTH = 38;
constexpr float TABLE_GAP = 1;
// The table's columns, in cells from its left edge.
const float COLUMNS[5] = {0.25f, 4, 8.5f, 12, 22};
constexpr float COLUMN_GAP = 0.5f;   // cells between a cut text and the next column
const char *const HEADS[5] = {"Slot", "Ping", "No.", "Bike", "Name"};

void connect_key() {
    if (net_client.socket >= 0) {
        if (net_client.state != NET_STATE_CONTACTING) {
            // The client says goodbye at its next update and gives up on a silent server.
            net_client.state = NET_STATE_DISCONNECTING;
            net_client.last_send_time = NET_SEND_NOW;
        } else {
            console_print("Disconnected\n");
            net_reset_connection();
        }
        return;
    }
    menu_remember_server(S.server_name.text);
    snprintf(connect_target, sizeof connect_target, "%s", S.server_name.text);
    connect_address = connect_target;
    menu_open(MENU_NONE);
}

void restart_key() {
    if (net_client.socket >= 0 && net_client.state == NET_STATE_RACING) net_request_restart();
    menu_open(MENU_NONE);
}

void show_history_entry(int cursor) {
    widget_text_set(&S.server_name, net_recent_servers[cursor]);
    S.server_name.caret = widget_text_length(&S.server_name);
}

// Page Up goes back through the recent servers, Page Down forward to the text typed.
void history_key(int code) {
    int &cursor = menu_server_selected;
    cursor = std::clamp(cursor, -1, HISTORY_LAST);
    if (code == menu_key_codes.page_up) {
        cursor = std::min(cursor + 1, HISTORY_LAST);
        if (cursor == 0 && strcmp(net_recent_servers[0], S.server_name.text) == 0) cursor = 1;
        if (net_recent_servers[cursor][0])
            show_history_entry(cursor);
        else
            cursor--;
    } else if (code == menu_key_codes.page_down) {
        if (cursor == 0) {
            cursor = -1;
        } else if (cursor > 0) {
            cursor--;
            show_history_entry(cursor);
        }
    }
}

// One band of the riders' table with its five texts, each cut where the next column begins.
void table_row(menu_layout *l, float x, float top, float shade, const char *const texts[5]) {
    menu_layout_at(l, x, top);
    widget_fill_rect(shade, shade, shade, 0.5f, 0, 1, TABLE_WIDTH, 0);
    for (int c = 0; c < 5; c++) {
        float end = c < 4 ? COLUMNS[c + 1] - COLUMN_GAP : TABLE_WIDTH - COLUMNS[0];
        glPushMatrix();
        glTranslatef(COLUMNS[c], 0, 0);
        font_draw_color(0.9f, 0.9f, 0.9f, 1, font_fit_text(texts[c], end - COLUMNS[c], 0).c_str());
        glPopMatrix();
    }
}

// The riders of the running race: every slot the server gave a rider, in slot order.
void draw_riders(menu_layout *l) {
    float x = (menu_layout_columns(l) - TABLE_WIDTH) / 2;
    float top = menu_layout_item_top(l, 3) + 1 + TABLE_GAP;
    table_row(l, x, top, 0.05f, HEADS);
    int row = 0;
    for (int slot = 0; slot < NET_NO_SLOT; slot++) {
        if (net_slot_role[slot] != 1 && net_slot_role[slot] != 5) continue;
        top += 1;
        if (top + 1 > l->rows) break;
        const net_rider_info_record &r = net_rider_info[slot];
        char number[8], ping[16], model[sizeof r.model], name[sizeof r.name], slot_text[16];
        snprintf(slot_text, sizeof slot_text, "%d", slot);
        snprintf(ping, sizeof ping, "%d", (int)(net_slot_ping[slot] * TICK_SECONDS * 1000));
        snprintf(number, sizeof number, "%.*s", (int)sizeof r.number, r.number);
        snprintf(model, sizeof model, "%.*s", (int)sizeof r.model - 1, r.model);
        snprintf(name, sizeof name, "%.*s", (int)sizeof r.name - 1, r.name);
        const char *const texts[5] = {slot_text, ping, number, model, name};
        table_row(l, x, top, row++ % 2 ? 0.3f : 0.1f, texts);
    }
}

}  // namespace

const widget_rect *const menu_multiplayer_items[] = {
    &back_to_main.rect, &connect_button.rect, &restart_button.rect, &S.server_name.rect, nullptr,
};

void menu_remember_server(const char *name) {
    if (!name || !name[0] || strcmp(name, net_recent_servers[0]) == 0) return;
    memmove(net_recent_servers[1], net_recent_servers[0],
            sizeof net_recent_servers - sizeof net_recent_servers[0]);
    snprintf(net_recent_servers[0], sizeof net_recent_servers[0], "%s", name);
    menu_server_selected = -1;
}

void menu_draw_multiplayer() {
    menu_layout l;
    menu_layout_begin(&l, "Multiplayer");
    menu_layout_button(&l, 0, &back_to_main);
    connect_button.label = net_client.socket >= 0 ? "Disconnect" : "Connect";
    menu_layout_button(&l, 1, &connect_button);
    menu_layout_button(&l, 2, &restart_button);
    l.row_width = SERVER_WIDTH;
    menu_layout_text_field(&l, 3, &S.server_name);
    if (net_client.socket >= 0 && net_client.state == NET_STATE_RACING) draw_riders(&l);
    menu_layout_end(&l);
}

void menu_keys_multiplayer(int code) {
    menu_navigate(menu_multiplayer_items, code);
    widget *const buttons[] = {&back_to_main};
    const int pages[] = {MENU_MAIN};
    if (menu_page_buttons(buttons, pages, 1, code)) return;
    switch (menu_selected) {
    case 1:
        if (widget_is_activate(&connect_button, code)) connect_key();
        break;
    case 2:
        if (widget_is_activate(&restart_button, code)) restart_key();
        break;
    case 3:
        history_key(code);
        widget_text_key(&S.server_name, code);
        break;
    default:
        break;
    }
}
