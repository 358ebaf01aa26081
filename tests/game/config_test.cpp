// "@config": every key written and read back, the first-run file, hostile files, a failed
// write, the Video Mode options, the stock-shape fingerprint and the C locale.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/digest.h"
#include "core/globals.h"
#include "core/settings.h"
#include "core/vfs.h"
#include "game/config.h"
#include "game/settings_table.h"
#include "game/setup.h"
#include "net/client.h"
#include "platform/plyx.h"
#include "tests/support/test_support.h"

static std::string home_file(const temp_dir &t, const std::string &name) {
    return t.file("xdg/ZR Simulator/" + name);
}

// A fresh home and game folder; the file index and search paths start over.
static void config_fixture(const temp_dir &t) {
    test_isolate_home(t);
    test_make_dirs(home_file(t, ""));
    vfs_shutdown();
}

static std::string number(double v) {
    char text[64];
    snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// Every setting the table reaches, exactly (numbers to the last bit).
static std::string config_dump() {
    std::string out;
    setting_table t = settings_table();
    for (int i = 0; i < t.count; i++) {
        const setting_key &k = t.keys[i];
        out += std::string(k.key) + ":";
        switch (k.kind) {
        case SETTING_INT: out += std::to_string(*k.target.integer); break;
        case SETTING_FLOAT: out += number(*k.target.real); break;
        case SETTING_SLIDER: out += number(k.target.slider->value); break;
        case SETTING_CHOICE: out += std::to_string(k.target.choice->current); break;
        case SETTING_TEXT: out += k.target.field->text; break;
        case SETTING_BUFFER: out += k.target.buffer; break;
        case SETTING_BINDING: {
            const control_binding *b = k.target.binding;
            out += std::string(b->key_name ? b->key_name : "-") + "|" +
                   (b->axis_name ? b->axis_name : "-") + "|" + number(b->axis_min) + "|" +
                   number(b->axis_max);
            break;
        }
        case SETTING_TRACK: out += choice_text(k.target.choice); break;
        case SETTING_USE_FBO:
        case SETTING_IGNORED: break;
        }
        out += "\n";
    }
    return out;
}

// A text of n characters with blanks, parentheses and '='.
static std::string odd_text(int n, char first) {
    std::string pattern = std::string(1, first) + "b (c)=d ";
    std::string out;
    while ((int)out.size() < n) out += pattern;
    return out.substr(0, (size_t)n);
}

// Moves every key away from its default, each in a way its kind allows.
static void config_set_all_away(const setting_key &k, int i) {
    switch (k.kind) {
    case SETTING_INT:
        *k.target.integer = (int)std::min(k.number + 7 + i, k.maximum);
        break;
    case SETTING_FLOAT:
        *k.target.real = 2.5f;
        break;
    case SETTING_SLIDER: {
        slider_widget *s = k.target.slider;
        for (double fraction : {0.75, 0.5}) {
            char text[64];
            snprintf(text, sizeof text, "%f", s->minimum + (s->maximum - s->minimum) * fraction);
            s->value = strtod(text, nullptr);
            if (s->value != k.number) break;
        }
        break;
    }
    case SETTING_CHOICE: {
        choice_widget *c = k.target.choice;
        c->current = c->current == c->option_count - 1 ? 0 : c->option_count - 1;
        break;
    }
    case SETTING_TEXT:
        snprintf(k.target.field->text, (size_t)k.max_length + 1, "%s",
                 odd_text(k.max_length, (char)('A' + i % 26)).c_str());
        break;
    case SETTING_BUFFER: {
        // A recent server of 127 characters would be dropped: 126 is the longest kept.
        int n = k.flags & SETTING_TOO_LONG_IGNORED ? k.max_length - 1 : k.max_length;
        snprintf(k.target.buffer, (size_t)n + 1, "%s", odd_text(n, (char)('a' + i % 26)).c_str());
        break;
    }
    case SETTING_BINDING:
        // Both written forms, an inverted axis and an empty range among them.
        if (i % 3 == 0)
            config_parse_binding(k.target.binding, "(0.25,-0.75)joystick 1 axis 2");
        else if (i % 3 == 1)
            config_parse_binding(k.target.binding, "(k)keypad 5");
        else
            config_parse_binding(k.target.binding, "(0.5,0.5)mouse-x");
        break;
    case SETTING_TRACK:
        k.target.choice->current = 1;
        break;
    case SETTING_USE_FBO:
    case SETTING_IGNORED:
        break;
    }
}

static const char *TRACKS[] = {"tracks/x", "tracks/a b (c)", "tracks/z"};
static const display_mode MODES[] = {
    {1920, 1080, 32}, {1280, 1024, 32}, {800, 600, 16}, {1024, 768, 32}, {0, 0, 0}};

// What start-up lists before reading "@config": the display modes and the catalogue.
static void config_lists() {
    config_build_video_modes(MODES);
    settings.track.options = TRACKS;
    settings.track.option_count = 3;
}

TEST(game_config, EveryKeyReadsBackAsWritten) {
    temp_dir t;
    config_fixture(t);
    config_lists();
    setting_table table = settings_table();
    for (int i = 0; i < table.count; i++) config_set_all_away(table.keys[i], i);
    std::string before = config_dump();
    ASSERT_EQ(config_write(), 1);
    EXPECT_EQ(test_temporaries(t.path), std::vector<std::string>{});
    std::string written = test_read_file(home_file(t, "config"));
    ASSERT_EQ(strlen(settings.rider_texture), (size_t)TEXTURE_NAME_MAX);
    EXPECT_NE(written.find(std::string("\nrider_texture=") + settings.rider_texture + "\n"),
              std::string::npos);
    EXPECT_NE(written.find("throttle_key=(0.250000,-0.750000)joystick 1 axis 2\n"),
              std::string::npos);
    EXPECT_NE(written.find("slot00=Robot (4 stroke)\n"), std::string::npos);
    EXPECT_NE(written.find("track=tracks/a b (c)\n"), std::string::npos);
    EXPECT_NE(written.find("video_mode=1024x768\n"), std::string::npos);

    settings_reset();
    config_lists();
    EXPECT_NE(config_dump(), before);
    console_clear();
    config_read();
    config_select_start_track();
    EXPECT_EQ(config_dump(), before);
    // Every value the game writes reads back as it stands: nothing to warn of.
    for (int i = 0; i < console_log.head; i++)
        EXPECT_EQ(strstr(console_log.lines[i], "config line"), nullptr) << console_log.lines[i];
    ASSERT_EQ(config_write(), 1);
    EXPECT_EQ(test_read_file(home_file(t, "config")), written);
}

TEST(game_config, FirstRunFileIsTheGoldenOne) {
    temp_dir t;
    config_fixture(t);
    // Start-up before "@config": the display modes (none here), the catalogue, the default
    // bike with its stability preset and the graphics settings' start-up values.
    config_build_video_modes(nullptr);
    static const char *tracks[] = {"tracks/hillside"};   // the catalogue's first
    settings.track.options = tracks;
    settings.track.option_count = 1;
    setup_select_bike("yz250f(2017)");
    setup_apply_stability_preset((int)settings.stability.value);
    settings_apply_graphics_preset(0);
    config_read();   // there is none yet
    ASSERT_EQ(config_write(), 1);
    std::string written = test_read_file(home_file(t, "config"));
    EXPECT_EQ(written, test_read_file(test_source_dir() + "/tests/game/data/first_run_config"));
    for (const char *line : {"minutes=0.000000\n", "throttle_key=(k)x\n", "slot19=Human\n",
                             "slot17=Robot\n", "slot23=Empty\n", "server_name=localhost\n",
                             "render_texture=Software\n", "video_mode=Default Fullscreen\n"})
        EXPECT_NE(written.find(line), std::string::npos) << line;
    EXPECT_EQ(written.find("use_fbo"), std::string::npos);
    EXPECT_EQ(written.find("ground_texture_distance"), std::string::npos);
}

// Every number the table reaches is finite.
static void expect_all_finite(const std::string &label) {
    setting_table t = settings_table();
    for (int i = 0; i < t.count; i++) {
        const setting_key &k = t.keys[i];
        if (k.kind == SETTING_SLIDER) {
            EXPECT_TRUE(std::isfinite(k.target.slider->value)) << label << " " << k.key;
        }
        if (k.kind == SETTING_FLOAT) {
            EXPECT_TRUE(std::isfinite(*k.target.real)) << label << " " << k.key;
        }
        if (k.kind == SETTING_BINDING) {
            EXPECT_TRUE(std::isfinite(k.target.binding->axis_min) &&
                        std::isfinite(k.target.binding->axis_max))
                << label << " " << k.key;
        }
    }
}

static bool console_holds(const char *text) {
    for (const auto &line : console_log.lines)
        if (strstr(line, text)) return true;
    return false;
}

TEST(game_config, HostileFilesLeaveSaneSettings) {
    temp_dir t;
    config_fixture(t);
    const control_binding &throttle = settings.bindings[BINDING_THROTTLE];
    std::string long_line = "name=" + std::string(4989, 'a') + "xres=1\n";
    struct {
        std::string file;
        std::function<bool()> check;
        const char *warning;
    } cases[] = {
        {"fov=500\n", [] { return settings.fov.value == 170; }, nullptr},
        {"fov=5\n", [] { return settings.fov.value == 10; }, nullptr},
        {"map_scale=0.01\n", [] { return settings.map_scale == 0.125f; }, nullptr},
        {"map_scale=100\n", [] { return settings.map_scale == 8.0f; }, nullptr},
        {"throttle_key=(0.1,0.9)joystick 1 axis 0\n",
         [&] {
             return throttle.key_name == nullptr &&
                    strcmp(throttle.axis_name, "joystick 1 axis 0") == 0 &&
                    throttle.axis_min == 0.1f && throttle.axis_max == 0.9f;
         },
         nullptr},
        {"throttle_key=(k)x\n",
         [&] { return strcmp(throttle.key_name, "x") == 0 && !throttle.axis_name; }, nullptr},
        {"throttle_key=  q\n",
         [&] { return strcmp(throttle.key_name, "q") == 0 && !throttle.axis_name; }, nullptr},
        {"throttle_key=(abc)x\n", [&] { return strcmp(throttle.key_name, "(abc)x") == 0; },
         nullptr},
        {"throttle_key=(0.9,0.1)inverted\n",
         [&] { return throttle.axis_min == 0.9f && throttle.axis_max == 0.1f; }, nullptr},
        {"throttle_key=(0.5,0.5)AXIS\n",
         [&] {
             return strcmp(throttle.axis_name, "AXIS") == 0 && throttle.axis_min == 0.5f &&
                    throttle.axis_max == 0.5f;
         },
         "Warning: empty axis range for Throttle"},
        {"throttle_key=(nan,1)axis\nfront_brake_key=(0,1e999)axis\n",
         [&] {
             return strcmp(throttle.key_name, "x") == 0 &&
                    strcmp(settings.bindings[BINDING_FRONT_BRAKE].key_name, "c") == 0;
         },
         nullptr},
        {"use_fbo=No\n",
         [] { return strcmp(choice_text(&settings.render_texture), "Hardware/Copy") == 0; },
         nullptr},
        {"use_fbo=No\nrender_texture=Shaders/Copy\n",
         [] { return strcmp(choice_text(&settings.render_texture), "Shaders/Copy") == 0; },
         nullptr},
        {"render_texture=Software\nuse_fbo=Yes\n",
         [] { return strcmp(choice_text(&settings.render_texture), "Hardware/Direct") == 0; },
         nullptr},
        {"bike=yz250f\n", [] { return strcmp(choice_text(&settings.bike), "yz250f(2008)") == 0; },
         nullptr},
        {"bike=no such bike\nskill=Expert (hard)\n",
         [] {
             return strcmp(choice_text(&settings.bike), "yz250f(2017)") == 0 &&
                    settings.robot_skill.current == 0;
         },
         nullptr},
        {"server_name_hist03=" + std::string(127, 'h') + "\nserver_name_hist04=" +
             std::string(126, 'k') + "\n",
         [] {
             return net_recent_servers[3][0] == 0 &&
                    std::string(net_recent_servers[4]) == std::string(126, 'k');
         },
         nullptr},
        {"name=" + std::string(100, 'n') + "\n",
         [] { return std::string(settings.rider_name.text) == std::string(63, 'n'); }, nullptr},
        {"fov=nan\nlaps=inf\nminutes=0e5000\nmap_scale=nan\nxres=nan\n",
         [] {
             return settings.fov.value == 110 && settings.laps.value == 5 &&
                    settings.minutes.value == 0 && settings.map_scale == 1.0f &&
                    settings.xres == 640;
         },
         nullptr},
        {"fov=1e999\nvolume=-1e999\nroll_damping=0x1p5\n",
         [] {
             return settings.fov.value == 110 && settings.volume.value == 10 &&
                    settings.roll_damping.value == 60;
         },
         nullptr},
        {"fov=0e5000\n", [] { return settings.fov.value == 10; }, nullptr},
        {long_line + "yres=600\n", [] { return settings.xres == 640 && settings.yres == 600; },
         nullptr},
        {"message_lines=99999\n", [] { return message_lines == 1000; }, nullptr},
        {"message_lines=-4\n", [] { return message_lines == 0; }, nullptr},
        // The billboard sort's window stays small enough for its index arithmetic.
        {"billboard_optimize_lookahead=2147483647\n",
         [] { return settings.billboard_optimize_lookahead == BILLBOARD_LOOKAHEAD_MAX; }, nullptr},
        {"billboard_optimize_lookahead=-3\n", [] { return settings.billboard_optimize_lookahead == 0; }, nullptr},
        {"xres=-5\nyres=-1\n", [] { return settings.xres == 640 && settings.yres == 480; },
         nullptr},
        // Past an int: out of range as much as past the key's own bounds.
        {"xres=99999999999\nspy=12abc\n",
         [] { return settings.xres == 640 && settings.spy == 0; },
         "Warning: config line 1: xres=99999999999: outside 64 to 32767: 640 used"},
        {"fov=90\r\nlaps=7\r\nname=Bob\r\r\n",
         [] {
             return settings.fov.value == 90 && settings.laps.value == 7 &&
                    strcmp(settings.rider_name.text, "Bob") == 0;
         },
         nullptr},
        {"=5\nnoequals\nunknown_key=3\nfov\n=\n", [] { return settings.fov.value == 110; },
         nullptr},
        // Many editors save without a last line end: the last line is read all the same.
        {"laps=9", [] { return settings.laps.value == 9; }, nullptr},
        {"laps=9\nxres=600", [] { return settings.laps.value == 9 && settings.xres == 600; }, nullptr},
        {"laps=9\r\nxres=600\r", [] { return settings.laps.value == 9 && settings.xres == 600; }, nullptr},
        {"throttle_key=(k)(", [&] { return strcmp(throttle.key_name, "(") == 0 && !throttle.axis_name; }, nullptr},
    };
    for (auto &c : cases) {
        ASSERT_TRUE(test_write_file(home_file(t, "config"), c.file));
        settings_reset();
        console_clear();
        config_read();
        EXPECT_TRUE(c.check()) << c.file.substr(0, 200);
        if (c.warning) {
            EXPECT_TRUE(console_holds(c.warning)) << c.warning;
        }
        expect_all_finite(c.file.substr(0, 40));
    }

    // Random bytes with zeros among them.
    std::mt19937 random(12345);
    std::string noise;
    for (int i = 0; i < 20000; i++) noise += (char)(random() % 4 == 0 ? '=' : random() & 0xff);
    noise += std::string("\0fov=\0\n", 7);
    ASSERT_TRUE(test_write_file(home_file(t, "config"), noise));
    settings_reset();
    config_read();
    expect_all_finite("noise");
}

// An empty "@config" (a save cut short) is said and passed over for the one it shadows.
TEST(game_config, AnEmptyConfigIsPassedOver) {
    for (bool behind : {true, false}) {
        temp_dir t;
        config_fixture(t);
        ASSERT_TRUE(test_write_file(home_file(t, "config"), ""));
        if (behind) {
            ASSERT_TRUE(test_write_file(t.file("game/config"), "laps=9\n"));
        }
        settings_reset();
        console_clear();
        config_read();
        EXPECT_EQ(settings.laps.value, behind ? 9 : 5);
        std::string said = "Warning: '" + home_file(t, "config") + "' is empty: ";
        EXPECT_TRUE(console_holds((said + (behind ? "read '" + t.file("game/config") + "' instead" : "not read")).c_str()))
            << console_log.lines[0];
        vfs_shutdown();
    }
}

// Every line that cannot be taken gets one warning naming its line, key and why (a line longer
// than the reader takes is not used cut short); the good lines around them still apply, and blank
// lines and keys read and ignored say nothing.
TEST(game_config, BadLinesAreNamed) {
    temp_dir t;
    config_fixture(t);
    config_lists();
    ASSERT_TRUE(test_write_file(home_file(t, "config"),
                                "fov=abc\n"
                                "laps=7\n"
                                "bike=nosuchbike\n"
                                "video_mode=Nonexistent\n"
                                "slot00=Bogus\n"
                                "record=Maybe\n"
                                "\n"
                                "nosuchkey=1\n"
                                "xres=wide\n"
                                "name=Bob\n"
                                "ground_texture_distance=5\n"
                                "just some words\n"
                                "throttle_key=(nan,1)axis\n"
                                "use_fbo=Maybe\n"
                                "server_name_hist03=" + std::string(127, 'h') + "\n"
                                "name=" + std::string(3000, 'n') + "\r\n"
                                "demo_backups=9\n"));
    settings_reset();
    config_lists();
    console_clear();
    config_read();
    EXPECT_EQ(settings.laps.value, 7);
    EXPECT_STREQ(settings.rider_name.text, "Bob");   // not a line too long to read whole
    EXPECT_EQ(settings.demo_backups, 9);              // nor the line after it
    EXPECT_EQ(settings.fov.value, 110);
    EXPECT_STREQ(choice_text(&settings.bike), "yz250f(2017)");
    EXPECT_STREQ(choice_text(&settings.record_demo), "No");
    std::vector<std::string> want = {
        "Warning: config line 1: fov=abc: not a number",
        "Warning: config line 3: bike=nosuchbike: not one of its options",
        "Warning: config line 4: video_mode=Nonexistent: not one of its options",
        "Warning: config line 5: slot00=Bogus: not one of its options",
        "Warning: config line 6: record=Maybe: not one of its options",
        "Warning: config line 8: nosuchkey=1: no such setting",
        "Warning: config line 9: xres=wide: not a whole number",
        "Warning: config line 12: \"just some words\": no '='",
        "Warning: config line 13: throttle_key=(nan,1)axis: an axis range that is not a number",
        "Warning: config line 14: use_fbo=Maybe: neither Yes nor No",
        "Warning: config line 15: server_name_hist03=" + std::string(60, 'h') + ": too long",
        "Warning: config line 16: \"name=" + std::string(35, 'n') + "...\": longer than 2048 bytes: not read",
    };
    std::vector<std::string> lines;
    for (int i = 0; i < console_log.head; i++) {
        std::string line = console_log.lines[i];
        if (!line.empty() && line.back() == '\n') line.pop_back();
        lines.push_back(line);
    }
    EXPECT_EQ(lines, want);
}

// A value the game changes from what the file says (brought into its setting's range, or cut to
// its field) gets one warning saying what was used, and that is what the next write keeps; a
// value inside its range, at either bound, says nothing.
TEST(game_config, ValuesChangedToFitAreSaid) {
    temp_dir t;
    config_fixture(t);
    const struct {
        std::string line;
        const char *warning;   // after "Warning: config line 1: <key>=<value>: "; null: none
        const char *written;   // the line the next write holds
    } cases[] = {
        {"xres=99999999999", "outside 64 to 32767: 640 used", "xres=640"},
        {"yres=-5", "outside 64 to 32767: 480 used", "yres=480"},
        // A window of no size, or past any screen: not kept to be written back.
        {"xres=0", "outside 64 to 32767: 640 used", "xres=640"},
        {"xres=2147483647", "outside 64 to 32767: 640 used", "xres=640"},
        {"fov=1e30", "outside 10 to 170: 170 used", "fov=170.000000"},
        {"fov=-1e30", "outside 10 to 170: 10 used", "fov=10.000000"},
        {"message_lines=99999", "outside 0 to 1000: 1000 used", "message_lines=1000"},
        {"laps=1e308", "outside 0 to 50: 50 used", "laps=50.000000"},
        {"demo_backups=-3", "outside 0 to 100: 0 used", "demo_backups=0"},
        {"demo_backups=101", "outside 0 to 100: 100 used", "demo_backups=100"},
        {"spy=-99999999999", "outside -2147483648 to 2147483647: -2147483648 used", "spy=-2147483648"},
        {"billboard_optimize_lookahead=1025", "outside 0 to 1024: 1024 used", "billboard_optimize_lookahead=1024"},
        {"map_scale=0.01", "outside 0.125 to 8: 0.125 used", "map_scale=0.125000"},
        {"rider_mass_distribution=0.1", "outside 0.33 to 0.5: 0.33 used", "rider_mass_distribution=0.330000"},
        {"number=12345", "longer than 3 characters: cut", "number=123"},
        {"name=" + std::string(64, 'n'), "longer than 63 characters: cut", nullptr},
        // Inside the range, at a bound (a slider's bound is kept in single precision), or as written.
        {"fov=170", nullptr, "fov=170.000000"},
        {"rider_mass_distribution=0.330000", nullptr, "rider_mass_distribution=0.330000"},
        {"map_scale=8", nullptr, "map_scale=8.000000"},
        {"xres=32767", nullptr, "xres=32767"},
        {"yres=64", nullptr, "yres=64"},
        {"demo_backups=100", nullptr, "demo_backups=100"},
        {"number=123", nullptr, "number=123"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(test_write_file(home_file(t, "config"), c.line + "\n"));
        settings_reset();
        console_clear();
        config_read();
        std::vector<std::string> lines;
        for (int i = 0; i < console_log.head; i++) lines.push_back(console_log.lines[i]);
        if (c.warning) {
            // The value is shown to 60 characters.
            size_t eq = c.line.find('=');
            std::string shown = c.line.substr(0, eq + 1) + c.line.substr(eq + 1, 60);
            EXPECT_EQ(lines, std::vector<std::string>{"Warning: config line 1: " + shown + ": " + c.warning + "\n"});
        } else {
            EXPECT_EQ(lines, std::vector<std::string>{});
        }
        ASSERT_EQ(config_write(), 1);
        if (c.written) {
            EXPECT_NE(("\n" + test_read_file(home_file(t, "config"))).find("\n" + std::string(c.written) + "\n"),
                      std::string::npos);
        }
    }
}

// The bytes of a literal, NUL bytes in it included.
template <size_t N> static std::string bytes(const char (&text)[N]) {
    return std::string(text, N - 1);
}

// A value is taken only when it reads whole, in "@config" and in setup files alike: a number
// with more after it ("xres=1024x768", "volume=5,5"), a number in hexadecimal and a line holding
// a NUL byte leave every setting as it was, and the line is named with why. Blanks around a
// number are no part of it. A key given twice keeps its last value and names the line it
// replaces. A track the configuration names that is not installed is named too. No text in a
// line hides its warning.
TEST(game_config, ValuesNotReadWholeAreNotTaken) {
    temp_dir t;
    config_fixture(t);
    const control_binding &throttle = settings.bindings[BINDING_THROTTLE];
    const struct {
        std::string line;              // without its line end
        std::function<bool()> taken;   // what the line set; null: nothing changes
        std::string warning;           // after "Warning: <kind> line 1: "; "": none
        bool setup;                    // a setup key: read from a setup file as well
    } cases[] = {
        {"xres=1024x768", nullptr, "xres=1024x768: more than a whole number", false},
        {"xres=1e3", nullptr, "xres=1e3: more than a whole number", false},
        {"xres=0x400", nullptr, "xres=0x400: more than a whole number", false},
        {"fov=0x5A", nullptr, "fov=0x5A: not a number", false},
        {"map_scale=0x1p1", nullptr, "map_scale=0x1p1: not a number", false},
        {"fov=9[SPAM]0", nullptr, "fov=9[SPAM]0: more than a number", false},
        {"xres=1024[SPAM]", nullptr, "xres=1024[SPAM]: more than a whole number", false},
        {"fov=90\nfov=100", [] { return settings.fov.value == 100; }, "fov: given again on line 2: not used", false},
        {"leveling=30\nleveling=40", [] { return settings.leveling.value == 40; },
         "leveling: given again on line 2: not used", true},
        {"spy=12abc", nullptr, "spy=12abc: more than a whole number", false},
        {"message_lines=7 lines", nullptr, "message_lines=7 lines: more than a whole number", false},
        {"fov=90deg", nullptr, "fov=90deg: more than a number", false},
        {"laps=3 laps", nullptr, "laps=3 laps: more than a number", false},
        {"volume=5,5", nullptr, "volume=5,5: more than a number", false},
        {"map_scale=2x", nullptr, "map_scale=2x: more than a number", false},
        {"throttle_key=(0.1,0.9x)axis", nullptr, "throttle_key=(0.1,0.9x)axis: an axis range that is not a number",
         false},
        {"stability=50%", nullptr, "stability=50%: more than a number", true},
        {"roll_damping=60.5.5", nullptr, "roll_damping=60.5.5: more than a number", true},
        {bytes("xres=80\0" "0"), nullptr, "\"xres=80\" then a NUL byte: not read", false},
        {bytes("name=Joe\0Secret"), nullptr, "\"name=Joe\" then a NUL byte: not read", true},
        {bytes("number=12\0" "3"), nullptr, "\"number=12\" then a NUL byte: not read", true},
        {"track=tracks/nonexistent", nullptr, "track=tracks/nonexistent: no such track is installed", false},
        {"track=z", [] { return strcmp(choice_text(&settings.track), "tracks/z") == 0; }, "", false},
        // Blanks around a number, a sign and a number that reads whole: taken as they stand.
        {"xres=1024 \t", [] { return settings.xres == 1024; }, "", false},
        {"fov= +90.5", [] { return settings.fov.value == 90.5; }, "", false},
        {"roll_damping=33 ", [] { return settings.roll_damping.value == 33; }, "", true},
        {"throttle_key=(0.1,0.9 )joystick 1 axis 0",
         [&] { return throttle.axis_max == 0.9f && strcmp(throttle.axis_name, "joystick 1 axis 0") == 0; }, "", false},
    };
    for (const auto &c : cases) {
        for (const char *kind : {"config", "setup"}) {
            bool setup = strcmp(kind, "setup") == 0;
            if (setup && !c.setup) continue;
            SCOPED_TRACE(std::string(kind) + ": " + c.line);
            settings_reset();
            config_lists();
            std::string untouched = config_dump();
            ASSERT_TRUE(test_write_file(home_file(t, setup ? "setups/t" : "config"), c.line + "\n"));
            console_clear();
            if (setup) {
                setup_read_file("@setups/t");
            } else {
                config_read();
                config_select_start_track();
            }
            if (c.taken) {
                EXPECT_TRUE(c.taken());
            } else {
                EXPECT_EQ(config_dump(), untouched);
            }
            std::vector<std::string> lines;
            for (int i = 0; i < console_log.head; i++) lines.push_back(console_log.lines[i]);
            std::vector<std::string> want;
            if (!c.warning.empty()) want.push_back("Warning: " + std::string(kind) + " line 1: " + c.warning + "\n");
            EXPECT_EQ(lines, want);
        }
    }
    settings.track.options = nullptr;
    settings.track.option_count = 0;
}

// The old "@config" survives a write that fails, and the failure is reported.
TEST(game_config, FailedWriteKeepsTheOldFile) {
    temp_dir t;
    config_fixture(t);
    std::string old = "fov=42.000000\n";
    ASSERT_TRUE(test_write_file(home_file(t, "config"), old));
    // A file size limit in a child: the write stops part way.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit = {100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        int written = config_write();
        _exit(written == 0 && console_holds("Warning: couldn't write config") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(test_read_file(home_file(t, "config")), old);
    EXPECT_EQ(test_temporaries(t.path), std::vector<std::string>{});

    // The temporary cannot be made.
    path_fail_errno = EROFS;
    path_fail_step = PATH_STEP_OPEN;
    console_clear();
    EXPECT_EQ(config_write(), 0);
    EXPECT_TRUE(console_holds("Warning: couldn't write config (create failed: read-only)"));
    EXPECT_EQ(test_read_file(home_file(t, "config")), old);
}

// A configuration that is there but can't be read (a file of another user with mode 000, made
// so by the read hook since tests may run as root; or one of 2 GiB, refused by its size before
// a byte of it is read) is said with its cause, the game starts on the defaults, and the write
// at the end leaves it as it is: the settings go to "config.kept", and the log says where. Once
// the file reads again, it is read and written as ever. Setup files alike.
TEST(game_config, AConfigThatCannotBeReadIsNeverWrittenOver) {
    const std::string player = "xres=800\nyres=600\nvideo_mode=Windowed\n";
    for (bool huge : {false, true}) {
        SCOPED_TRACE(huge ? "2 GiB" : "unreadable");
        temp_dir t;
        config_fixture(t);
        std::string config = home_file(t, "config"), setup = home_file(t, "setups/mine");
        for (const std::string &path : {config, setup}) {
            ASSERT_TRUE(test_write_file(path, huge ? "" : path == config ? player : "leveling=30\n"));
            if (huge) {
                ASSERT_EQ(truncate(path.c_str(), 2147483648LL), 0);
            }
        }
        if (!huge) path_fail_reads = {"config", "mine"};
        settings_reset();
        console_clear();
        long long before = test_bytes_read();
        config_read();
        EXPECT_EQ(setup_read_file("@setups/mine"), -1);
        EXPECT_LT(test_bytes_read() - before, 1 << 20);
        const char *cause = huge ? "2147483648 bytes, more than 1048576" : "permission denied";
        for (const std::string &path : {config, setup})
            EXPECT_TRUE(console_holds(("Warning: can't read '" + path + "' (" + cause + "); it is not written over").c_str()))
                << path;
        EXPECT_EQ(settings.xres, 640);
        EXPECT_EQ(settings.leveling.value, 20);

        settings.fov.value = 95;   // the player's change of this run
        console_clear();
        ASSERT_EQ(config_write(), 1);
        EXPECT_TRUE(console_holds(("Warning: '" + config + "' could not be read and is not written over; the settings "
                                   "are kept in 'config.kept'").c_str()));
        EXPECT_NE(test_read_file(home_file(t, "config.kept")).find("\nfov=95.000000\n"), std::string::npos);
        EXPECT_EQ(setup_write_file("@setups/mine"), 0);
        EXPECT_EQ(path_last_error_code(), PATH_ERROR_UNREAD);
        struct stat st;
        for (const std::string &path : {config, setup}) {
            ASSERT_EQ(stat(path.c_str(), &st), 0);
            if (huge)
                EXPECT_EQ(st.st_size, 2147483648LL);
            else
                EXPECT_EQ(test_read_file(path), path == config ? player : "leveling=30\n");
        }
        EXPECT_EQ(test_temporaries(t.path), std::vector<std::string>{});
        if (huge) continue;

        // Readable again: read, and written over as ever.
        path_fail_reads.clear();
        settings_reset();
        config_read();
        EXPECT_EQ(settings.xres, 800);
        ASSERT_EQ(config_write(), 1);
        EXPECT_EQ(test_read_file(config).rfind("xres=800\nyres=600\n", 0), 0u);
    }
}

TEST(game_config, VideoModesFromTheDisplayModes) {
    config_build_video_modes(MODES);
    const char *want[] = {"Default Fullscreen", "Windowed", "1920x1080", "1280x1024",
                          "1024x768"};
    ASSERT_EQ(settings.video_mode.option_count, 5);
    for (int i = 0; i < 5; i++) EXPECT_STREQ(settings.video_mode.options[i], want[i]);
    int w, h;
    config_video_mode_size(4, &w, &h);
    EXPECT_EQ(w * 10000 + h, 1024 * 10000 + 768);
    config_video_mode_size(1, &w, &h);
    EXPECT_EQ(w + h, 0);
    config_video_mode_size(9, &w, &h);
    EXPECT_EQ(w + h, 0);
    // A selection past the new list's end falls back to the first option.
    settings.video_mode.current = 4;
    const display_mode none[] = {{0, 0, 0}};
    config_build_video_modes(none);
    EXPECT_EQ(settings.video_mode.option_count, 2);
    EXPECT_EQ(settings.video_mode.current, 0);
    config_build_video_modes(nullptr);
    ASSERT_EQ(settings.video_mode.option_count, 2);
    EXPECT_STREQ(settings.video_mode.options[1], "Windowed");
}

static std::string digest_of(const std::string &bytes) {
    char hex[41];
    ripemd160_hex_of(bytes.data(), bytes.size(), hex);
    return hex;
}

TEST(game_config, StockShapeFingerprint) {
    temp_dir t;
    config_fixture(t);
    const char *shapes[] = {"generic_frame.shp", "generic_fork_upper.shp",
                            "generic_fork_lower.shp", "generic_swingarm.shp", "front_wheel.shp",
                            "rear_wheel.shp", "generic_rider.shp"};
    char hex[41];
    // None there: the digest of nothing (the published RIPEMD-160 of "").
    util_stock_models_digest(hex);
    EXPECT_STREQ(hex, "9c1185a5c5e9fc54612808977ee8f548b2258d31");
    // The files back to back, in order, a missing one skipped; blocks of 1024 bytes do not show.
    std::string all;
    for (int i = 0; i < 7; i++) {
        if (i == 3) continue;
        std::string bytes = std::string(700 * i + 5, (char)('0' + i));
        ASSERT_TRUE(test_write_file(t.file("game/") + shapes[i], bytes));
        all += bytes;
    }
    vfs_shutdown();
    vfs_build_index();
    util_stock_models_digest(hex);
    EXPECT_EQ(std::string(hex), digest_of(all));
    util_check_stock_models();
    EXPECT_EQ(stock_models_match, 0);

    // The generated game data matches, until the home folder holds a changed shape.
    setenv("ZR_HOME", (test_binary_dir() + "/game").c_str(), 1);
    vfs_shutdown();
    vfs_build_index();
    util_check_stock_models();
    EXPECT_EQ(stock_models_match, 1);
    ASSERT_TRUE(test_write_file(home_file(t, "generic_rider.shp"), "1\n0 0 0 1 1 1 1\n"));
    vfs_shutdown();
    vfs_build_index();
    util_check_stock_models();
    EXPECT_EQ(stock_models_match, 0);
    vfs_shutdown();
}

// Numbers in files always use '.': the platform never switches to the user's locale.
TEST(game_config, NumbersStayInTheCLocale) {
    temp_dir t;
    config_fixture(t);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    setenv("LC_NUMERIC", "de_DE.UTF-8", 1);
    config_build_video_modes(plyx_display_modes());
    window_context *w = plyx_gl_open("locale", 64, 64, 16, 0, 16, 0, 0);
    EXPECT_STREQ(localeconv()->decimal_point, ".");
    ASSERT_EQ(config_write(), 1);
    EXPECT_NE(test_read_file(home_file(t, "config")).find("fov=110.000000\n"), std::string::npos);
    if (w) plyx_gl_close(w);
    plyx_shutdown();
}
