// The real program under the test X server: its whole life in the log, a close while it loads,
// the start-up failures and the home-folder shortcut.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "race/demo_format.h"
#include "core/folders.h"
#include "core/mem.h"
#include "core/stream.h"
#include "core/vfs.h"
#include "tests/support/test_support.h"

static std::string game_program() {
    return test_binary_dir() + "/game/zr";
}

// Runs the game with a fresh home folder, sends SIGTERM once the log holds the text and
// returns the game's exit code.
static int game_run_until(const temp_dir &t, const std::string &log_text, std::string *out,
                          const std::string &arguments = "", const std::vector<std::string> &more_env = {}) {
    std::string script =
        "\"$ZR\" " + arguments + " & p=$!; i=0; "
        "until grep -qF \"$WANT\" \"$XDG_DATA_HOME/ZR Simulator/lastlog.txt\" 2>/dev/null; do "
        "  i=$((i+1)); [ $i -gt 1200 ] && break; sleep 0.05; "
        "done; kill -TERM $p; wait $p";
    std::vector<std::string> env = {"ZR=" + game_program(), "WANT=" + log_text,
                                    "XDG_DATA_HOME=" + t.file("xdg"), "HOME=" + t.file("home"), "-ZR_HOME",
                                    "-PLYX_LOGFILE", "-PLYX_OPTIONS"};
    env.insert(env.end(), more_env.begin(), more_env.end());
    return test_run({"sh", "-c", script}, env, out, 120.0);
}

// The log's lines without their stamps.
static std::vector<std::string> game_log(const temp_dir &t) {
    std::vector<std::string> lines;
    std::stringstream ss(test_read_file(t.file("xdg/ZR Simulator/lastlog.txt")));
    for (std::string line; std::getline(ss, line);) {
        auto at = line.find("] ");
        lines.push_back(at == std::string::npos ? line : line.substr(at + 2));
    }
    return lines;
}

// Each wanted line starts a log line, in this order; other lines may come between.
static void game_expect_in_order(const std::vector<std::string> &log,
                                 const std::vector<std::string> &want) {
    size_t at = 0;
    for (const std::string &w : want) {
        while (at < log.size() && log[at].compare(0, w.size(), w) != 0) at++;
        ASSERT_LT(at, log.size()) << "missing or out of order: \"" << w << "\"";
        at++;
    }
}

static const std::vector<std::string> GAME_SHUTDOWN_LINES = {
    "Deallocating bikes",   "Finished deallocating bikes", "Deallocating track",
    "Freeing memory (1)",   "Closing input devices",       "Closing audio",
    "Writing config files", "Freeing memory (2)",          "Freeing memory (3)",
    "Freeing file list",    "Freeing memory (4)",          "Deleting textures",
    "Deleting models",      "Deleting OpenGL context",     "Destroying window",
    "Window shutdown complete"};

TEST(game_program, WholeLifeInTheLog) {
    temp_dir t;
    std::string out;
    ASSERT_EQ(game_run_until(t, "GL_VERSION: ", &out), 0) << out;
    std::vector<std::string> log = game_log(t);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], "Logfile \"" + t.file("xdg") + "/ZR Simulator/lastlog.txt\" opened");
    std::vector<std::string> want = {
        "PLYX 0.31",           "ZR Simulator version 2020-07-17-1524 snapshot",
        "Registry mode is 1280x1024x24@0hz", "Options:",
        " threaded: [off]",    "Creating window",
        "Foregrounded and locked", "Choosing pixel format",
        "Setting pixel format 0", "Creating OpenGL context",
        "GL_VENDOR: ",         "GL_RENDERER: ",
        "GL_VERSION: ",        "GL_EXTENSIONS: "};
    want.insert(want.end(), GAME_SHUTDOWN_LINES.begin(), GAME_SHUTDOWN_LINES.end());
    game_expect_in_order(log, want);
    EXPECT_EQ(log.back(), "Window shutdown complete");
}

TEST(game_program, CloseWhileLoadingShutsDownInOrder) {
    temp_dir t;
    std::string out;
    ASSERT_EQ(game_run_until(t, "Registry mode is", &out), 0) << out;
    game_expect_in_order(game_log(t), GAME_SHUTDOWN_LINES);
}

