// The stock tracks' timing gates through the game's reader and writer, and the track hash over
// the files that make a track ride as it does.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/digest.h"
#include "core/folders.h"
#include "core/mem.h"
#include "core/stream.h"
#include "core/util.h"
#include "core/vfs.h"
#include "race/lines.h"
#include "race/objects.h"
#include "race/robots.h"
#include "bike/shape.h"
#include "race/race.h"
#include "race/start_gate.h"
#include "race/timing.h"
#include "race/track.h"
#include "race/track_hash.h"
#include "terrain/terrain.h"
#include "tests/support/gl_test_window.h"
#include "tests/support/test_support.h"

namespace {

struct stock_fixture {
    temp_dir home;
    stock_fixture() {
        test_isolate_home(home);
        setenv("ZR_HOME", (test_binary_dir() + "/game").c_str(), 1);
        vfs_shutdown();
        vfs_build_index();
        track_lists_create();
        console_clear();
    }
    ~stock_fixture() {
        track_lists_free();
        track_name = nullptr;
        vfs_shutdown();
    }
};

// The file's bytes as the game reads them ("" when missing).
std::string member(const std::string &name) {
    file_stream *s = stream_open(name.c_str(), "rb");
    if (!s) return "";
    std::string bytes;
    char buffer[4096];
    int n;
    while ((n = stream_read(s, buffer, (int)sizeof buffer)) > 0) bytes.append(buffer, (size_t)n);
    stream_close(s);
    return bytes;
}

int lap_entry(int i) {
    return ((const int *)timing_gates.lap_list.items)[i];
}

}  // namespace

