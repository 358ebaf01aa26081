// The table of every "@config" key: kind, record, label, range, options and defaults. Reading,
// writing and resetting the settings all go through it, so they cannot disagree about a key.
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bike/bike_models.h"
#include "core/console.h"
#include "core/globals.h"
#include "core/settings.h"
#include "game/settings_table.h"
#include "net/client.h"
#include "race/demo.h"

// Each option list is handed to table_builder::choice by reference, which takes its length from
// the array type, so adding an option here needs no count anywhere else.
static const char *NO_YES[] = {"No", "Yes"};
static const char *ROBOT_SKILLS[] = {"Novice", "Amateur", "Expert"};
// gate_default returns "Empty", "Human" or "Robot", so those three texts must stay spelled exactly
// as they are in this list.
static const char *GATE_ROLES[] = {"Empty", "Human", "Robot", "Robot (2 stroke)",
                                   "Robot (4 stroke)"};
static const char *VIDEO_MODES[] = {"Default Fullscreen", "Windowed"};
static const char *TEXTURE_DIMS[] = {"32x32",   "64x64",   "128x128",
                                     "256x256", "512x512", "1024x1024"};
static const char *COMPRESS_MODES[] = {"No", "Yes", "Always"};
static const char *RENDER_METHODS[] = {"Software", "Hardware/Copy", "Hardware/Direct",
                                       "Shaders/Copy", "Shaders/Direct"};
static const char *BRAKE_MODES[] = {"Normal", "Antilock"};
// The order of these options matters beyond this file: setup_collect_values turns the option index
// into a bike mode through its own table in the order No, Yes, Front Only.
static const char *STOP_WHEELIES[] = {"No", "Yes", "Front Only"};
static const char *PLAYBACK_MODES[] = {"Playback Only", "Race Against"};

// The roles of the starting gates before the player chooses: the player at gate 20 with
// robots around it.
static const char *gate_default(int gate) {
    // Gates are zero-based here while their labels add one, so index 19 is "Gate 20". The Human
    // test comes first because 19 also falls in 17..22; the robots end up on the gates labelled
    // 18, 19, 21, 22 and 23.
    if (gate == 19) return "Human";
    if (gate >= 17 && gate <= 22) return "Robot";
    return "Empty";
}

// setting_key keeps only pointers to its key and label, so the generated names live in static
// arrays that last as long as the table. "slot%02d" and "Gate %d" fit in 16 bytes, and
// "server_name_hist%02d" fits in 32.
static char gate_keys[GATE_COUNT][16];
static char gate_labels[GATE_COUNT][16];
static char history_keys[SERVER_HISTORY][32];

namespace {
// Builds the table in file order.
struct table_builder {
    // Entries are appended in call order, and that order is the order settings_table hands out.
    std::vector<setting_key> keys;

    // The returned reference points into the vector, and the next push_back may reallocate it.
    // Every caller must finish with the entry before it adds another key.
    setting_key &add(const char *key, setting_kind kind, const char *label, int flags) {
        // Value-initialization leaves every field the builder does not set at zero or null: no
        // options, no start-up value, a null target.
        setting_key k = {};
        k.key = key;
        k.kind = kind;
        k.label = label;
        k.flags = flags;
        keys.push_back(k);
        return keys.back();
    }
    // The bounds are doubles that default to the whole int range, so an integer key given no
    // bounds accepts any int. No label is stored for integer keys.
    void integer(const char *key, int *v, int def, int flags = 0, double lo = INT_MIN,
                 double hi = INT_MAX) {
        setting_key &k = add(key, SETTING_INT, nullptr, flags);
        k.target.integer = v;
        k.number = def;
        k.minimum = lo;
        k.maximum = hi;
    }
    // The entry is returned so that the graphics keys can pass it straight to startup_number.
    setting_key &slider(const char *key, slider_widget *s, const char *label, double lo, double hi,
                        double step, double def, int flags = 0) {
        setting_key &k = add(key, SETTING_SLIDER, label, flags);
        k.target.slider = s;
        k.minimum = lo;
        k.maximum = hi;
        k.step = step;
        k.number = def;
        return k;
    }
    // N is deduced from the array reference, so option_count always equals the length of the list
    // passed in; a bare pointer would not compile here.
    template <int N>
    setting_key &choice(const char *key, choice_widget *c, const char *label,
                        const char *(&options)[N], const char *def, int flags = 0) {
        setting_key &k = add(key, SETTING_CHOICE, label, flags);
        k.target.choice = c;
        k.options = options;
        k.option_count = N;
        // The default is stored as the option's text, not its index, which matches how choice
        // values are written.
        k.text = def;
        return k;
    }
    // Only SETTING_TEXT writes into a text field widget; any other kind stores the raw buffer, and
    // callers pass null for whichever pointer does not apply.
    void text(const char *key, setting_kind kind, char *buffer, text_field_widget *field,
              const char *label, int max_length, const char *def, int flags = 0) {
        setting_key &k = add(key, kind, label, flags);
        if (kind == SETTING_TEXT)
            k.target.field = field;
        else
            k.target.buffer = buffer;
        k.max_length = max_length;
        k.text = def;
    }
    // Bindings always get flags 0, so they are never part of the setup block and never read-only.
    void binding(const char *key, control_binding *b, const char *label, const char *def) {
        setting_key &k = add(key, SETTING_BINDING, label, 0);
        k.target.binding = b;
        k.text = def;
    }
};
}  // namespace

