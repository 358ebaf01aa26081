// The graphics and sound pages: the four presets and the box naming them, the display mode
// switch, the live roost density, and what the driver makes available beside the rows of
// Advanced Graphics Setup.
#include <gtest/gtest.h>

#include <string>

#include "core/globals.h"
#include "core/settings.h"
#include "game/config.h"
#include "game/entry.h"
#include "game/frame_loop.h"
#include "game/settings_table.h"
#include "gfx/shader.h"
#include "platform/plyx.h"
#include "tests/ui/menu_test_keys.h"
#include "tests/ui/ui_screen.h"
#include "ui/menu.h"
#include "ui/menu_pages.h"

using namespace menu_test;

namespace {

setting_records &S = settings;

void on_page(int page, int item) {
    settings_reset();
    settings_apply_graphics_preset(0);   // as start-up does before reading "@config"
    startup_install_hooks();
    bind_menu_keys();
    menu_page_changed = 0;
    menu_open(page);
    menu_selected = item;
}

// The thirteen settings as one text: sliders as numbers, choices as their options.
std::string details() {
    char text[512];
    snprintf(text, sizeof text, "%g %g %s %s %s %s %s %g %g %g %g %s %s", S.ground_detail.value,
             S.ground_texture_detail.value, choice_text(&S.ground_texture_dim),
             choice_text(&S.ground_mipmaps), choice_text(&S.texture_compress),
             choice_text(&S.render_texture), choice_text(&S.use_shader), S.model_detail.value,
             S.model_texture_detail.value, S.roost_density.value, S.reshade_delay.value,
             choice_text(&S.lens_flare), choice_text(&S.reflections));
    return text;
}

}  // namespace

// Each preset button writes its column and the box names it; one value changed is "Custom".
TEST(ui_graphics_pages, PresetsAndTheBoxNamingThem) {
    struct {
        const char *name, *values;
    } columns[] = {
        {"Compatibility", "70 9 64x64 Yes No Software Yes 50 9 1000 8 Yes Yes"},
        {"High FPS", "50 7 64x64 Yes Yes Hardware/Direct No 25 7 0 10 No No"},
        {"Normal", "70 9 128x128 Yes Yes Shaders/Direct Yes 50 9 1000 8 Yes Yes"},
        {"High Detail", "90 10 256x256 Yes No Shaders/Direct Yes 75 10 1000 0 Yes Yes"},
    };
    on_page(MENU_GRAPHICS_SOUND, 2);
    for (int order : {1, 3, 0, 2}) {
        menu_selected = 2 + order;
        keys({ENTER});
        EXPECT_EQ(menu_page, MENU_GRAPHICS_SOUND);
        EXPECT_EQ(details(), columns[order].values) << columns[order].name;
        EXPECT_STREQ(menu_graphics_current_name(), columns[order].name);
    }
    menu_open(MENU_ADVANCED_GRAPHICS);
    menu_selected = 12;
    keys({RIGHT});   // lens flares off
    EXPECT_STREQ(menu_graphics_current_name(), "Custom");
    keys({RIGHT});
    EXPECT_STREQ(menu_graphics_current_name(), "Normal");
    // The defaults of a configuration without these keys are no preset.
    settings_reset();
    EXPECT_STREQ(menu_graphics_current_name(), "Custom");
}

// "Switch To Selected Mode Now" asks the platform for the mode chosen, and the window's size
// becomes the configured one only while windowed.
TEST(ui_graphics_pages, SwitchToTheSelectedMode) {
    window_context w = {};
    game_window = &w;
    const display_mode modes[] = {{1024, 768, 24}, {800, 600, 24}, {0, 0, 0}};
    struct {
        int index;
        int width, height, flags, windowed;
    } cases[] = {
        {1, 640, 480, 0, 1},
        {2, 1024, 768, OPEN_FULLSCREEN, 0},
        {3, 800, 600, OPEN_FULLSCREEN, 0},
        {0, 0, 0, OPEN_FULLSCREEN, 0},
        {1, 640, 480, 0, 1},
    };
    for (auto &c : cases) {
        on_page(MENU_GRAPHICS_SOUND, 7);
        config_build_video_modes(modes);
        S.xres = 640;
        S.yres = 480;
        S.video_mode.current = c.index;
        w.request_pending = 0;
        frame_loop.windowed = !c.windowed;
        keys({ENTER});
        EXPECT_EQ(w.request_pending, 1) << c.index;
        EXPECT_EQ(w.request_width, c.width) << c.index;
        EXPECT_EQ(w.request_height, c.height) << c.index;
        EXPECT_EQ(w.request_flags, c.flags) << c.index;
        EXPECT_EQ(frame_loop.windowed, c.windowed) << c.index;
        EXPECT_EQ(menu_page, MENU_GRAPHICS_SOUND);
    }
    // The choice steps through the modes; nothing switches until asked.
    on_page(MENU_GRAPHICS_SOUND, 6);
    config_build_video_modes(modes);
    w.request_pending = 0;
    keys({RIGHT, RIGHT});
    EXPECT_STREQ(choice_text(&S.video_mode), "1024x768");
    EXPECT_EQ(w.request_pending, 0);
    game_window = nullptr;
}