TEST(race_stock_gates, AcceptedWrittenBackAlikeAndStartPlacesClear) {
    stock_fixture f;
    struct {
        const char *track;
        int checkpoints, gates, timed, rows;
        float radius;
        int lanes, start_lines;
    } cases[] = {{"tracks/practice", 6, 4, 6, 6, 15, 4, 8}, {"tracks/hillside", 12, 40, 11, 2, 20, 6, 40}};
    // The player's guide counts the gates the stock tracks have.
    std::string readme = test_read_file(test_source_dir() + "/README.md");
    std::replace(readme.begin(), readme.end(), '\n', ' ');   // a sentence may wrap
    std::string told = "The stock tracks have " + std::to_string(cases[0].gates) + " (practice) and " +
                       std::to_string(cases[1].gates) + " (hillside) gates";
    EXPECT_NE(readme.find(told), std::string::npos) << told;
    for (auto &c : cases) {
        SCOPED_TRACE(c.track);
        track_name = util_intern(c.track);
        std::string file = std::string("@") + c.track + "/timing_gates";
        track_read_timing_gates(file.c_str());
        ASSERT_EQ(timing_gates.count, c.checkpoints);
        EXPECT_EQ(race_state.gate_count, c.gates);
        EXPECT_EQ(timing_gates.first_lap_length, c.checkpoints);
        EXPECT_EQ(timing_gates.lap_length, c.checkpoints);
        EXPECT_EQ(timing_gates.first_lap_timed, c.timed);
        EXPECT_EQ(timing_gates.lap_timed, c.timed);
        EXPECT_EQ(lap_entry(c.checkpoints - 1), 0);   // each lap ends at the finish line
        for (int g = 0; g < c.gates; g++) {
            EXPECT_GE(starting_gates[g].statue, 0);
            EXPECT_STREQ(starting_gates[g].shape, "@startgate.shp");
            const statue &arm = ((const statue *)track_statues.items)[starting_gates[g].statue];
            ASSERT_NE(arm.shape, nullptr);
            EXPECT_EQ(arm.shape->count, 15);
        }
        // Every start place of the rows lies outside the pass zones of the first three entries.
        for (int k = 0; k < c.gates * c.rows; k++) {
            float p[3], yaw;
            race_start_place(k, p, &yaw);
            EXPECT_FLOAT_EQ(yaw, starting_gates[0].angle);
            for (int position = 0; position < 3; position++) {
                const checkpoint &cp = timing_gates.checkpoints[lap_entry(position) % TIMING_NO_SEGMENT];
                EXPECT_FLOAT_EQ(cp.value, c.radius);
                double dx = p[0] - cp.a[0], dz = p[2] - cp.a[2];
                bool inside = dx * dx + dz * dz <= (double)cp.value * cp.value;
                EXPECT_FALSE(inside && dx * cp.b[0] + dz * cp.b[2] >= 0) << "start " << k;
            }
        }
        // Gate 0 stands on the inside of the first turn: the course turns towards it.
        const checkpoint *turned = nullptr;
        for (int i = 0; i < timing_gates.count && !turned; i++) {
            const checkpoint &cp = timing_gates.checkpoints[lap_entry(i) % TIMING_NO_SEGMENT];
            if (std::fabs(cp.b[0] * cos(starting_gates[0].angle) - cp.b[2] * sin(starting_gates[0].angle)) > 0.1)
                turned = &cp;
        }
        ASSERT_NE(turned, nullptr);
        const checkpoint &next = *turned;
        // Across the riders' way (to their right): the turn's side and gate 0's side of the gates.
        float across_x = cosf(starting_gates[0].angle), across_z = -sinf(starting_gates[0].angle);
        float centre = 0;
        for (int g = 0; g < c.gates; g++)
            centre += (starting_gates[g].position[0] * across_x + starting_gates[g].position[2] * across_z) / (float)c.gates;
        float gate0 = starting_gates[0].position[0] * across_x + starting_gates[0].position[2] * across_z - centre;
        EXPECT_GT(gate0 * (next.b[0] * across_x + next.b[2] * across_z), 0.0f);
        // The three line files fit the gates and read back to the same bytes.
        for (int level = 0; level < 3; level++) {
            std::string lines = std::string("@") + c.track + "/" + lines_file_name(level);
            file_stream *in = stream_open(lines.c_str(), "rb");
            ASSERT_NE(in, nullptr) << lines;
            console_clear();
            lines_read(in, lines.c_str());
            stream_close(in);
            EXPECT_STREQ(console_log.lines[0], "") << lines;
            EXPECT_EQ(line_row_used(0), c.start_lines) << lines;
            for (int r = 1; r < line_store.row_count; r++) EXPECT_EQ(line_row_used(r), c.lanes) << lines << " row " << r;
            char problem[200] = "";
            EXPECT_EQ(autopilot_check_joins(problem, sizeof problem), 1) << problem;
            std::string copy = f.home.file("copy");
            file_stream *out = stream_open(copy.c_str(), "wb");
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(lines_write(out), 1);
            stream_close(out);
            EXPECT_EQ(test_read_file(copy), member(lines)) << lines;
        }
        line_store_clear();
        // Saving the loaded gates gives the stock bytes.
        std::string stock = member(file);
        ASSERT_EQ(track_write_timing_gates(), 1);
        EXPECT_EQ(test_read_file(f.home.file("xdg/ZR Simulator/" + std::string(c.track) + "/timing_gates")), stock);
        for (int i = 0; i < track_statues.count; i++) track_free_statue(i);
        track_statues.count = 0;
    }
}

