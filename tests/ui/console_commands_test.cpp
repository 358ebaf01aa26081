// The console's command table: the three kinds of match, no row hidden behind an earlier one,
// one table of lines with their result, message and effect in a race on the practice track, the
// commands that need a rider without one, and every command with hostile arguments on the
// splash and in a race.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "bike/wheel_contacts.h"
#include "core/settings.h"
#include "present/callouts.h"
#include "present/camera.h"
#include "present/engine_sound.h"
#include "present/hud.h"
#include "race/race.h"
#include "race/track.h"
#include "terrain/terrain.h"
#include "tests/race/practice_race.h"
#include "tests/ui/console_fixture.h"

namespace {

// The practice track loaded with the player's rider in slot 0, viewed.
struct console_race : practice_race_fixture {
    // Nonzero only when physics is present and race_reset succeeded; the `physics &&`
    // short-circuit means race_reset is never called without physics, so each test asserts this
    // before anything else.
    int started = 0;
    console_race() {
        // Every slot's role is cleared first, so after the next line slot 0 is the only slot with
        // a nonzero role and the race has a rider there alone.
        for (int &role : race_lineup) role = 0;
        race_lineup[0] = 1;
        started = physics && race_reset(race_lineup, 0, 0, 0, 5, 0);
        viewed_slot = 0;
        // Runs after the race setup, so the console reset is the last step before a test sends its
        // own lines.
        console_test_reset();
    }
};

// Used to check camangle's conversion from degrees: 90 gives PI / 2, 10 gives PI / 18, 270 gives
// -PI / 2.
const double PI = 3.14159265358979323846;

// An absolute tolerance of 1e-5 absorbs the rounding in the stored camera angles, which exact
// equality would not.
bool near(double a, double b) {
    return std::fabs(a - b) < 1e-5;
}

}  // namespace

// The cases pin the three kinds: EXACT takes only the whole text and yields ""; PREFIX takes any
// text starting with the word and yields everything after it, letters too ("fovx 90" gives "x
// 90"); WORD skips leading blanks, needs a blank or the end after the word, and skips the blanks
// after it but keeps trailing ones ("log\t 5 " gives "5 "). Only WORD accepts a leading blank.
TEST(ui_console_commands, MatchKinds) {
    const console_command exact = {"togglefps", CONSOLE_EXACT, nullptr},
                          prefix = {"fov", CONSOLE_PREFIX, nullptr},
                          word = {"log", CONSOLE_WORD, nullptr};
    struct {
        const console_command *c;
        // A null argument means console_match must return nullptr; otherwise the returned text
        // must equal it.
        const char *text, *argument;   // null: no match
    } cases[] = {
        {&exact, "togglefps", ""},      {&exact, "togglefps now", nullptr},
        {&exact, " togglefps", nullptr}, {&exact, "togglefp", nullptr},
        {&prefix, "fov 90", " 90"},     {&prefix, "fov90", "90"},
        {&prefix, "fovx 90", "x 90"},   {&prefix, " fov 90", nullptr},
        {&word, " log e 5", "e 5"},     {&word, "log", ""},
        {&word, "log\t 5 ", "5 "},      {&word, "logx", nullptr},
        {&word, "lo", nullptr},
    };
    for (auto &c : cases) {
        const char *got = console_match(*c.c, c.text);
        if (!c.argument) {
            EXPECT_EQ(got, nullptr) << c.text;
        } else {
            // A null result on a row that expects a match is shown as "(no match)" in the failure
            // message.
            EXPECT_STREQ(got ? got : "(no match)", c.argument) << c.text;
        }
    }
}