// A "Roost Density" key sets the live roost frequency, truncated; a preset leaves it.
TEST(ui_graphics_pages, RoostDensityActsAtOnce) {
    on_page(MENU_ADVANCED_GRAPHICS, 10);
    game_settings.roost_frequency = 123;
    S.roost_density.value = 505.5;
    keys({LEFT});
    EXPECT_EQ(S.roost_density.value, 495.5);
    EXPECT_EQ(game_settings.roost_frequency, 495);
    menu_open(MENU_GRAPHICS_SOUND);
    menu_selected = 3;
    keys({ENTER});   // High FPS: no roost
    EXPECT_EQ(S.roost_density.value, 0);
    EXPECT_EQ(game_settings.roost_frequency, 495);
}

// The terrain's direct methods need framebuffer objects; the programs need the fragment-shader
// extension and four texture units.
TEST(ui_graphics_pages, WhatTheDriverMakesAvailable) {
    gl_capabilities saved = gl_info;
    struct {
        int fbo, method, available;
    } methods[] = {
        {0, 0, 1}, {0, 1, 1}, {0, 2, 0}, {0, 3, 1}, {0, 4, 0},
        {1, 0, 1}, {1, 1, 1}, {1, 2, 1}, {1, 3, 1}, {1, 4, 1},
    };
    for (auto &m : methods) {
        gl_info.ext_framebuffer_object = m.fbo;
        EXPECT_EQ(menu_render_method_available(m.method), m.available) << m.fbo << " " << m.method;
    }
    struct {
        int fragment, units, possible;
    } programs[] = {{1, 4, 1}, {1, 8, 1}, {1, 3, 0}, {0, 8, 0}, {0, 1, 0}};
    for (auto &p : programs) {
        gl_info.arb_fragment_shader = p.fragment;
        gl_info.texture_units = p.units;
        EXPECT_EQ(gl_shader_programs_possible(), p.possible) << p.fragment << " " << p.units;
    }
    gl_info = saved;
}

// Drawn: "Not Available" in red beside the terrain method and the programs, only when the driver
// lacks what they need.
TEST(ui_graphics_pages, NotAvailableIsRed) {
    ui_screen screen(1024, 768);
    ASSERT_TRUE(screen.ready());
    gl_capabilities saved = gl_info;
    auto red = [](const unsigned char *c) { return c[0] > 180 && c[1] < 60 && c[2] < 60; };
    struct {
        int fbo, fragment, method_red, shader_red;
    } cases[] = {{0, 0, 1, 1}, {1, 1, 0, 0}, {0, 1, 1, 0}, {1, 0, 0, 1}};
    for (auto &c : cases) {
        screen.clear();
        on_page(MENU_ADVANCED_GRAPHICS, 0);
        widget_choice_select(&S.render_texture, "Shaders/Direct");
        gl_info.ext_framebuffer_object = c.fbo;
        gl_info.arb_fragment_shader = c.fragment;
        gl_info.texture_units = 4;
        menu_draw_page();
        picture p = read_picture(1024, 768);
        // Items 6 and 7 at y 258..282 and 291..315; the boxes right of the 28-cell rows.
        double method = p.share(850.0 / 1024, 260.0 / 768, 1020.0 / 1024, 280.0 / 768, red);
        double shader = p.share(850.0 / 1024, 293.0 / 768, 1020.0 / 1024, 313.0 / 768, red);
        EXPECT_EQ(method > 0.03, c.method_red == 1) << c.fbo << " " << method;
        EXPECT_EQ(shader > 0.03, c.shader_red == 1) << c.fragment << " " << shader;
    }
    gl_info = saved;
}
