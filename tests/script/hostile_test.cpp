// Hostile scripts: each call returns, one console line names the file, a stopped script's hooks
// do nothing, and the next race's fresh context works.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "script/script.h"
#include "tests/script/script_test_support.h"
#include "tests/support/test_support.h"

namespace {

std::string data(const char *name) {
    return test_source_dir() + "/tests/script/data/" + name;
}

// After whatever happened, the next race's script runs.
void expect_fresh_context_works() {
    script_unload();
    const char *text = "var n = 0;\nzr.tic_handler = function () { n++; };\nfunction get() { return n; }\n";
    ASSERT_EQ(script_load_text(text, strlen(text), "tracks/t/frills.js"), 1);
    script_tic_hook();
    script_tic_hook();
    EXPECT_EQ(script_call(script_current, "get", nullptr), 2);
}

}  // namespace

// Work is counted, not timed: each script ends the same way on every machine.
TEST_F(script_fixture, HostileScripts) {
    const char *budget = "Warning: track script stopped: over its time budget";
    struct {
        const char *file;
        bool hooks;          // the hooks run it (else its top level does the harm)
        const char *error;   // the error line's text after the file name; null for none
        const char *stop;    // the stop line; null when the script runs on
        int lines = 1;       // error lines: one per failing handler
    } cases[] = {
        {"hang_top.js", false, nullptr, budget, 0},
        {"catch_loop.js", false, nullptr, budget, 0},
        {"join_loop.js", false, nullptr, budget, 0},
        {"regexp.js", false, ":4: RangeError: regexp step limit", nullptr},
        {"memory.js", false, nullptr, budget, 0},
        {"recursion.js", false, ":2: RangeError: C stack depth limit", nullptr},
        {"bad_utf8.js", false, ": SyntaxError: source decode failed", nullptr},
        {"nul.js", false, ":1: SyntaxError", nullptr},
        {"hang_tick.js", true, nullptr, budget, 0},
        {"getter.js", true, ":1: Error: getter", nullptr},
        {"zr_null.js", true, ": can't find frame_handler_", nullptr, 2},
        {"proxy.js", true, ": 1", nullptr, 2},
    };
    for (auto &k : cases) {
        SCOPED_TRACE(k.file);
        console_clear();
        std::string path = data(k.file);
        ASSERT_EQ(script_load(path.c_str()), 1);
        if (k.hooks) {
            for (int i = 0; i < 3; i++) {
                race_state.current_tick = i;
                script_tic_hook();
                script_frame_hook();
            }
        }
        std::string line = std::string("javascript error: ") + path;
        EXPECT_EQ(console_count(line.c_str()), k.lines) << console_dump();
        if (k.error) {
            EXPECT_GE(console_count((line + k.error).c_str()), 1) << console_dump();
        }
        bool stopped = script_current == nullptr;
        if (!stopped) {
            EXPECT_LE(script_current->bytes, SCRIPT_LIMITS.heap_bytes);
        }
        EXPECT_EQ(stopped, k.stop != nullptr);
        EXPECT_EQ(console_count("Warning: track script stopped"), stopped ? 1 : 0) << console_dump();
        if (k.stop) {
            EXPECT_EQ(console_count(k.stop), 1) << console_dump();
        }
        // A stopped script's hooks do nothing; a live one prints no more errors.
        script_tic_hook();
        script_frame_hook();
        EXPECT_EQ(console_count("javascript error: "), k.lines);
        expect_fresh_context_works();
        script_unload();
    }
}

TEST_F(script_fixture, OversizedFileIsRefused) {
    temp_dir dir;
    std::string path = dir.file("frills.js");
    ASSERT_TRUE(test_write_file(path, std::string(16 << 20, ' ')));
    EXPECT_EQ(script_load(path.c_str()), 0);
    EXPECT_EQ(script_current, nullptr);
    EXPECT_EQ(console_count("file too large"), 1);
}