// Every command's own word runs its own row: no earlier row takes it first.
TEST(ui_console_commands, NoRowIsHiddenBehindAnEarlierOne) {
    // Pinned, so adding or removing a command fails here before any of the tables below go stale.
    ASSERT_EQ(console_command_count, 37);
    for (int i = 0; i < console_command_count; i++) {
        const console_command &c = console_commands[i];
        for (int j = 0; j < i; j++) {
            // Rows sharing one run function behave the same, so either may take the other's word.
            if (console_commands[j].run == c.run) continue;   // deletekey and rmkey
            // An earlier PREFIX row, for example, would take every later word that starts with its
            // own and hide that later row.
            EXPECT_EQ(console_match(console_commands[j], c.word), nullptr)
                << c.word << " is taken by " << console_commands[j].word;
        }
        // Each row must also match its own bare word, whatever its kind.
        EXPECT_NE(console_match(c, c.word), nullptr) << c.word;
    }
}

// The rows share one state and run in order: "/fovnan" expects 90 only because "/fovx 90" set it,
// the two "/togglefps" rows flip ON then OFF, and the "/reportstutter" rows after the first check
// that bad values leave 0.25 in place.
TEST(ui_console_commands, LinesTheirMessagesAndEffects) {
    console_race race;
    ASSERT_TRUE(race.started);
    ASSERT_TRUE(rider_has_bike(0));
    // Presets chosen so the first rows show a change: fov 110 differs from the 90 set next, and
    // draw_fps 0 makes the first toggle print ON.
    settings.fov.value = 110;
    settings.draw_fps = 0;
    settings.spy = 0;
    frame_loop.stutter_threshold = 0;
    // Bins 0 and 7 hold 3 and 2, so "/fpshist" prints "128=3 … 1=2" and then must leave both bins
    // zero.
    frame_loop.histogram[0] = 3;
    frame_loop.histogram[7] = 2;
    // One callout, so "/clearlog" has something to clear.
    scene_add_callout(1, 2, 3, "x");
    struct {
        const char *line;
        int result;
        const char *printed;   // null: nothing
        // Each effect is a captureless lambda turned into a plain function pointer; it reads only
        // globals, after its line ran.
        bool (*effect)();
    } rows[] = {
        {"/fov 90", 1, "fov set", [] { return settings.fov.value == 90; }},
        {"/fov70", 1, "fov set", [] { return settings.fov.value == 70; }},
        {"/fovx 90", 1, "fov set", [] { return settings.fov.value == 90; }},
        {"/fovnan", 1, "Usage: fov <degrees>", [] { return settings.fov.value == 90; }},
        {"/fov", 1, "Usage: fov <degrees>", [] { return settings.fov.value == 90; }},
        {"/fov nan", 1, "Usage: fov <degrees>", [] { return settings.fov.value == 90; }},
        {"/fov 90deg", 1, "Usage: fov <degrees>", [] { return settings.fov.value == 90; }},
        {"/fov 0x5A", 1, "Usage: fov <degrees>", [] { return settings.fov.value == 90; }},
        {"/fov 1000", 1, "fov set to 170: outside 10 to 170", [] { return settings.fov.value == 170; }},
        {"/togglefps", 1, "FPS display ON", [] { return settings.draw_fps == 1; }},
        {"/togglefps", 1, "FPS display OFF", [] { return settings.draw_fps == 0; }},
        {"/togglefps now", 0, nullptr, [] { return settings.draw_fps == 0; }},
        {"/ log e 5", 1, "Logging 0x1, spacing 5.000000",
         [] { return bike_wheel_log == 1 && bike_wheel_log_spacing == 5; }},
        {"/log 5", 1, "Logging 0x0, spacing 10.000000",
         [] { return bike_wheel_log == 0 && bike_wheel_log_spacing == 10; }},
        {"/log e -2", 1, "Logging 0x1, spacing 10.000000", [] { return bike_wheel_log_spacing == 10; }},
        {"/mapscale 20", 1, "Map scale set to 8.000000", [] { return settings.map_scale == 8; }},
        {"/mapscale 2x", 1, "Map scale set to 8.000000", [] { return settings.map_scale == 8; }},
        {"/mapscale 0", 1, "Map scale set to 0.125000", [] { return settings.map_scale == 0.125f; }},
        {"/mapscale inf", 1, "Map scale set to 0.125000", [] { return settings.map_scale == 0.125f; }},
        {"/mapscale nan", 1, "Map scale set to 0.125000", [] { return settings.map_scale == 0.125f; }},
        {"/bbopt 2147483647", 1, "Billboard optimization window is now 1024",
         [] { return settings.billboard_optimize_lookahead == 1024; }},
        {"/bbopt", 1, "Billboard optimization window is now 1024",
         [] { return settings.billboard_optimize_lookahead == 1024; }},
        {"/bbopt-4", 1, "Billboard optimization window is now 0",
         [] { return settings.billboard_optimize_lookahead == 0; }},
        {"/reportstutter 0.25", 1, "Stutter threshold set to 0.250000",
         [] { return frame_loop.stutter_threshold == 0.25; }},
        {"/reportstutter -1", 1, "Stutter threshold set to 0.250000",
         [] { return frame_loop.stutter_threshold == 0.25; }},
        {"/reportstutter 1e999", 1, "Stutter threshold set to 0.250000",
         [] { return frame_loop.stutter_threshold == 0.25; }},
        {"/messagelines 5000", 1, "Maximum showing messages is now 1000", [] { return message_lines == 1000; }},
        {"/messagelines 7", 1, "Maximum showing messages is now 7", [] { return message_lines == 7; }},
        {"/demobackups -3", 1, "Now keeping 0 demo backups", [] { return settings.demo_backups == 0; }},
        {"/demobackups 500", 1, "Now keeping 100 demo backups", [] { return settings.demo_backups == 100; }},
        {"\\togglespy", 1, "Spy mode ON", [] { return settings.spy == 1; }},
        {"/", 0, nullptr, [] { return true; }},
        {"/nosuchcommand", 0, nullptr, [] { return true; }},
        {"/camangle 90 10", 1, "Camera aimed",
         [] {
             return near(free_camera.yaw, PI / 2) && near(free_camera.pitch, PI / 18) &&
                    free_camera.yaw_rate == 0 && free_camera.pitch_rate == 0;
         }},
        {"/camangle 270 100", 1, "Camera aimed",
         [] { return near(free_camera.yaw, -PI / 2) && near(free_camera.pitch, PI / 2); }},
        {"/camangle 5", 1, "Usage: camangle <yaw> <pitch>", [] { return near(free_camera.yaw, -PI / 2); }},
        {"/camangle nan 5", 1, "Usage: camangle <yaw> <pitch>", [] { return near(free_camera.yaw, -PI / 2); }},
        {"/renderstats", 1, nullptr,
         [] { return game_settings.draw_render_stats == 1 && hud_stat_maxima[5] == 0; }},
        {"/togglegraph", 1, "Suspension graph ON", [] { return suspension_graph_on == 1; }},
        {"/forcereload", 1, "Track will be reloaded on next restart", [] { return track_reload_request == 1; }},
        {"/randdump", 1, nullptr, [] { return true; }},
        {"/togglekeycam", 1, "Keycam mode ON", [] { return keycam_mode == 1; }},
        {"/toggletime", 1, "Time display ON", [] { return settings.draw_time == 1; }},
        {"/toggleping", 1, "Ping display OFF", [] { return settings.draw_ping == 0; }},
        {"/togglespam", 1, "Hide spam OFF", [] { return spam_filter == 0; }},
        {"/togglespam", 1, "Hide spam ON", [] { return spam_filter == 1; }},
        {"/togglespeed", 1, "Speed display ON", [] { return settings.draw_speed == 1; }},
        {"/toggledecals", 1, "Hide decals ON", [] { return terrain_current->hide_decals == 1; }},
        {"/clearlog", 1, nullptr, [] { return scene_callout_count() == 0; }},
        {"/fpshist", 1, "128=3 64=0 32=0 16=0 8=0 4=0 2=0 1=2 ",
         [] { return frame_loop.histogram[0] == 0 && frame_loop.histogram[7] == 0; }},
        {"/namedemo race1", 1, "Not currently recording a demo", [] { return true; }},
        {"/listfiles PRACTICE/TERRAIN.HF", 1, nullptr, [] { return true; }},
    };
    for (auto &r : rows) {
        // Cleared before each line, so console_test_last and console_log.head speak of that line
        // alone.
        console_clear();
        // Reset to 9 before every line, so the "/renderstats" row can prove its line zeroed it.
        hud_stat_maxima[5] = 9;
        EXPECT_EQ(console_run_line(r.line), r.result) << r.line;
        if (r.printed) {
            EXPECT_EQ(console_test_last(), r.printed) << r.line;
        } else if (strncmp(r.line, "/listfiles", 10) != 0) {
            // A row with no expected message must leave the log empty.
            EXPECT_EQ(console_log.head, 0) << r.line << ": " << console_test_last();
        }
        EXPECT_TRUE(r.effect()) << r.line;
    }
    // listfiles: the one entry, whatever the letters' case.
    ASSERT_EQ(console_log.head, 1);
    // The argument was upper case and the entry is found in lower case, so the lookup ignores the
    // letters' case.
    EXPECT_NE(strstr(console_log.lines[0], "tracks/practice/terrain.hf"), nullptr) << console_log.lines[0];
    console_clear();
    // Without an argument the listing runs past 20 lines.
    console_run_line("/listfiles");
    EXPECT_GT(console_log.head, 20);
}

