// The binding capture against SDL virtual joysticks: which of an axis and a key binds, the
// calibrated range, what escape leaves, what reaches "@config", what a rebind does to the rider's
// controls, and a capture still running at shutdown.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/folders.h"
#include "core/globals.h"
#include "core/settings.h"
#include "core/tick.h"
#include "core/vfs.h"
#include "game/config.h"
#include "game/controls.h"
#include "game/entry.h"
#include "game/frame_loop.h"
#include "game/settings_table.h"
#include "platform/plyx.h"
#include "race/race.h"
#include "tests/support/test_support.h"
#include "tests/support/virtual_stick.h"
#include "tests/ui/menu_test_keys.h"
#include "ui/menu.h"
#include "ui/menu_pages.h"

using namespace menu_test;

namespace {

// A window over virtual joysticks "Joystick 1", "Joystick 2" ... (2 axes, 2 buttons each),
// resting at the given values of axis 0, made the game's window, with the settings at their
// defaults and a home folder for "@config".
struct capture_fixture {
    temp_dir home;
    std::vector<SDL_Joystick *> sticks;
    window_context *w = nullptr;
    control_binding &throttle = settings.bindings[BINDING_THROTTLE];

    explicit capture_fixture(const std::vector<int> &rests) {
        test_isolate_home(home);
        setenv("ZR_HOME", (test_binary_dir() + "/game").c_str(), 1);
        vfs_shutdown();   // the search paths start over in this home
        EXPECT_EQ(vfs_locate_game_data(), 1);
        EXPECT_TRUE(test_joysticks_begin()) << SDL_GetError();
        for (size_t i = 0; i < rests.size(); i++) {
            sticks.push_back(test_attach_stick("Joystick " + std::to_string(i + 1), 2, 2));
            EXPECT_NE(sticks.back(), nullptr) << SDL_GetError();
            SDL_JoystickSetVirtualAxis(sticks.back(), 0, (Sint16)rests[i]);
        }
        w = plyx_window_open("capture", 320, 240, 0);
        EXPECT_NE(w, nullptr);
        game_window = w;
        settings_reset();
        bind_menu_keys();
        frame_clock = 100;
        plyx_pump_messages(w);
    }
    ~capture_fixture() {
        menu_watch_end();
        controls_close_all();
        game_window = nullptr;
        if (w) plyx_window_close(w);
        for (SDL_Joystick *j : sticks) SDL_JoystickClose(j);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    input_device *device(const char *name) {
        for (input_device *d = w ? w->devices : nullptr; d; d = d->next)
            if (std::string(d->name) == name) return d;
        return nullptr;
    }
    void axis(int stick, int value) {
        SDL_JoystickSetVirtualAxis(sticks[stick], 0, (Sint16)value);
    }
    // Ticks of 1/128 s of the frame loop's clock, each with the capture's watch.
    void ticks(int n) {
        for (int i = 0; i < n && watch_binding; i++) {
            frame_clock += TICK_SECONDS;
            plyx_pump_messages(w);
            menu_watch_axes();
        }
    }
    // A key pressed and released as the frame loop hands it over.
    void key(int code) {
        frame_take_event(code, 1);
        frame_take_event(code, 0);
    }
    std::string text() {
        char out[1100];
        menu_binding_text(&throttle, out, sizeof out);
        return out;
    }
    // The throttle's line of "@config" as the shutdown writes it, and the binding read back.
    std::string config_line() {
        EXPECT_EQ(config_write(), 1);
        std::string file = test_read_file(home.file("xdg/ZR Simulator/config"));
        size_t at = file.find("throttle_key=");
        return at == std::string::npos ? "" : file.substr(at, file.find('\n', at) - at);
    }
};

// One step of a capture's script (a virtual axis reads -32767..32767): after some ticks, an axis moves or a key is pressed.
struct capture_step {
    int after_ticks;
    int axis_value;   // used when code is 0
    int code;
};

}  // namespace

TEST(ui_controls_capture, AxisOrKeyAndTheRangeTheyBindWith) {
    struct {
        const char *what;
        int rest;
        std::vector<capture_step> steps;
        const char *key;           // null: an axis binds (or nothing, with text "<<PRESS A KEY>>")
        float minimum, maximum;
        const char *text, *line;
    } cases[] = {
        {"rest at 0, pushed to -1 and held", 0, {{2, -32768, 0}}, nullptr, -0.0625f, -0.9375f,
         "Joystick1 axis 0 (Negative)", "throttle_key=(-0.062498,-0.937471)Joystick1 axis 0"},
        {"a pedal from -1 to +1", -32768, {{2, 32767, 0}}, nullptr, -0.875f, 0.875f,
         "Joystick1 axis 0 (Positive)", "throttle_key=(-0.874973,0.874973)Joystick1 axis 0"},
        {"a key, then the axis within a quarter second", 0, {{1, 0, Q_KEY}, {16, 32767, 0}},
         nullptr, 0.0625f, 0.9375f, "Joystick1 axis 0 (Positive)",
         "throttle_key=(0.062498,0.937471)Joystick1 axis 0"},
        {"0.4 of the travel, then a key", 0, {{2, 13107, 0}, {60, 0, Q_KEY}}, "q", 0, 1, "q",
         "throttle_key=(k)q"},
        {"a typed character has no name", 0, {{2, 0, 'q'}}, nullptr, 0, 0, "<<PRESS A KEY>>",
         "throttle_key=(k)x"},
    };
    for (auto &c : cases) {
        capture_fixture f({c.rest});
        ASSERT_NE(f.device("Joystick1"), nullptr);
        menu_begin_axis_watch(&f.throttle);
        EXPECT_EQ(f.text(), "<<PRESS A KEY>>") << c.what;
        for (const capture_step &s : c.steps) {
            f.ticks(s.after_ticks);
            if (s.code)
                f.key(s.code);
            else
                f.axis(0, s.axis_value);
        }
        f.ticks(200);
        EXPECT_EQ(f.text(), c.text) << c.what;
        EXPECT_EQ(f.config_line(), c.line) << c.what;
        if (std::string(c.text) == "<<PRESS A KEY>>") {
            EXPECT_NE(watch_binding, nullptr) << c.what;
            continue;
        }
        EXPECT_EQ(watch_binding, nullptr) << c.what;
        // The one handle kept is the binding's own.
        EXPECT_EQ(f.device("Joystick1")->axis_users, c.key ? 0 : 1) << c.what;
        if (c.key) {
            EXPECT_STREQ(f.throttle.key_name, c.key) << c.what;
            EXPECT_EQ(f.throttle.key_code, Q_KEY) << c.what;
            EXPECT_EQ(f.throttle.axis, nullptr) << c.what;
        } else {
            EXPECT_EQ(f.throttle.key_name, nullptr) << c.what;
            EXPECT_NEAR(f.throttle.axis_min, c.minimum, 1e-4) << c.what;
            EXPECT_NEAR(f.throttle.axis_max, c.maximum, 1e-4) << c.what;
            EXPECT_NE(f.throttle.axis, nullptr) << c.what;
        }
        // What "@config" holds reads back as the same binding.
        control_binding captured = f.throttle;
        settings_reset();
        config_read();
        EXPECT_EQ(std::string(f.throttle.key_name ? f.throttle.key_name : "-"),
                  std::string(captured.key_name ? captured.key_name : "-"))
            << c.what;
        EXPECT_EQ(std::string(f.throttle.axis_name ? f.throttle.axis_name : "-"),
                  std::string(captured.axis_name ? captured.axis_name : "-"))
            << c.what;
        EXPECT_NEAR(f.throttle.axis_min, captured.axis_min, 1e-6) << c.what;
        EXPECT_NEAR(f.throttle.axis_max, captured.axis_max, 1e-6) << c.what;
        plyx_input_close_axis(captured.axis);
    }
}

// Without a joystick only a key binds, a quarter second after it was pressed; the binding takes
// its code at once.
TEST(ui_controls_capture, WithoutAJoystickTheNextKeyBinds) {
    capture_fixture f({});
    menu_begin_axis_watch(&f.throttle);
    EXPECT_EQ(f.text(), "<<PRESS A KEY>>");
    f.key(Q_KEY);
    f.key(X_KEY);   // later presses are ignored
    f.ticks(31);
    EXPECT_EQ(f.text(), "<<PRESS A KEY>>");
    f.ticks(3);
    EXPECT_EQ(watch_binding, nullptr);
    EXPECT_EQ(f.text(), "q");
    EXPECT_EQ(f.throttle.key_code, Q_KEY);
}

// Escape leaves the old binding and every device's axes as they were before the capture.
TEST(ui_controls_capture, EscapeKeepsTheOldBinding) {
    capture_fixture f({0, 0});
    config_parse_binding(&f.throttle, "(0.1,0.9)Joystick2 axis 1");
    controls_bind_all(f.w);
    axis_handle *old = f.throttle.axis;
    ASSERT_NE(old, nullptr);
    input_device *one = f.device("Joystick1"), *two = f.device("Joystick2");
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->axis_users, 0);
    EXPECT_EQ(two->axis_users, 1);
    menu_begin_axis_watch(&f.throttle);
    EXPECT_EQ(one->axis_users, 2);
    EXPECT_EQ(two->axis_users, 3);
    f.axis(0, -32768);
    f.ticks(8);
    f.key(ESC);
    EXPECT_EQ(watch_binding, nullptr);
    f.ticks(100);
    EXPECT_EQ(one->axis_users, 0);
    EXPECT_EQ(two->axis_users, 1);
    EXPECT_EQ(f.throttle.axis, old);
    EXPECT_STREQ(f.throttle.axis_name, "Joystick2 axis 1");
    EXPECT_FLOAT_EQ(f.throttle.axis_min, 0.1f);
    EXPECT_FLOAT_EQ(f.throttle.axis_max, 0.9f);
    EXPECT_EQ(f.text(), "Joystick2 axis 1 (Positive)");
}

