// Track scripts: the stock scripts' handlers and their load against the tick and reset budgets,
// scripts of every kind of work spending their budgets (a second's spread over its ticks, and a
// call's in one tick) as shares of a tick, a plain loop against the same loop in Debian's shared
// Duktape (bench_script_loop_debian), each hostile script's call against its backstop, and the
// longest call the heap cap still allows.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "core/tick.h"
#include "race/objects.h"
#include "race/race.h"
#include "race/track.h"
#include "script/script.h"
#include "tests/script/script_rows.h"
#include "tools/zrdatagen/datagen.h"

static const char LOOP[] = "var s = 0; for (var i = 0; i < 3000000; i++) { s += i & 7; }";

static std::string read_text(const std::string &path) {
    std::string out;
    if (FILE *f = fopen(path.c_str(), "rb")) {
        char buffer[65536];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
        fclose(f);
    }
    return out;
}

// The loop's seconds in Debian's build, as its program prints them; negative when it failed.
static double debian_loop_seconds() {
    FILE *p = popen(ZR_DEBIAN_LOOP, "r");
    if (!p) return -1;
    double seconds = -1;
    if (fscanf(p, "%lf", &seconds) != 1) seconds = -1;
    pclose(p);
    return seconds;
}

static double seconds_of(const std::chrono::steady_clock::time_point &start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One kind of work a script may do, as a function of its size n.
struct work_kind {
    const char *name;
    const char *body;
};

static const work_kind KINDS[] = {
    {"plain loop", "var s = 0; for (var i = 0; i < n; i++) s += i & 7;"},
    {"natives", "var s = 0; for (var i = 0; i < n; i++) s += Math.sin(i) + zr.get_elevation(i, i);"},
    {"objects", "var a = []; for (var i = 0; i < n; i++) a.push({ x: i, s: 'k' + i });"},
    {"join", "new Array(n).join('x');"},
    {"regexp", "for (var i = 0; i < n; i++) /^(a+)+$/.test('aaaaaaa!');"},
    {"string growth", "var s = ''; for (var i = 0; i < n; i++) s += 'abcdefgh';"},
    {"statues", "for (var i = 0; i < n; i++) zr.move_statue(0, 100 + i % 7, 0, 100, i % 5);"},
};

// A context running the kind's work of size n at every tick hook, and set_n to change n.
static void load_kind(const work_kind &k) {
    std::string text = std::string("var n = 1;\nfunction set_n(v) { n = Number(v); }\n") +
                       "zr.tic_handler = function (t) { " + k.body + " };\n";
    script_load_text(text.data(), text.size(), "tracks/bench/frills.js");
}

// The work of one tick hook at size n.
static long work_at(long n) {
    script_call(script_current, "set_n", std::to_string(n).c_str(), nullptr);
    script_call(script_current, "zr.tic_handler_", "0", nullptr);
    return script_current->last_work;
}

// The largest size whose tick hook does at most the given work (the work counts are exact, so
// halving finds it). Successive calls differ a little as the heap's tables grow: 3% is kept back.
static long size_for(long budget) {
    long work = budget - budget * 3 / 100;
    long lo = 1, hi = 2;
    while (work_at(hi) <= work && hi < (1L << 30)) {
        lo = hi;
        hi *= 2;
    }
    while (hi - lo > 1) {
        long mid = lo + (hi - lo) / 2;
        (work_at(mid) <= work ? lo : hi) = mid;
    }
    return lo;
}

// Each kind spending, in one case, a second's budget spread evenly over its 128 ticks and, in the
// other, a call's budget in one tick hook: the time of a tick's share against 10% of a tick.
static int scripts_at_their_budgets() {
    int failed = 0;
    double worst_second = 0, worst_call = 0;
    for (const work_kind &k : KINDS) {
        script_limits.call_work = 1L << 40;
        load_kind(k);
        long per_tick = size_for(SCRIPT_LIMITS.second_work / TICKS_PER_SECOND);
        long per_call = size_for(SCRIPT_LIMITS.call_work);
        script_limits = SCRIPT_LIMITS;
        // A second's budget: a second of tick hooks, not one of them stopped.
        script_call(script_current, "set_n", std::to_string(per_tick).c_str(), nullptr);
        int tick = 0;
        bench_stats second = bench_scaled(bench_runs(5, [&] {
                                              for (int i = 0; i < TICKS_PER_SECOND; i++) {
                                                  race_state.current_tick = tick++;
                                                  script_tic_hook();
                                              }
                                          }),
                                          TICK_SECONDS);
        if (!script_current) {
            printf("%s: stopped within its second's budget\n", k.name);
            failed = 1;
            load_kind(k);
        }
        // A call's budget in one hook.
        script_call(script_current, "set_n", std::to_string(per_call).c_str(), nullptr);
        bench_stats call = bench_runs(21, [&] { script_call(script_current, "zr.tic_handler_", "0", nullptr); });
        script_unload();
        printf("%-14s a second's budget (n %ld a tick): %s a tick, %.3g%% of a tick; a call's (n %ld): %s, %.3g%%\n",
               k.name, per_tick, bench_spread(second).c_str(), 100 * second.median / TICK_SECONDS, per_call,
               bench_spread(call).c_str(), 100 * call.median / TICK_SECONDS);
        worst_second = std::max(worst_second, second.median / TICK_SECONDS);
        worst_call = std::max(worst_call, call.median / TICK_SECONDS);
    }
    printf("scripts at a second's budget: the worst kind takes %.3g of a tick (target at most 0.1): %s\n",
           worst_second, worst_second <= 0.1 ? "met" : "MISSED");
    printf("scripts at a call's budget: the worst kind takes %.3g of a tick (target at most 0.1): %s\n", worst_call,
           worst_call <= 0.1 ? "met" : "MISSED");
    return failed | (worst_second > 0.1) | (worst_call > 0.1);
}

int main() {
    int failed = 0;
    const std::string stock = datagen_hillside_frills();

    // 1. Load: a fresh context, the prelude and the stock script's top level.
    script_fixture_rows();
    bench_stats load = bench_runs(20, [&] {
        script_load_text(stock.data(), stock.size(), "tracks/hillside/frills.js");
        script_unload();
    });
    failed |= bench_report_budget("script load (context, prelude, stock top level)", "load", load,
                                  "2% of the race reset's 0.25 s", 0.005);

    // 2. The stock handlers over 20 s of race time: a tick hook every tick, a frame hook every
    // second tick.
    const int ticks = 20 * TICKS_PER_SECOND;
    for (const char *track : {"practice", "hillside"}) {
        std::string text = std::string(track) == "hillside" ? stock : datagen_practice_frills();
        script_load_text(text.data(), text.size(), "tracks/stock/frills.js");
        bench_stats tick = bench_scaled(bench_runs(5, [&] {
                                            for (int t = 0; t < ticks; t++) {
                                                race_state.current_tick = t;
                                                script_tic_hook();
                                                if (t % 2 == 0) script_frame_hook();
                                            }
                                        }),
                                        1.0 / ticks);
        script_unload();
        std::string what = std::string(track) + "'s stock handlers per tick";
        printf("%s: %.3g%% of a tick\n", what.c_str(), 100 * tick.median / TICK_SECONDS);
        failed |= bench_report_budget(what.c_str(), "tick", tick, "1% of a tick", 0.01 * TICK_SECONDS);
    }

    // The scripts at their budgets.
    failed |= scripts_at_their_budgets();

    // 3. A plain loop here and in Debian's shared library.
    script_limits.load_work = 1L << 40;
    script_limits.load_seconds = 60;
    bench_stats ours = bench_runs(5, [&] {
        script_context *c = script_new();
        script_eval(c, LOOP, strlen(LOOP), "loop.js");
        script_free(c);
    });
    std::vector<double> theirs;
    for (int i = 0; i < 5; i++) theirs.push_back(debian_loop_seconds());
    if (*std::min_element(theirs.begin(), theirs.end()) <= 0) {
        printf("loop: Debian's build could not run (%s)\n", ZR_DEBIAN_LOOP);
        failed = 1;
    } else {
        failed |= bench_report("3e6-iteration loop", "ours", ours, "Debian's libduktape", bench_stats_of(theirs), 1.05);
    }
    script_limits = SCRIPT_LIMITS;

    // 4. Each hostile script: the time from the call to its return against the backstop its
    // budget stands far below.
    static const char *const hostile[] = {"hang_top.js",   "catch_loop.js",  "regexp.js",       "join_loop.js",
                                          "memory.js",     "recursion.js",   "getter.js",       "zr_null.js",
                                          "proxy.js",      "bad_utf8.js",    "nul.js",          "hang_tick.js",
                                          "storm_catch.js", "storm_wrapper.js"};
    double worst = 0;
    for (const char *name : hostile) {
        std::string text = read_text(std::string(ZR_SCRIPT_DATA) + "/" + name);
        bool tick_handler = text.find("zr.tic_handler") != std::string::npos;
        // A context as a race reset makes it; only the script's own call is timed, not the
        // context's making or freeing.
        script_context *c = script_new();
        script_register_natives_as(c, "zr");
        script_eval(c, script_prelude, strlen(script_prelude), "prelude");
        auto start = std::chrono::steady_clock::now();
        script_eval(c, text.data(), text.size(), name);
        double seconds = seconds_of(start), limit = SCRIPT_LIMITS.load_seconds;
        if (tick_handler) {
            start = std::chrono::steady_clock::now();
            script_call(c, "zr.tic_handler_", "0", nullptr);
            seconds = seconds_of(start);
            limit = SCRIPT_LIMITS.call_seconds;
        }
        printf("hostile %-16s %s against %s: %.3f (work %ld)\n", name, bench_time(seconds).c_str(),
               bench_time(limit).c_str(), seconds / limit, c->last_work);
        script_free(c);
        worst = std::max(worst, seconds / limit);
    }
    printf("hostile scripts: worst call %.3f of its backstop (target at most 0.5): %s\n", worst,
           worst <= 0.5 ? "met" : "MISSED");
    failed |= worst > 0.5;

    // 5. The longest single native call the heap cap allows: a default sort of the largest array
    // that fits. No target: it is how long a script can still hold one call.
    script_limits.load_work = 1L << 40;
    script_limits.load_seconds = 60;
    long fits = 0;
    for (long n = 1L << 16; n <= (1L << 24); n *= 2) {
        char text[256];
        snprintf(text, sizeof text, "var a = []; for (var i = 0; i < %ld; i++) a.push((i * 7919) %% %ld);", n, n);
        script_context *c = script_new();
        int good = script_eval(c, text, strlen(text), "fill.js");
        script_free(c);
        if (!good) break;
        fits = n;
    }
    char text[256];
    snprintf(text, sizeof text,
             "var a = []; for (var i = 0; i < %ld; i++) a.push((i * 7919) %% %ld); var t0 = Date.now();", fits, fits);
    script_context *c = script_new();
    script_eval(c, text, strlen(text), "fill.js");
    auto start = std::chrono::steady_clock::now();
    script_eval(c, "a.sort();", 9, "sort.js");
    printf("longest native call: a default sort of %ld numbers took %s (no target)\n", fits,
           bench_time(seconds_of(start)).c_str());
    script_free(c);
    track_lists_free();
    return failed;
}