TEST(ui_console_commands, HfvolSumsTheHeights) {
    console_race race;
    ASSERT_TRUE(race.started);
    const terrain_field *f = terrain_current;
    ASSERT_NE(f->heights, nullptr);
    double sum = 0;
    // The sum is taken in index order over all n * n heights and printed with the same "%f\n" the
    // command is expected to use.
    for (int i = 0; i < f->n * f->n; i++) sum += f->heights[i];
    char expected[64];
    snprintf(expected, sizeof expected, "%f\n", sum);
    EXPECT_EQ(console_run_line("/hfvol"), 1);
    EXPECT_EQ(console_test_last(), expected);
}

TEST(ui_console_commands, PipeSetsTheViewedRidersEngine) {
    console_race race;
    ASSERT_TRUE(race.started);
    const char *engine = bike_engine_class(rider_slot_at(0));
    ASSERT_NE(engine, nullptr);
    // The player's yz250f is a four-stroke: its defaults fill what the line leaves out.
    ASSERT_STREQ(engine, "250f");
    // Starts from the engine's current parameters, so fields set_pipe leaves alone match too.
    engine_sound_params expected = engine_sounds[0].params;
    // "/pipe 3" must equal set_pipe with 3 and these values, which therefore stand for what a line
    // leaving out the other arguments gets on this four-stroke.
    engine_sound_set_pipe(&expected, 3.0f, 0.918f, -0.85f, 0, 15);
    EXPECT_EQ(console_run_line("/pipe 3"), 1);
    EXPECT_EQ(console_test_last(), "Pipe updated");
    // Only the pipe_offset and pipe_gain arrays are compared, byte for byte.
    EXPECT_EQ(memcmp(expected.pipe_offset, engine_sounds[0].params.pipe_offset, sizeof expected.pipe_offset), 0);
    EXPECT_EQ(memcmp(expected.pipe_gain, engine_sounds[0].params.pipe_gain, sizeof expected.pipe_gain), 0);
    engine_sound_set_pipe(&expected, 2.0f, 0.5f, -0.5f, 4, 9);
    // Six numbers, the last (7) beyond the five set_pipe takes: the result still equals the
    // five-argument call, so the extra one changes nothing.
    EXPECT_EQ(console_run_line("/pipe 2 0.5 -0.5 4 9 7"), 1);
    EXPECT_EQ(memcmp(expected.pipe_gain, engine_sounds[0].params.pipe_gain, sizeof expected.pipe_gain), 0);
    EXPECT_EQ(memcmp(expected.pipe_offset, engine_sounds[0].params.pipe_offset, sizeof expected.pipe_offset), 0);
}

