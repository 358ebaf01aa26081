// The editor's test worlds: a stock track loaded with --editor in a window of a given size (the
// fonts, the menu keys, the projection and the view's size set, as the frame loop leaves them
// before editor_draw), and an editor on a small field in memory with no window at all.
#pragma once

#include <GL/gl.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/folders.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/vfs.h"
#include "editor/editor.h"
#include "editor/state.h"
#include "gfx/font.h"
#include "gfx/model.h"
#include "gfx/texture.h"
#include "present/scene.h"
#include "race/race.h"
#include "race/track.h"
#include "terrain/terrain.h"
#include "tests/support/gl_test_window.h"
#include "tests/support/test_support.h"
#include "tests/terrain/memory_field.h"
#include "ui/menu.h"

constexpr int EDITOR_TEST_CLICK = 0x2000;
constexpr int EDITOR_TEST_PAN = 0x2002;
constexpr int EDITOR_TEST_ENTER = 0x101C;
constexpr int EDITOR_TEST_LEFT = 0x104B;
constexpr int EDITOR_TEST_RIGHT = 0x104D;

// The menu keys as start-up binds them: the left button clicks, the right one pans.
inline void editor_test_keys() {
    menu_key_codes = {0x1048, 0x1050, EDITOR_TEST_LEFT, EDITOR_TEST_RIGHT, EDITOR_TEST_ENTER, 0x109C, 0x1001,
                      0x1045, EDITOR_TEST_CLICK, EDITOR_TEST_PAN, 0x1049, 0x1051, 0xDEAD};
}

// The pointer at a pixel.
inline void editor_test_point(int x, int y) {
    view_state.mouse_x = x;
    view_state.mouse_y = y;
}

// A stock track loaded as the game loads it with --editor (the editor's hooks set), in a
// window of the given size.
struct editor_track {
    temp_dir home;
    std::string saved;   // the track's folder in the home folder, where Save writes
    std::unique_ptr<gl_test_window> window;
    int loaded = 0, width, height;
    explicit editor_track(const char *track = "tracks/practice", int w = 1024, int h = 768, int editor = 1)
        : width(w), height(h) {
        test_isolate_home(home);
        saved = home.file("xdg/ZR Simulator/") + track + "/";
        setenv("ZR_HOME", (test_binary_dir() + "/game").c_str(), 1);
        if (!vfs_locate_game_data()) return;
        vfs_build_index();
        window.reset(new gl_test_window(w, h));
        if (!window->w) return;
        font_load_all();
        editor_test_keys();
        terrain_use_main_field();
        track_lists_create();
        scene_lists_create();
        track_lighting_reset();
        game_settings.editor_mode = editor;
        race_hooks.editor_start = editor_load_edinfo;
        race_hooks.editor_end = editor_free;
        track_name = util_intern(track);
        loaded = track_load();
        view_state.width = w;
        view_state.height = h;
        scene_set_projection((float)w, (float)h, 90);
        editor_test_point(w / 2, h / 2);
    }
    ~editor_track() {
        if (!window || !window->w) return;
        if (track_name) track_unload();
        scene_lists_free();
        track_lists_free();
        font_free_all();
        model_purge(1);
        tex_purge(1);
        vfs_shutdown();
    }
    bool ready() const { return loaded == 1; }
    // One frame of the editor as the frame loop draws it: projection first.
    void draw() {
        scene_set_projection((float)width, (float)height, 90);
        editor_draw();
    }
};

// The editor on a field in memory (n x n samples, spacing s) with no window: the field is the
// current terrain and the editor's, 1024 x 768 pixels of view.
struct editor_field {
    memory_field field;
    editor_field(int n, float spacing, const std::function<float(int x, int z)> &height)
        : field(n, spacing, height) {
        field->extent = (float)(n - 1) * spacing;
        terrain_current = field.get();
        view_state.width = 1024;
        view_state.height = 768;
        editor_test_keys();
        editor_load_edinfo(field.get());
    }
    ~editor_field() {
        editor_free();
        terrain_use_main_field();
    }
    terrain_field *operator->() { return field.get(); }
};

// A gradient with the given ends and profile (distance, height, type), made selected.
inline editor_gradient &editor_test_gradient(float x0, float z0, float x1, float z1,
                                             const std::vector<editor_point> &points = {},
                                             const std::vector<uint8_t> &types = {}) {
    editor_new_gradient();
    editor_gradient &g = *editor_selected_gradient();
    g.start_x = x0, g.start_z = z0, g.end_x = x1, g.end_z = z1;
    editor_flatten_gradient();
    if (!points.empty()) {
        g.points.count = g.types.count = 0;
        for (size_t i = 0; i < points.size(); i++) {
            plyx_array_append(&g.points, &points[i]);
            uint8_t t = i < types.size() ? types[i] : EDITOR_LINE;
            plyx_array_append(&g.types, &t);
        }
    }
    return g;
}

// The console's lines, oldest first.
inline std::string editor_console_text() {
    std::string all;
    for (int i = 0; i < CONSOLE_LINES; i++) all += console_log.lines[(console_log.head + i) % CONSOLE_LINES];
    return all;
}