TEST(game_program, StartUpFailures) {
    temp_dir t;
    test_make_dirs(t.file("empty"));
    struct {
        const char *label;
        std::vector<std::string> env;
        std::vector<std::string> output;   // all of them appear on standard error
    } cases[] = {
        {"no game data",
         {"ZR_HOME=" + t.file("empty"), "-DISPLAY", "-WAYLAND_DISPLAY"},
         {"Problem starting ZR Simulator: Can't find game data\n"}},
        {"no window", {"SDL_VIDEODRIVER=dummy"}, {"Can't create window!", "SDL: "}},
    };
    for (auto &c : cases) {
        std::vector<std::string> env = {"XDG_DATA_HOME=" + t.file("xdg"), "HOME=" + t.file("home"),
                                        "-PLYX_LOGFILE", "-PLYX_OPTIONS"};
        env.insert(env.end(), c.env.begin(), c.env.end());
        std::string out;
        EXPECT_EQ(test_run({game_program()}, env, &out, 60.0), 1) << c.label << "\n" << out;
        for (const std::string &text : c.output)
            EXPECT_NE(out.find(text), std::string::npos) << c.label << "\n" << out;
    }
}

TEST(game_program, OpenHomeAloneOpensTheFolderWithoutAWindow) {
    temp_dir t;
    std::string stub = t.file("bin/xdg-open");
    ASSERT_TRUE(test_write_file(stub, "#!/bin/sh\nprintf '%s' \"$1\" > \"$STUB_OUT.tmp\"\n"
                                      "mv \"$STUB_OUT.tmp\" \"$STUB_OUT\"\n"));
    ASSERT_EQ(chmod(stub.c_str(), 0755), 0);
    const char *path = getenv("PATH");
    std::string out;
    EXPECT_EQ(test_run({game_program(), "--open-home"},
                       {"PATH=" + t.file("bin") + ":" + (path ? path : "/usr/bin:/bin"),
                        "STUB_OUT=" + t.file("stub.txt"), "XDG_DATA_HOME=" + t.file("xdg"),
                        "HOME=" + t.file("home"), "-PLYX_LOGFILE"},
                       &out, 60.0),
              0)
        << out;
    // The shortcut does not wait for the desktop.
    for (int i = 0; i < 200 && !test_file_exists(t.file("stub.txt")); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(test_read_file(t.file("stub.txt")), t.file("xdg") + "/ZR Simulator");
    EXPECT_FALSE(test_file_exists(t.file("xdg/ZR Simulator/lastlog.txt")));
}

TEST(game_program, ConfigWrittenAtShutdownReadsBackTheSame) {
    temp_dir t;
    std::string out;
    ASSERT_EQ(game_run_until(t, "GL_VERSION: ", &out), 0) << out;
    std::string config = t.file("xdg/ZR Simulator/config");
    std::string first = test_read_file(config);
    EXPECT_EQ(first, test_read_file(test_source_dir() + "/tests/game/data/first_run_config"));
    EXPECT_EQ(test_temporaries(t.path), std::vector<std::string>{});
    // The second run reads it: the wait starts over with a new log.
    ASSERT_EQ(unlink(t.file("xdg/ZR Simulator/lastlog.txt").c_str()), 0);
    ASSERT_EQ(game_run_until(t, "GL_VERSION: ", &out), 0) << out;
    EXPECT_EQ(test_read_file(config), first);
}

// A window asked larger than the screen by a hand-edited "@config" opens at the screen's size,
// which the game then keeps; a width past an int is said and takes the default. The program runs
// under zr-drive on a 1024 x 768 screen, over the main menu.
TEST(game_program, AWindowLargerThanTheScreenOpensAtTheScreensSize) {
    const struct {
        const char *config;
        const char *said;      // a line of the log
        const char *written;   // the size the next "@config" holds
    } cases[] = {
        {"video_mode=Windowed\nxres=20000\nyres=600\n", "Window 20000x600 bounded to the screen: 1024x600",
         "xres=1024\nyres=600\n"},
        {"video_mode=Windowed\nyres=20000\nxres=800\n", "Window 800x20000 bounded to the screen: 800x768",
         "xres=800\nyres=768\n"},
        {"video_mode=Windowed\nxres=99999999999\nyres=600\n",
         "Warning: config line 2: xres=99999999999: outside 64 to 32767: 640 used", "xres=640\nyres=600\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.config);
        temp_dir home;
        const std::string folder = home.path + "/ZR Simulator/";
        ASSERT_TRUE(test_write_file(folder + "config", c.config));
        std::string out;
        ASSERT_EQ(test_run({"xvfb-run", "-a", "-s", "-screen 0 1024x768x24", test_binary_dir() + "/tools/zr-drive",
                            "--quit", "32"},
                           {"ZR_HOME=" + test_binary_dir() + "/game", "XDG_DATA_HOME=" + home.path, "HOME=" + home.path,
                            "-PLYX_LOGFILE", "-PLYX_OPTIONS"},
                           &out, 300),
                  0)
            << out;
        EXPECT_NE(test_read_file(folder + "lastlog.txt").find(c.said), std::string::npos) << test_read_file(folder + "lastlog.txt");
        EXPECT_EQ(test_read_file(folder + "config").rfind(c.written, 0), 0u) << test_read_file(folder + "config").substr(0, 40);
    }
}

// A home whose configuration can't be read (a file of another user with mode 000, made so by
// zr-drive's --fail-read since tests may run as root), or whose configuration and a track's
// statues are 2 GiB each: the game starts (on the practice track, for the second), says what it
// could not read and why, and at its end leaves those files as they were, the settings kept in
// "config.kept".
TEST(game_program, AHomeThatCantBeReadStartsAndLosesNothing) {
    const std::string player = "video_mode=Windowed\nxres=800\nyres=600\n";
    for (bool huge : {false, true}) {
        SCOPED_TRACE(huge ? "2 GiB files" : "config unreadable");
        temp_dir home;
        const std::string folder = home.path + "/ZR Simulator/", statues = folder + "tracks/practice/statues";
        ASSERT_TRUE(test_write_file(folder + "config", huge ? "" : player));
        if (huge) {
            ASSERT_TRUE(test_write_file(statues, ""));
            for (const std::string &path : {folder + "config", statues})
                ASSERT_EQ(truncate(path.c_str(), 2147483648LL), 0);
        }
        std::vector<std::string> run = {"xvfb-run", "-a", "-s", "-screen 0 1024x768x24",
                                        test_binary_dir() + "/tools/zr-drive", "--quit", "32"};
        if (huge) run.insert(run.end(), {"--", "--track", "practice"});
        else run.insert(run.end() - 2, {"--fail-read", "config"});
        std::string out;
        ASSERT_EQ(test_run(run,
                           {"ZR_HOME=" + test_binary_dir() + "/game", "XDG_DATA_HOME=" + home.path, "HOME=" + home.path,
                            "-PLYX_LOGFILE", "-PLYX_OPTIONS"},
                           &out, 300),
                  0)
            << out;
        std::string log = test_read_file(folder + "lastlog.txt");
        std::vector<std::string> said = {"Warning: can't read '" + folder + "config' (" +
                                         (huge ? "2147483648 bytes, more than 1048576" : "permission denied") +
                                         "); it is not written over",
                                         "Warning: '" + folder + "config' could not be read and is not written over; "
                                         "the settings are kept in 'config.kept'"};
        if (huge)
            said.push_back("Warning: can't read '" + statues +
                           "' (2147483648 bytes, more than a track file may hold, 67108864); it is not written over");
        for (const std::string &line : said) EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
        if (huge) {
            EXPECT_NE(log.find("Max loading delay was"), std::string::npos) << log;
            struct stat st;
            for (const std::string &path : {folder + "config", statues}) {
                ASSERT_EQ(stat(path.c_str(), &st), 0);
                EXPECT_EQ(st.st_size, 2147483648LL) << path;
            }
        } else {
            EXPECT_EQ(test_read_file(folder + "config"), player);
        }
        EXPECT_EQ(test_read_file(folder + "config.kept").rfind("xres=640\nyres=480\n", 0), 0u);
        EXPECT_EQ(test_temporaries(home.path), std::vector<std::string>{});
    }
}

TEST(game_program, CommandLineErrorsEndBeforeTheWindow) {
    temp_dir t;
    struct {
        std::vector<std::string> args;
        const char *message;
    } cases[] = {
        {{"--erode", "nan"}, "Bad arg for --erode\n"},
        {{"--fugly=1"}, "bad option '--fugly=1'\n"},
        {{"--", "a", "b"}, "Too many files!\n"},
    };
    for (auto &c : cases) {
        std::vector<std::string> argv = {game_program()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string out;
        EXPECT_EQ(test_run(argv,
                           {"XDG_DATA_HOME=" + t.file("xdg"), "HOME=" + t.file("home"),
                            "-ZR_HOME", "-PLYX_LOGFILE", "-PLYX_OPTIONS"},
                           &out, 60.0),
                  1)
            << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_EQ(test_read_file(t.file("xdg/ZR Simulator/lastlog.txt")).find("Creating window"),
                  std::string::npos);
    }
}

TEST(game_program, TrackNamesStartTheRaceOrEndStartUp) {
    temp_dir t;
    std::string out;
    ASSERT_EQ(game_run_until(t, "Max loading delay was", &out, "--track practice"), 0) << out;
    game_expect_in_order(game_log(t), {"Resetting", "Cleaning up", "Analyzing lines",
                                       "Loading bikes", "Max loading delay was"});
    EXPECT_NE(test_read_file(t.file("xdg/ZR Simulator/config")).find("\ntrack=tracks/practice\n"),
              std::string::npos);

    temp_dir u;
    std::vector<std::string> env = {"XDG_DATA_HOME=" + u.file("xdg"), "HOME=" + u.file("home"),
                                    "-ZR_HOME", "-PLYX_LOGFILE", "-PLYX_OPTIONS"};
    EXPECT_EQ(test_run({game_program(), "--track", "nosuch"}, env, &out, 60.0), 1) << out;
    EXPECT_NE(out.find("No track named 'nosuch'\n"), std::string::npos) << out;
    EXPECT_EQ(test_read_file(u.file("xdg/ZR Simulator/lastlog.txt")).find("Resetting"),
              std::string::npos);
}

// A demo named on the command line: its track and riders load, and the program ends cleanly.
TEST(game_program, PlaysADemoNamedOnTheCommandLine) {
    temp_dir t;
    demo_header h;
    h.version = 6;
    h.finish_time = 0;
    h.finish_laps = 2;
    h.gate_drop_tick = 1792;
    h.track = "tracks/hillside";
    for (const char *number : {"21", "34"}) {
        demo_header_rider r;
        r.model = "yz250f";
        r.number = number;
        r.name = "Rider";
        h.riders.push_back(r);
    }
    std::string bytes = demo_header_text(h);
    uint32_t last = 0;
    for (int tick = 0; tick <= 1024; tick += 16) {
        std::vector<demo_state_record> records;
        for (int o = 0; o < 2; o++) {
            demo_state_record r = {o, (uint32_t)tick, {}};
            for (int i = 0; i < 39; i++) r.state[i] = (unsigned char)(128 + o);   // mid-track, level
            records.push_back(r);
        }
        demo_frame_append(bytes, last, tick, DEMO_FRAME_STATES, demo_states_payload(records));
    }
    std::string demo = t.file("race1.zrdemo");
    ASSERT_TRUE(test_write_file(demo, bytes));
    std::string out;
    EXPECT_EQ(game_run_until(t, "Loading bikes", &out, "--nosound '" + demo + "'"), 0) << out;
    std::vector<std::string> log = game_log(t);
    game_expect_in_order(log, {"Resetting", "Loading bikes"});
}

// Learning writes the level's lines to the home folder at shutdown, through a temporary file:
// the stock lines read back and written out give the stock member's bytes. Without it nothing
// is written.
TEST(game_program, LearnedLinesGoToTheHomeFolder) {
    temp_dir t, u, stock_home;
    std::string out;
    ASSERT_EQ(game_run_until(t, "Max loading delay was", &out, "--track practice --learn"), 0) << out;
    std::string folder = t.file("xdg/ZR Simulator/tracks/practice/");
    std::string written = test_read_file(folder + "lines_novice");
    EXPECT_FALSE(written.empty());
    EXPECT_EQ(test_temporaries(folder), std::vector<std::string>{});
    test_isolate_home(stock_home);
    setenv("ZR_HOME", (test_binary_dir() + "/game").c_str(), 1);
    vfs_build_index();
    char *stock = file_to_string("@tracks/practice/lines_novice");
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(written, std::string(stock));
    mem_free(stock);
    vfs_shutdown();

    ASSERT_EQ(game_run_until(u, "Max loading delay was", &out, "--track practice"), 0) << out;
    EXPECT_TRUE(test_read_file(u.file("xdg/ZR Simulator/tracks/practice/lines_novice")).empty());
}

// Start-up reads the file index, pictures and models ahead on a worker while the window opens;
// its log holds the same lines in the same order as a start-up that reads everything in turn
// (checking allocations keeps start-up on one thread), also where a picture the track names
// cannot be read.
TEST(game_program, ReadingAheadKeepsTheLogInOrder) {
    auto start_log = [](const std::vector<std::string> &env) {
        temp_dir t;
        test_write_file(t.file("xdg/ZR Simulator/tracks/practice/statues"),
                        "[120.000000 0.000000 120.000000] 0.000000 @broken.jm @broken.png null\n");
        test_write_file(t.file("xdg/ZR Simulator/broken.jm"), "JM2 999 bones\n");
        std::string out;
        EXPECT_EQ(game_run_until(t, "Max loading delay was", &out, "--track tracks/practice", env), 0) << out;
        std::vector<std::string> lines;
        for (const std::string &line : game_log(t)) {
            if (line.compare(0, 21, "Max loading delay was") == 0) break;
            lines.push_back(line.substr(0, line.find(t.path)));   // the home folder differs
        }
        return lines;
    };
    std::vector<std::string> ahead = start_log({"-ZR_CHECK_ALLOC"}), in_turn = start_log({"ZR_CHECK_ALLOC=1"});
    ASSERT_GT(ahead.size(), 30u);
    EXPECT_EQ(ahead, in_turn);
    game_expect_in_order(ahead, {"Creating OpenGL context", "Listing directories", "File index complete",
                                 "GL_VENDOR: ", "Resetting", "Loading statues",
                                 "Warning: bad bone count 999 in '@broken.jm'", "Loading bikes"});
}
