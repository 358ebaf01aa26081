// The scripts' work budgets: a script is stopped at the same tick however busy the machine is,
// the stock scripts use a small share of each budget, a call held by failing allocations under
// many catch clauses ends within a bounded multiple of its budget, and allocations that keep
// failing stop a script.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "race/race.h"
#include "race/track.h"
#include "script/script.h"
#include "tests/script/script_rows.h"
#include "tests/script/script_test_support.h"
#include "tests/support/test_support.h"
#include "tools/zrdatagen/datagen.h"

namespace {

std::string data_text(const char *name) {
    return test_read_file(test_source_dir() + "/tests/script/data/" + name);
}

// What a run of a script over the race's first seconds did.
struct budget_run {
    int stopped_at = -1;     // the tick whose hook stopped it, or -1
    long most_call = 0;      // the most work of one tick hook
    long most_second = 0;    // the most work of the tick hooks of one second
    std::string console;
};

// Loads the text as a race reset does and runs the tick hook every tick and the frame hook every
// second tick, as ride-log script does, over the windsock and flag rows the stock scripts move.
budget_run run_script(const std::string &text, int seconds) {
    budget_run r;
    console_clear();
    script_fixture_rows();
    EXPECT_EQ(script_load_text(text.data(), text.size(), "tracks/t/frills.js"), 1);
    for (int tick = 0; tick < seconds * 128 && script_current; tick++) {
        race_state.current_tick = tick;
        script_tic_hook();
        if (!script_current) {
            r.stopped_at = tick;
            break;
        }
        r.most_call = std::max(r.most_call, script_current->last_work);
        r.most_second = std::max(r.most_second, script_current->second_work);
        if (tick % 2 == 0) script_frame_hook();
    }
    r.console = console_dump();
    script_unload();
    track_lists_free();
    return r;
}

// A busy machine: a helper thread spinning until the object goes.
struct spinner {
    std::atomic<bool> stop{false};
    std::thread thread{[this] {
        volatile unsigned long n = 0;
        while (!stop.load(std::memory_order_relaxed)) n = n + 1;
    }};
    ~spinner() {
        stop = true;
        thread.join();
    }
};

const char *const OVER_BUDGET = "Warning: track script stopped: over its time budget";

}  // namespace

TEST_F(script_fixture, BudgetTableStopsAtTheSameTickUnderLoad) {
    struct {
        const char *name;
        std::string text;
        bool stops;   // within the first second
    } cases[] = {
        {"tight loop", "zr.tic_handler = function (t) { for (;;) {} };\n", true},
        // About 5 ms a tick in a release build: over a call's budget at once.
        {"5 ms a tick",
         "zr.tic_handler = function (t) { var s = 0; for (var i = 0; i < 80000; i++) s += i & 7; };\n", true},
        // The rest stay within a call's budget and go over the second's within its first second.
        {"most of a call's budget a tick",
         "zr.tic_handler = function (t) { var s = 0; for (var i = 0; i < 4500; i++) s += i & 7; };\n", true},
        {"slow regexp",
         "var s = 'aaaaaaaaa!';\n"
         "zr.tic_handler = function (t) { for (var i = 0; i < 3; i++) /^(a+)+$/.test(s); };\n",
         true},
        {"allocation loop",
         "var keep = [];\n"
         "zr.tic_handler = function (t) {\n"
         "  keep = [];\n"
         "  for (var i = 0; i < 300; i++) keep.push({ x: i, s: 'k' + i });\n"
         "};\n",
         true},
        {"join loop", "zr.tic_handler = function (t) { new Array(2000).join('x'); };\n", true},
        {"light handler", "var n = 0;\nzr.tic_handler = function (t) { n += Math.sin(t); };\n", false},
        {"practice", datagen_practice_frills(), false},
        {"hillside", datagen_hillside_frills(), false},
    };
    for (auto &k : cases) {
        SCOPED_TRACE(k.name);
        budget_run quiet = run_script(k.text, 3);
        budget_run busy;
        {
            spinner load;
            busy = run_script(k.text, 3);
        }
        EXPECT_EQ(quiet.stopped_at, busy.stopped_at);
        EXPECT_EQ(quiet.console, busy.console);
        if (k.stops) {
            EXPECT_GE(quiet.stopped_at, 0);
            EXPECT_LT(quiet.stopped_at, 128);
            EXPECT_NE(quiet.console.find(OVER_BUDGET), std::string::npos) << quiet.console;
        } else {
            EXPECT_EQ(quiet.stopped_at, -1) << quiet.console;
            EXPECT_EQ(quiet.console.find("Warning"), std::string::npos) << quiet.console;
        }
    }
}