// Records a start-up value that differs from the key's default, e.g. ground_detail defaults to 50
// but starts at 70.
static void startup_number(setting_key &k, double v) {
    k.has_startup = 1;
    k.startup_number = v;
}

static void startup_text(setting_key &k, const char *text) {
    k.has_startup = 1;
    k.startup_text = text;
}

// Every key added here carries SETTING_SETUP, which setup_parse_key and setup_write test, so these
// keys are read from and written to setup files as well as "@config". The order here is the order
// a setup file is written in.
static void add_setup_keys(table_builder &t, setting_records &s) {
    constexpr int SETUP = SETTING_SETUP;
    // The default must be one of bike_model_names; setup_parse_key passes old names through
    // bike_model_alias before they reach this choice.
    t.choice("bike", &s.bike, "Bike", bike_model_names, "yz250f(2017)", SETUP);
    // The number keeps three characters, and its default "999" uses all three.
    t.text("name", SETTING_TEXT, nullptr, &s.rider_name, "Name", 63, "Joe Motocross", SETUP);
    t.text("number", SETTING_TEXT, nullptr, &s.rider_number, "Number", 3, "999", SETUP);
    t.text("rider_texture", SETTING_BUFFER, s.rider_texture, nullptr, nullptr, TEXTURE_NAME_MAX,
           "", SETUP);
    t.text("head_texture", SETTING_BUFFER, s.head_texture, nullptr, nullptr, TEXTURE_NAME_MAX, "",
           SETUP);
    t.text("bike_texture", SETTING_BUFFER, s.bike_texture, nullptr, nullptr, TEXTURE_NAME_MAX, "",
           SETUP);
    t.text("wheel_texture", SETTING_BUFFER, s.wheel_texture, nullptr, nullptr, TEXTURE_NAME_MAX,
           "", SETUP);
    // Reading "stability" in a setup file applies the stability preset to fifteen sliders.
    // Stability is written ahead of all of them, so their saved values, read later, override the
    // preset. Moving this key below them would let the preset undo a saved setup.
    t.slider("stability", &s.stability, "Stability", 0, 100, 1, 100, SETUP);
    t.slider("leveling", &s.leveling, "Leveling", 0, 100, 1, 20, SETUP);
    t.slider("roll_damping", &s.roll_damping, "Roll Damping", 0, 100, 1, 60, SETUP);
    t.slider("roll_limit_angle", &s.roll_limit_angle, "Roll Limit Angle", 0, 180, 1, 45, SETUP);
    t.slider("roll_limit_factor", &s.roll_limit_factor, "Roll Limit Factor", 0, 64, 1, 10, SETUP);
    t.slider("steering_damping", &s.steering_damping, "Steering Damping", 0, 100, 1, 45, SETUP);
    t.slider("steering_strength", &s.steering_strength, "Steering Strength", 0, 100, 1, 75,
             SETUP);
    t.slider("max_steering_force", &s.max_steering_force, "Max Steering Force", 0, 1000, 5, 400,
             SETUP);
    // A step of 0.125 over 0..1 gives nine positions.
    t.slider("direct_steering", &s.direct_steering, "Direct Steering", 0, 1, 0.125, 1, SETUP);
    t.slider("slow_damping_speed", &s.slow_damping_speed, "Slow Damping Speed", 0, 100, 1, 40,
             SETUP);
    t.slider("slow_damping_factor", &s.slow_damping_factor, "Slow Damping Factor", 1, 10, 0.25, 2,
             SETUP);
    t.slider("land_damping_falloff", &s.land_damping_falloff, "Landing Damping Falloff", 0, 0.5,
             0.0625, 0.25, SETUP);
    t.slider("land_damping_factor", &s.land_damping_factor, "Landing Damping Factor", 1, 3, 0.25,
             2, SETUP);
    t.slider("full_lock_speed", &s.full_lock_speed, "Full Lock Speed", 1, 100, 1, 10, SETUP);
    t.slider("restricted_lock_speed", &s.restricted_lock_speed, "Restricted Lock Speed", 1, 100, 1,
             50, SETUP);
    t.slider("restricted_lock", &s.restricted_lock, "Restricted Lock Angle", 0, 45, 0.125, 7.5,
             SETUP);
    // setup_collect_values sends 0 for arcade whenever the network client forbids it, whatever
    // this choice holds.
    t.choice("arcade", &s.arcade, "Arcade Physics", NO_YES, "Yes", SETUP);
    t.choice("front_brake", &s.front_brake, "Front Brake", BRAKE_MODES, "Antilock", SETUP);
    t.choice("rear_brake", &s.rear_brake, "Rear Brake", BRAKE_MODES, "Normal", SETUP);
    t.choice("stop_wheelies", &s.stop_wheelies, "Stop Wheelies", STOP_WHEELIES, "Yes", SETUP);
    t.choice("auto_shift", &s.auto_shift, "Automatic Shifting", NO_YES, "Yes", SETUP);
    t.choice("auto_dab", &s.auto_dab, "Dab When Stopped", NO_YES, "Yes", SETUP);
    t.choice("auto_align", &s.auto_align, "Realign After Fall", NO_YES, "Yes", SETUP);
    t.choice("sticky_dab", &s.sticky_dab, "Sticky Sit/Dab", NO_YES, "No", SETUP);
    t.choice("reverse_steering", &s.reverse_steering, "Reversed Steering", NO_YES, "Yes", SETUP);
    t.choice("lean_indicator", &s.lean_indicator, "Lean Indicator", NO_YES, "Yes", SETUP);
    t.slider("auto_clutch_rpms", &s.auto_clutch_rpms, "Auto Clutch RPMs", 0, 5000, 100, 5000,
             SETUP);
    t.slider("brake_torque", &s.brake_torque, "Braking Torque (Front)", 0, 500, 10, 500, SETUP);
    t.slider("rear_brake_torque", &s.rear_brake_torque, "Braking Torque (Rear)", 0, 500, 10, 250,
             SETUP);
    // The value stays in MPH here and is converted to feet per second only when it is handed to
    // the bike.
    t.slider("max_dab_speed", &s.max_dab_speed, "Max Dab Speed (MPH)", 5, 60, 1, 60, SETUP);
    // The sprockets are written too, so that a saved setup keeps its gearing.
    t.slider("front_sprocket_adjustment", &s.front_sprocket, "Countershaft Sprocket", -2, 2, 1, 0,
             SETUP);
    t.slider("rear_sprocket_adjustment", &s.rear_sprocket, "Rear Sprocket", -2, 2, 1, 0, SETUP);
    // These seventeen sliders share the range 0..100 and step 1, and differ only in key, record,
    // label and default.
    struct {
        const char *key;
        slider_widget *slider;
        const char *label;
        double def;
    } suspension[] = {
        {"fork_compression_adjustment", &s.fork_compression,
         "Fork High Speed Compression Damping", 50},
        {"fork_slow_compression_adjustment", &s.fork_slow_compression,
         "Fork Low Speed Compression Damping", 50},
        {"fork_rebound_adjustment", &s.fork_rebound, "Fork High Speed Rebound Damping", 50},
        {"fork_slow_rebound_adjustment", &s.fork_slow_rebound, "Fork Low Speed Rebound Damping",
         50},
        {"fork_spring_rate_adjustment", &s.fork_spring_rate, "Fork Spring Rate", 50},
        {"fork_preload_adjustment", &s.fork_preload, "Fork Preload", 50},
        {"fork_oil_level_adjustment", &s.fork_oil_level, "Fork Oil Level", 50},
        {"shock_compression_adjustment", &s.shock_compression,
         "Shock High Speed Compression Damping", 75},
        {"shock_slow_compression_adjustment", &s.shock_slow_compression,
         "Shock Low Speed Compression Damping", 50},
        {"shock_rebound_adjustment", &s.shock_rebound, "Shock High Speed Rebound Damping", 75},
        {"shock_slow_rebound_adjustment", &s.shock_slow_rebound, "Shock Low Speed Rebound Damping",
         50},
        {"shock_spring_rate_adjustment", &s.shock_spring_rate, "Shock Spring Rate", 50},
        {"shock_preload_adjustment", &s.shock_preload, "Shock Preload", 50},
        {"rider_yspring", &s.rider_yspring, "Rider Vertical Spring", 50},
        {"rider_ydamping", &s.rider_ydamping, "Rider Vertical Damping", 50},
        {"rider_zspring", &s.rider_zspring, "Rider Forward Spring", 50},
        {"rider_zdamping", &s.rider_zdamping, "Rider Forward Damping", 50},
    };
    // The loop adds them in array order, which is the order they are written; 50 is the centre
    // click, which setup.cpp maps to a high-speed factor of 1 and a low-speed offset of 0.
    for (auto &k : suspension) t.slider(k.key, k.slider, k.label, 0, 100, 1, k.def, SETUP);
    // The default sits at the slider's minimum.
    t.slider("rider_mass_distribution", &s.rider_mass_distribution, "Rider Mass Distribution",
             0.33, 0.5, 0.01, 0.33, SETUP);
}