TEST(ui_console_commands, CommandsThatNeedARiderRefuseWithoutOne) {
    console_race race;
    ASSERT_TRUE(race.started);
    // A yaw no refused command would produce, checked after each refusal to show the camera was
    // left untouched.
    free_camera.yaw = 0.25f;
    // Slot 5 holds no rider in this lineup, RIDER_SLOTS is one past the last slot and -1 lies
    // below the first; each must be refused.
    for (int slot : {5, RIDER_SLOTS, -1}) {
        viewed_slot = slot;
        console_clear();
        EXPECT_EQ(console_run_line("/camangle 90 10"), 0) << slot;
        EXPECT_EQ(console_test_last(), "camangle needs a rider in view") << slot;
        EXPECT_EQ(console_run_line("/pipe"), 0) << slot;
        EXPECT_EQ(console_test_last(), "pipe needs a rider in view") << slot;
        // Each refusal prints exactly one line, two in all.
        EXPECT_EQ(console_log.head, 2) << slot;
        EXPECT_EQ(free_camera.yaw, 0.25f);
    }
}

// Every command bare and with a long argument of numbers out of range, non-finite numbers,
// names that climb out of their folder and control characters: first on the splash (no track,
// no rider), then in a race followed by one race tick. The sanitizers end the test on a fault.
TEST(ui_console_commands, HostileArgumentsOnTheSplashAndInARace) {
    // Out-of-range integers, non-finite and overflowing numbers, a path climbing out of its
    // folder, a backslash, a tab and control characters.
    std::string hostile = " 2147483648 -99999999999 nan inf 1e999 -1e-999 ../../x \\a\t\x01\x7f ";
    while (hostile.size() < 119) hostile += "9e9 ";
    // Padded with "9e9 " and cut to 119 characters, the console line's length, which may split the
    // last "9e9 ".
    hostile.resize(119);
    auto every_command = [&] {
        for (int i = 0; i < console_command_count; i++) {
            std::string word = console_commands[i].word;
            // Three forms per command: bare, the hostile text with its leading blank, and "x"
            // glued to the word so PREFIX rows see letters as arguments.
            for (const std::string &argument : {std::string(), hostile, "x" + hostile.substr(1)}) {
                console_run_line(("/" + word + argument).c_str());
                // The backslash form adds a blank, so the hostile text arrives after two blanks.
                console_run_line(("\\" + word + " " + argument).c_str());
            }
        }
    };
    {
        temp_dir home;
        test_isolate_home(home);
        console_test_reset();
        // No track and slot 0 in view with no race set up: commands that need a rider or track
        // must cope.
        track_name = nullptr;
        viewed_slot = 0;
        every_command();
        // After the hostile lines the clamped values stay in range: billboard window at most 1024,
        // map scale finite, stutter threshold and wheel log spacing finite and not negative.
        EXPECT_LT(settings.billboard_optimize_lookahead, 1025);
        EXPECT_TRUE(std::isfinite(settings.map_scale));
        EXPECT_TRUE(std::isfinite(frame_loop.stutter_threshold) && frame_loop.stutter_threshold >= 0);
        EXPECT_TRUE(std::isfinite(bike_wheel_log_spacing) && bike_wheel_log_spacing >= 0);
        // Shut down inside the scope, before the temporary home it used is removed.
        vfs_shutdown();
    }
    console_race race;
    ASSERT_TRUE(race.started);
    every_command();
    // The key frames the race added are written and read back whole (one at least: an empty
    // file would change nothing).
    EXPECT_EQ(console_run_line("/addkey"), 1);
    EXPECT_EQ(console_run_line("/writekeys k"), 1);
    EXPECT_EQ(console_run_line("/readkeys k"), 1);
    EXPECT_EQ(console_test_last(), "Camera keys updated");
    // One tick with whatever state the commands left; the camera angles must still be finite.
    race_tick();
    EXPECT_TRUE(std::isfinite(free_camera.yaw) && std::isfinite(free_camera.pitch));
}