TEST_F(script_fixture, StockScriptsUseUnderFivePercentOfTheirBudgets) {
    for (const std::string &text : {datagen_practice_frills(), datagen_hillside_frills()}) {
        budget_run r = run_script(text, 20);
        EXPECT_EQ(r.stopped_at, -1);
        EXPECT_GT(r.most_call, 0);
        EXPECT_LT(r.most_call, SCRIPT_LIMITS.call_work / 20);
        EXPECT_LT(r.most_second, SCRIPT_LIMITS.second_work / 20);
    }
}

// Each second of race clock has its own budget: a script spending 40% of it a second runs on;
// going back (a demo's seek) starts the second afresh.
TEST_F(script_fixture, EachSecondOfRaceClockHasItsOwnBudget) {
    const char *text = "zr.tic_handler = function (t) { var s = 0; for (var i = 0; i < 1300; i++) s += i; };\n";
    ASSERT_EQ(script_load_text(text, strlen(text), "tracks/t/frills.js"), 1);
    for (int tick = 0; tick < 10 * 128; tick++) {
        race_state.current_tick = tick % 700;
        script_tic_hook();
        ASSERT_NE(script_current, nullptr) << tick;
    }
    long per_tick = script_current->last_work;
    EXPECT_GT(per_tick * 128, SCRIPT_LIMITS.second_work / 5);
    EXPECT_LT(per_tick * 128, SCRIPT_LIMITS.second_work / 2);
}

// Failing allocations under many catch clauses, each costing a collection over a nearly full
// heap: every call ends within its budget twice over and the largest single charge, the way the
// engine is left however deep the catches go.
TEST_F(script_fixture, ScriptInARefusalStormEndsWithinItsBound) {
    for (const char *name : {"storm_catch.js", "storm_wrapper.js"}) {
        SCOPED_TRACE(name);
        std::string text = data_text(name);
        // Through the hooks: stopped at the first tick, with the one line.
        console_clear();
        race_state = {};
        ASSERT_EQ(script_load_text(text.data(), text.size(), name), 1);
        ASSERT_NE(script_current, nullptr) << console_dump();
        script_tic_hook();
        EXPECT_EQ(script_current, nullptr);
        EXPECT_EQ(console_count(OVER_BUDGET), 1) << console_dump();
        EXPECT_EQ(console_count("javascript error"), 0) << console_dump();
        // The same call made directly: its counted work is within the bound.
        script_context *c = script_new();
        ASSERT_NE(c, nullptr);
        script_register_natives_as(c, "zr");
        ASSERT_EQ(script_eval(c, script_prelude, strlen(script_prelude), "prelude"), 1);
        ASSERT_EQ(script_eval(c, text.data(), text.size(), name), 1) << script_error_text(c);
        EXPECT_GT(c->bytes, SCRIPT_LIMITS.heap_bytes / 10 * 9);   // the heap is full
        EXPECT_NE(script_call(c, "zr.tic_handler_", "0", nullptr), 0);
        EXPECT_TRUE(c->over_budget);
        long bound = 2 * SCRIPT_LIMITS.call_work + (long)(SCRIPT_LIMITS.heap_bytes / SCRIPT_COLLECT_BYTES);
        EXPECT_LE(c->last_work, bound);
        script_free(c);
    }
}

// An allocation that fails in every call stops the script after SCRIPT_FAILING_CALLS_MAX calls in
// a row; one call without a failure starts the count again.
TEST_F(script_fixture, AllocationsFailingEveryCallStopTheScript) {
    script_limits.second_work = SCRIPT_LIMITS.second_work * 100;   // the count, not the budget
    const char *text =
        "var fail = true;\n"
        "zr.tic_handler = function (t) {\n"
        "  if (fail) try { new Uint8Array(400000000); } catch (e) {}\n"
        "};\n"
        "function set_fail(f) { fail = f == '1'; }\n";
    ASSERT_EQ(script_load_text(text, strlen(text), "tracks/t/frills.js"), 1);
    int tick = 0;
    for (; tick < SCRIPT_FAILING_CALLS_MAX - 1; tick++) {
        race_state.current_tick = tick;
        script_tic_hook();
    }
    ASSERT_NE(script_current, nullptr);
    script_call(script_current, "set_fail", "0", nullptr);
    script_tic_hook();
    script_call(script_current, "set_fail", "1", nullptr);
    for (int i = 0; i < SCRIPT_FAILING_CALLS_MAX - 1; i++) script_tic_hook();
    ASSERT_NE(script_current, nullptr) << console_dump();
    EXPECT_EQ(console_count("Warning"), 0) << console_dump();
    script_tic_hook();
    EXPECT_EQ(script_current, nullptr);
    EXPECT_EQ(console_count("Warning: track script stopped: out of memory"), 1) << console_dump();
}