// Graphics keys carry no setup flag. Thirteen of them get a start-up value by wrapping the entry
// that slider or choice returns, e.g. roost_density defaults to 250 but starts at 1000.
static void add_graphics_keys(table_builder &t, setting_records &s) {
    startup_number(t.slider("ground_detail", &s.ground_detail, "Ground Geometric Detail", 0, 100,
                            1, 50),
                   70);
    // Has no target and is read-only, so a "ground_texture_distance" line is recognised when read
    // but never written back.
    t.add("ground_texture_distance", SETTING_IGNORED, nullptr, SETTING_READ_ONLY);
    startup_number(t.slider("ground_texture_detail", &s.ground_texture_detail,
                            "Ground Texture Levels", 0, 10, 1, 9),
                   9);
    startup_text(t.choice("ground_texture_dim", &s.ground_texture_dim, "Ground Texture Resolution",
                          TEXTURE_DIMS, "128x128"),
                 "64x64");
    startup_text(t.choice("ground_mipmaps", &s.ground_mipmaps, "Enable Ground Mipmaps", NO_YES,
                          "Yes"),
                 "Yes");
    startup_text(t.choice("texture_compress", &s.texture_compress, "Compress Textures",
                          COMPRESS_MODES, "Yes"),
                 "No");
    // Read-only with no target; it is kept just before render_texture, the setting it decides when
    // read.
    t.add("use_fbo", SETTING_USE_FBO, "Use Framebuffer Objects", SETTING_READ_ONLY);
    startup_text(t.choice("render_texture", &s.render_texture, "Terrain Rendering Method",
                          RENDER_METHODS, "Hardware/Direct"),
                 "Software");
    startup_text(t.choice("use_shader", &s.use_shader, "Use Shader Programs", NO_YES, "Yes"),
                 "Yes");
    startup_number(t.slider("roost_density", &s.roost_density, "Roost Density", 0, 1000, 10, 250),
                   1000);
    // A default of 0 but a start-up of 8.
    startup_number(t.slider("reshade_delay", &s.reshade_delay, "Reshade Delay", 0, 20, 1, 0), 8);
    startup_text(t.choice("lens_flare", &s.lens_flare, "Enable Lens Flares", NO_YES, "Yes"),
                 "Yes");
    startup_text(t.choice("reflections", &s.reflections, "Enable Reflections", NO_YES, "Yes"),
                 "Yes");
    t.choice("hide_rider", &s.hide_rider, "Hide 1st Person Rider", NO_YES, "No");
    t.choice("rigid_camera", &s.rigid_camera, "Rigid 3rd person camera", NO_YES, "No");
    startup_number(t.slider("model_detail", &s.model_detail, "Model Geometric Detail", 0, 100, 1,
                            50),
                   50);
    startup_number(t.slider("model_texture_detail", &s.model_texture_detail,
                            "Model Texture Detail", 0, 10, 1, 9),
                   9);
    // Camera and sound keys have no start-up value, so they start at their defaults.
    t.slider("fov", &s.fov, "Field Of View", 10, 170, 1, 110);
    t.slider("first_person_height", &s.first_person_height, "1st Person Height", 0, 1, 0.03125, 0);
    t.slider("first_person_angle", &s.first_person_angle, "1st Person Angle", 0, 40, 1, 0);
    t.slider("first_person_gimbal", &s.first_person_gimbal, "1st Person Gimbal", 0, 100, 1, 0);
    t.slider("third_person_height", &s.third_person_height, "3rd Person Height", 0, 20, 1, 5);
    t.slider("third_person_distance", &s.third_person_distance, "3rd Person Distance", 5, 40, 1,
             10);
    t.slider("volume", &s.volume, "Volume", 0, 10, 1, 10);
    t.slider("comp_volume", &s.comp_volume, "Competitor Volume", 0, 10, 1, 8);
}