// The hillside's field of 40 stands each at a gate of its own, and no rider has another one
// straight ahead of it (within 2 ft across) nearer than 15 ft: robots leave the gate straight
// ahead for two seconds, and one that launches sooner than the rider 10 ft ahead of it runs
// into it. The next 40 riders take the race's own rows midway between the tiers.
TEST(race_stock_gates, HillsideFieldLeavesTheGatesWithRoomAhead) {
    stock_fixture f;
    track_name = util_intern("tracks/hillside");
    track_read_timing_gates("@tracks/hillside/timing_gates");
    ASSERT_GE(race_state.gate_count, 40);
    float ahead_x = -sinf(starting_gates[0].angle), ahead_z = -cosf(starting_gates[0].angle);
    std::vector<std::array<float, 3>> places(80);
    for (int k = 0; k < 80; k++) {
        float yaw;
        race_start_place(k, places[(size_t)k].data(), &yaw);
        EXPECT_FLOAT_EQ(yaw, starting_gates[0].angle);
    }
    for (int k = 0; k < 80; k++)
        for (int j = 0; j < 80; j++) {
            if (j == k) continue;
            float dx = places[(size_t)j][0] - places[(size_t)k][0], dz = places[(size_t)j][2] - places[(size_t)k][2];
            float ahead = dx * ahead_x + dz * ahead_z, across = dx * -ahead_z + dz * ahead_x;
            if (std::fabs(across) >= 2) continue;
            EXPECT_GE(std::fabs(ahead), 9.9f) << "places " << k << " and " << j;   // the race's own rows
            if (k < 40 && j < 40) { EXPECT_FALSE(ahead >= 0 && ahead < 15) << "place " << j << " ahead of " << k; }
        }
    for (int i = 0; i < track_statues.count; i++) track_free_statue(i);
    track_statues.count = 0;
}

// The hash is RIPEMD-160 over terrain.hf, terrain.png, texturelist, tilemap, tileinfo,
// timing_gates, statues and each distinct statue shape, a missing file adding nothing.
TEST(race_stock_gates, TrackHash) {
    stock_fixture f;
    gl_test_window window(320, 320);
    ASSERT_NE(window.w, nullptr);
    std::vector<std::string> shapes;   // the distinct statue shapes of the last load, in row order
    auto load = [&shapes] {
        track_name = util_intern("tracks/practice");
        vfs_shutdown();
        vfs_build_index();
        EXPECT_EQ(track_load(), 1);
        std::string hash((const char *)track_hash, 20);
        shapes.clear();
        const statue *rows = (const statue *)track_statues.items;
        for (int i = 0; i < track_statues.count; i++)
            if (rows[i].shape && rows[i].shape->name &&
                std::find(shapes.begin(), shapes.end(), rows[i].shape->name) == shapes.end())
                shapes.push_back(rows[i].shape->name);
        track_unload();
        return hash;
    };
    // The practice track has no "terrain.png" or "texturelist"; its statues follow the four
    // gate arms, which share one shape.
    ASSERT_EQ(member("@tracks/practice/terrain.png"), "");
    ASSERT_EQ(member("@tracks/practice/texturelist"), "");
    std::string stock = load();
    ASSERT_FALSE(shapes.empty());
    EXPECT_EQ(shapes[0], "@startgate.shp");
    std::string bytes;
    for (const char *file : {"terrain.hf", "tilemap", "tileinfo", "timing_gates", "statues"})
        bytes += member(std::string("@tracks/practice/") + file);
    for (const std::string &shape : shapes) bytes += member(shape);
    ripemd160_state s;
    ripemd160_init(&s);
    ripemd160_update(&s, bytes.data(), bytes.size());
    ripemd160_final(&s);
    EXPECT_EQ(stock, std::string((const char *)s.digest, 20));
    EXPECT_STREQ(track_description, nullptr);

    // Files outside the hash change nothing; a changed gate shape does.
    std::string track_home = f.home.file("xdg/ZR Simulator/tracks/practice");
    ASSERT_TRUE(test_write_file(track_home + "/decals", "\n"));
    ASSERT_TRUE(test_write_file(track_home + "/lines_novice", "ct03 12\n"));
    EXPECT_EQ(load(), stock);
    ASSERT_TRUE(test_write_file(f.home.file("xdg/ZR Simulator/startgate.shp"), member("@startgate.shp") + "\n"));
    EXPECT_NE(load(), stock);
}
