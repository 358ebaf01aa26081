// The menu pages that start races, as the tests drive them: a spy in place of the race reset,
// the menu keys bound, and a 1024 x 768 window the pages are drawn in before every key (their
// items' rectangles come from drawing, as in the game).
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/net_state.h"
#include "core/settings.h"
#include "core/vfs.h"
#include "race/demo.h"
#include "race/race.h"
#include "terrain/terrain.h"
#include "tests/ui/menu_test_keys.h"
#include "tests/ui/ui_screen.h"
#include "ui/menu.h"
#include "ui/menu_pages.h"
#include "ui/menu_start.h"

constexpr int KEY_UP = menu_test::UP, KEY_DOWN = menu_test::DOWN, KEY_LEFT = menu_test::LEFT,
              KEY_RIGHT = menu_test::RIGHT, KEY_ENTER = menu_test::ENTER, KEY_CLICK = menu_test::CLICK;

// One call of the race reset as the menus made it.
struct reset_call {
    bool has_lineup;
    std::vector<int> roles;   // 160 when has_lineup
    int play, record, race_time, laps, skill;
    int socket;               // the network socket at the call
    std::string demo;         // demo_chosen_file at the call ("" for none)
};

inline std::vector<reset_call> reset_calls;

inline int spy_reset(const int *roles, int play, int record, int race_time, int laps, int skill) {
    reset_call c{roles != nullptr, {}, play, record, race_time, laps, skill, net_client.socket,
                 demo_chosen_file ? demo_chosen_file : ""};
    if (roles) c.roles.assign(roles, roles + RIDER_SLOTS);
    reset_calls.push_back(c);
    return 1;
}

struct menu_fixture : ui_screen {
    menu_fixture() : ui_screen(1024, 768) {
        menu_race_reset = spy_reset;
        reset_calls.clear();
        menu_test::bind_menu_keys();
        menu_page_changed = 0;
        console_clear();
    }
    ~menu_fixture() { menu_race_reset = race_reset; }
    // A file of the home folder, the first search path.
    std::string home_file(const std::string &name) const { return home.file("xdg/ZR Simulator/" + name); }
    // The file index again, with what the test wrote.
    void reindex() {
        vfs_shutdown();
        vfs_build_index();
    }
    void open(int page, int item = 0) {
        menu_open(page);
        menu_selected = item;
    }
    // The current page drawn, then one pressed key.
    void key(int code) {
        menu_page_changed = 0;
        if (menu_page != MENU_NONE) {
            clear();
            menu_draw_page();
        }
        menu_handle_key(code);
    }
};

// The editor on a track with changes not saved, for the life of the record; saved() as after a
// Save.
struct unsaved_edits {
    terrain_field field{};
    terrain_field *old_terrain = terrain_current;
    int old_editor = game_settings.editor_mode;
    unsaved_edits() {
        field.modified_flags = TERRAIN_CHANGED_ANY | TERRAIN_CHANGED_UNSAVED;
        terrain_current = &field;
        game_settings.editor_mode = 1;
    }
    ~unsaved_edits() {
        terrain_current = old_terrain;
        game_settings.editor_mode = old_editor;
    }
    void saved() { field.modified_flags &= ~TERRAIN_CHANGED_UNSAVED; }
};

// The console's lines holding the text.
inline int console_count(const char *text) {
    int n = 0;
    for (int i = 0; i < CONSOLE_LINES; i++) n += strstr(console_log.lines[i], text) != nullptr;
    return n;
}