// A capture still running when the game ends: the shutdown's input step closes its axes with
// the others.
TEST(ui_controls_capture, ShutdownEndsARunningCapture) {
    capture_fixture f({0});
    menu_begin_axis_watch(&f.throttle);
    input_device *one = f.device("Joystick1");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->axis_users, 2);
    shutdown_close_input();
    EXPECT_EQ(watch_binding, nullptr);
    EXPECT_EQ(one->axis_users, 0);
}

// A rebind lets go of what the old binding held: the free camera's throttle an axis left at 0.8
// does not stay open until the new key is pressed and released.
TEST(ui_controls_capture, RebindReleasesTheControls) {
    start_on_the_main_menu();
    viewed_slot = 0;
    rider_status[0] = 1;   // a demo's rider is viewed: the controls drive the camera
    rider_control_row *row = nullptr;
    for (rider_control_row *r = rider_control_rows; r->binding; r++)
        if (r->binding == &settings.bindings[BINDING_THROTTLE]) row = r;
    ASSERT_NE(row, nullptr);
    menu_open(MENU_CONTROLS);
    ASSERT_EQ(pass(key(DOWN)), 1);
    ASSERT_EQ(pass(key(ENTER)), 1);
    ASSERT_EQ(watch_binding, &settings.bindings[BINDING_THROTTLE]);
    row->value = 0.8f;
    ASSERT_EQ(pass({{Q_KEY, 1}, {'q', 1}, {Q_KEY, 0}}), 1);
    for (int i = 0; i < 30 && watch_binding; i++) ASSERT_EQ(pass({}), 1);
    EXPECT_EQ(watch_binding, nullptr);
    EXPECT_EQ(settings.bindings[BINDING_THROTTLE].key_code, Q_KEY);
    EXPECT_EQ(row->value, 0.0f);
    rider_status[0] = 0;
}