// All targets point into the global settings records, or into other globals for message_lines and
// the server history. The order of the calls below is the order of the table, and so the order
// "@config" is written in.
static std::vector<setting_key> build_table() {
    setting_records &s = settings;
    table_builder t;
    // SETTING_OUT_OF_RANGE_DEFAULT makes a width such as 20, below SETTING_WINDOW_SIZE_MIN (64),
    // become 640 instead of being clamped to 64.
    t.integer("xres", &s.xres, 640, SETTING_OUT_OF_RANGE_DEFAULT, SETTING_WINDOW_SIZE_MIN, SETTING_WINDOW_SIZE_MAX);
    t.integer("yres", &s.yres, 480, SETTING_OUT_OF_RANGE_DEFAULT, SETTING_WINDOW_SIZE_MIN, SETTING_WINDOW_SIZE_MAX);
    // These overlay switches take no bounds, so any int is accepted.
    t.integer("draw_fps", &s.draw_fps, 0);
    t.integer("draw_time", &s.draw_time, 0);
    t.integer("draw_ping", &s.draw_ping, 1);
    t.integer("draw_speed", &s.draw_speed, 0);
    t.integer("spy", &s.spy, 0);
    // SETTING_TRACK has no options or default, so it is added bare and its target is set on the
    // returned entry before any other key is added.
    t.add("track", SETTING_TRACK, "Track", 0).target.choice = &s.track;
    t.choice("record", &s.record_demo, "Record Demo", NO_YES, "No");
    t.choice("skill", &s.robot_skill, "Robot Skill", ROBOT_SKILLS, "Novice");
    t.slider("minutes", &s.minutes, "Minutes", 0, 60, 1, 0);
    t.slider("laps", &s.laps, "Laps", 0, 50, 1, 5);
    // Builds GATE_COUNT choices; for i = 5 the key is "slot05" and the label "Gate 6".
    for (int i = 0; i < GATE_COUNT; i++) {
        snprintf(gate_keys[i], sizeof gate_keys[i], "slot%02d", i);
        snprintf(gate_labels[i], sizeof gate_labels[i], "Gate %d", i + 1);
        t.choice(gate_keys[i], &s.gates[i], gate_labels[i], GATE_ROLES, gate_default(i));
    }
    t.slider("ghost_fade_distance", &s.ghost_fade_distance, "Ghost Fade Distance", 0, 40, 1, 10);
    t.choice("time_trial_abort", &s.time_trial_abort, "Backing Up Aborts Attempt", NO_YES, "Yes");
    add_setup_keys(t, s);
    // The display modes are listed at start-up (config_build_video_modes); until then the
    // choice offers the two that need none.
    t.choice("video_mode", &s.video_mode, "Video Mode", VIDEO_MODES, "Default Fullscreen");
    t.text("server_name", SETTING_TEXT, nullptr, &s.server_name, "Server", 127, "localhost");
    // Each history key writes straight into net_recent_servers[i]. SETTING_TOO_LONG_IGNORED drops
    // an overlong name rather than cutting it.
    for (int i = 0; i < SERVER_HISTORY; i++) {
        snprintf(history_keys[i], sizeof history_keys[i], "server_name_hist%02d", i);
        t.text(history_keys[i], SETTING_BUFFER, net_recent_servers[i], nullptr, nullptr, 127, "",
               SETTING_TOO_LONG_IGNORED);
    }
    add_graphics_keys(t, s);
    t.choice("playback_mode", &s.playback_mode, "Playback Mode", PLAYBACK_MODES, "Playback Only");
    t.integer("billboard_optimize_lookahead", &s.billboard_optimize_lookahead, 8, 0, 0,
              BILLBOARD_LOOKAHEAD_MAX);
    // message_lines is a global outside the settings records; it is bounded by the console's line
    // count.
    t.integer("message_lines", &message_lines, 5, 0, 0, CONSOLE_LINES);
    t.integer("demo_backups", &s.demo_backups, 0, 0, 0, DEMO_BACKUPS_MAX);
    // map_scale is the only SETTING_FLOAT key, so it is filled in by hand. The reference is used
    // up before the next add.
    setting_key &map = t.add("map_scale", SETTING_FLOAT, nullptr, 0);
    map.target.real = &s.map_scale;
    map.number = 1.0;
    map.minimum = 0.125;
    map.maximum = 8.0;
    // The index picks the control_binding in s.bindings, and the default is a key name.
    struct {
        const char *key;
        int index;
        const char *label, *def;
    } bindings[] = {
        {"throttle_key", BINDING_THROTTLE, "Throttle", "x"},
        {"front_brake_key", BINDING_FRONT_BRAKE, "Front Brake", "c"},
        {"rear_brake_key", BINDING_REAR_BRAKE, "Rear Brake", "v"},
        {"left_key", BINDING_LEFT, "Left", "left"},
        {"right_key", BINDING_RIGHT, "Right", "right"},
        {"clutch_key", BINDING_CLUTCH, "Clutch", "z"},
        {"upshift_key", BINDING_UPSHIFT, "Upshift", "up"},
        {"downshift_key", BINDING_DOWNSHIFT, "Downshift", "down"},
        {"dab_key", BINDING_DAB, "Sit/Dab", "right ctrl"},
        {"back_up_key", BINDING_BACK_UP, "Back up", "b"},
        {"lean_forward_key", BINDING_LEAN_FORWARD, "Lean Forward", "n"},
        {"lean_backward_key", BINDING_LEAN_BACKWARD, "Lean Backward", "m"},
        {"pause_key", BINDING_PAUSE, "Pause", "pause"},
        {"step_key", BINDING_STEP, "Step", "."},
        {"rewind_key", BINDING_REWIND, "Rewind", "\\"},
        {"skip_key", BINDING_SKIP, "Skip", "/"},
        {"prev_key", BINDING_PREV, "Previous Bike", "["},
        {"next_key", BINDING_NEXT, "Next Bike", "]"},
        {"console_key", BINDING_CONSOLE, "Chat", "t"},
        {"screenshot_key", BINDING_SCREENSHOT, "Screenshot", "s"},
    };
    // Bindings come last, so they are written at the end of "@config".
    for (auto &b : bindings) t.binding(b.key, &s.bindings[b.index], b.label, b.def);
    return t.keys;
}

// The function-local static builds the table once, on the first call; C++ makes that
// initialization happen only once even across threads. The returned pointer stays valid for the
// rest of the program.
setting_table settings_table() {
    static const std::vector<setting_key> table = build_table();
    return {table.data(), (int)table.size()};
}

// A linear strcmp scan, so the first entry wins if a key were listed twice. The key must not be
// null.
const setting_key *settings_find(const char *key) {
    setting_table t = settings_table();
    for (int i = 0; i < t.count; i++)
        if (strcmp(t.keys[i].key, key) == 0) return &t.keys[i];
    return nullptr;
}
