// The line files and the lap step: reading a full store of 22 rows x 45 slots x 240 points
// (about 10 MB) against one loading step's budget of 0.25 s, writing it (reported), pruning a
// crowded row of 45 lines of 1,600 points against 100 ms (with its ratio to reading the row's
// file), and the lap step of 160 scripted riders in one tick against 1% of a tick.
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "core/mem.h"
#include "core/stream.h"
#include "core/tick.h"
#include "race/laps.h"
#include "race/lines.h"
#include "race/race.h"
#include "race/robots.h"
#include "race/timing.h"

static void fill_store() {
    for (int r = 0; r < line_store.row_count; r++) {
        line_slot *row = line_store_row(r);
        for (int k = 0; k < LINE_SLOTS_PER_SEGMENT; k++) {
            line_slot &t = row[k];
            line_slot_clear(&t);
            t.points = (line_point *)mem_alloc_or_die(sizeof(line_point) * 240);
            for (int i = 0; i < 240; i++)
                t.points[i] = {1000.25f * std::sin(0.01f * (float)(i + k)), 12.5f + 0.001f * (float)i,
                               -733.0625f + 3.1f * (float)i, 55.125f - 0.1f * (float)k, 0.0625f * (float)(i % 7)};
            t.point_count = 240;
            t.recorded_time = 1200 + k;
            t.recorded_time_two = 2400 + k;
            t.passes = k;
            t.total_time_two = 2400 * k;
        }
    }
}

// One first-lap row of 45 lines of 1,600 points 2 ft apart: lanes along a winding course, a
// foot apart and wobbling, so that neighbours cross.
static void fill_crowded_row() {
    line_store_create(1);
    timing_gates.first_lap_timed = 1;
    line_slot *row = line_store_row(0);
    uint32_t seed = 12345;
    auto jitter = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (float)(seed >> 8) / (float)(1u << 24) * 4.0f - 2.0f;
    };
    for (int k = 0; k < LINE_SLOTS_PER_SEGMENT; k++) {
        line_slot &t = row[k];
        line_slot_clear(&t);
        t.points = (line_point *)mem_alloc_or_die(sizeof(line_point) * 1600);
        for (int i = 0; i < 1600; i++) {
            float u = 2.0f * (float)i, heading = 0.004f * u + 0.8f * std::sin(0.01f * u), side = (float)(k - 22);
            t.points[i] = {300 + 0.6f * u + 40 * std::sin(0.013f * u) - side * std::sin(heading) + jitter(), 10,
                           200 + 0.7f * u + 35 * std::cos(0.017f * u) + side * std::cos(heading) + jitter(), 40, 0};
        }
        t.point_count = 1600;
        t.recorded_time = 3000 + k;
        t.recorded_time_two = 6000 + k;
    }
}

// Pruning that row against reading its file: 0 when the prune takes at most 100 ms.
static int bench_prune(const bench_dir &dir) {
    fill_crowded_row();
    std::string path = dir.file("lines_crowded");
    file_stream *out = stream_open(path.c_str(), "wb");
    lines_write(out);
    stream_close(out);
    auto read = [&path] {
        file_stream *s = stream_open(path.c_str(), "rb");
        lines_read(s, "lines_crowded");
        stream_close(s);
    };
    bench_stats reading = bench_runs(5, read);
    std::vector<double> times;
    for (int run = 0; run < 5; run++) {
        read();
        auto start = std::chrono::steady_clock::now();
        autopilot_prune_lines();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    bench_stats prune = bench_stats_of(times);
    printf("a row of 45 lines of 1,600 points (%lld bytes): reading %s; pruning %s, ratio to reading %.3g\n",
           (long long)std::filesystem::file_size(path), bench_spread(reading).c_str(), bench_spread(prune).c_str(),
           prune.median / reading.median);
    line_store_free();
    timing_gates.first_lap_timed = 0;
    return bench_report_budget("pruning a row of 45 lines of 1,600 points", "autopilot_prune_lines", prune, "budget",
                               0.1);
}

// Four checkpoints 400 ft apart on a circle-free lap along x; every rider rides at 50 ft/s,
// each starting at its own place, so points are passed at the race's rate.
static int bench_gather(int slot, lap_sample_input *in) {
    *in = {};
    double x = std::fmod(slot * 37.0 + race_state.current_tick * (50.0 * TICK_SECONDS), 1600.0);
    in->position[0] = (float)x;
    in->position[2] = (float)(slot % 8);
    in->forward[0] = 1;
    in->speed = 50;
    in->tilt = 0.1f;
    in->down_flag = rider_table[slot].down_flag;
    return 1;
}

int main() {
    bench_dir dir;
    line_store_create(22);
    fill_store();
    std::string path = dir.file("lines_novice");
    bench_stats write = bench_runs(3, [&] {
        file_stream *s = stream_open(path.c_str(), "wb");
        lines_write(s);
        stream_close(s);
    });
    bench_stats read = bench_runs(5, [&] {
        file_stream *s = stream_open(path.c_str(), "rb");
        lines_read(s, "lines_novice");
        stream_close(s);
    });
    printf("writing a full store (%lld bytes): %s\n", (long long)std::filesystem::file_size(path),
           bench_spread(write).c_str());
    int failed = bench_report_budget("reading a full store", "lines_read", read, "one loading step", 0.25);
    line_store_free();
    failed |= bench_prune(dir);

    // The lap step: 160 people on a lap of 4 checkpoints (11 and 11 segments' store).
    plyx_array_init(&timing_gates.lap_list, sizeof(int), 8);
    for (int i = 0; i < 8; i++) {
        int v = i % 4;
        plyx_array_append(&timing_gates.lap_list, &v);
    }
    for (int c = 0; c < 4; c++) {
        timing_gates.checkpoints[c] = {};
        timing_gates.checkpoints[c].a[0] = 400.0f * (float)c + 200;
        timing_gates.checkpoints[c].b[0] = 1;
        timing_gates.checkpoints[c].value = 20;
    }
    timing_gates.count = 4;
    timing_gates.first_lap_length = timing_gates.lap_length = 4;
    timing_gates.first_lap_timed = timing_gates.lap_timed = 4;
    line_store_create(8);
    for (rider_slot &s : rider_table) {
        plyx_array_init(&s.timing_tics, sizeof(int), 4);
        for (growable_array &b : s.sample_buffers) plyx_array_init(&b, sizeof(line_point), 20);
        plyx_array_init(&s.working_line, sizeof(line_point), 20);
    }
    autopilot_gather_hook = bench_gather;
    race_state.final_lap = 1000000;
    const int ticks = 120 * TICKS_PER_SECOND;   // two minutes of racing
    bench_stats race = bench_runs(3, [&] {
        for (rider_slot &s : rider_table) {
            s.timing_count = 0;
            s.timing_tics.count = 0;
            s.finished = 0;
        }
        line_store_clear();
        for (race_state.current_tick = 0; race_state.current_tick < ticks; race_state.current_tick++)
            for (rider_slot &s : rider_table) autopilot_record_sample(&s);
    });
    failed |= bench_report_budget("the lap step of 160 riders", "one tick",
                                  bench_scaled(race, 1.0 / ticks), "1% of a tick", 0.01 * TICK_SECONDS);
    return failed;
}
