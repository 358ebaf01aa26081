// The stock tracks loaded whole, as a race loads them: every trackside object the generator
// placed arrives without a warning, the statue and billboard files written back by the game are
// the generator's bytes, and every file the object files name is in the stock data.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bike/shape.h"
#include "core/console.h"
#include "core/util.h"
#include "core/vfs.h"
#include "gfx/model.h"
#include "gfx/texture.h"
#include "present/camera.h"
#include "present/scene.h"
#include "race/contacts.h"
#include "race/flaggers.h"
#include "race/objects.h"
#include "race/particles.h"
#include "race/start_gate.h"
#include "race/timing.h"
#include "race/track.h"
#include "race/track_hash.h"
#include "tests/support/gl_test_window.h"
#include "tests/support/test_support.h"
#include "tools/zrdatagen/datagen.h"
#include "tools/zrdatagen/trackgen.h"
#include "tools/zrdatagen/trackside.h"

namespace {

struct stock_track_env {
    temp_dir t;
    std::string home;
    std::unique_ptr<gl_test_window> window;
    stock_track_env() {
        test_isolate_home(t);
        home = t.file("xdg/ZR Simulator/");
        setenv("ZR_HOME", (test_binary_dir() + "/game").c_str(), 1);
        vfs_build_index();
        window.reset(new gl_test_window);
        track_lists_create();
        scene_lists_create();
    }
    ~stock_track_env() {
        if (track_name) track_unload();
        scene_lists_free();
        track_lists_free();
        tex_purge(1);
        vfs_shutdown();
    }
};

int warnings() {
    int n = 0;
    for (int i = 0; i < CONSOLE_LINES; i++) n += strncmp(console_log.lines[i], "Warning: ", 9) == 0;
    return n;
}

std::string console_text() {
    std::string all;
    for (int i = 0; i < CONSOLE_LINES; i++) all += console_log.lines[(console_log.head + i) % CONSOLE_LINES];
    return all;
}

// Every "@" name of a text, colour tags taken off.
std::vector<std::string> data_names(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream words(text);
    std::string w;
    while (words >> w) {
        if (w.size() > 8 && w[0] == '#' && w[7] == '#') w = w.substr(8);
        if (!w.empty() && w[0] == '@') out.push_back(w);
    }
    return out;
}

}  // namespace

TEST(race_track_files, StockTracksLoadWithEveryObject) {
    stock_track_env env;
    for (bool hillside : {false, true}) {
        const char *name = hillside ? "tracks/hillside" : "tracks/practice";
        SCOPED_TRACE(name);
        datagen_trackside s = datagen_trackside_of(hillside ? datagen_hillside_track() : datagen_practice_track(),
                                                   hillside);
        console_clear();
        track_name = util_intern(name);
        ASSERT_EQ(track_load(), 1);
        EXPECT_EQ(warnings(), 0) << console_text();

        // The windsock, banners, tents and bales, and on the hillside the start tower.
        int statues = 1 + (int)(s.banners.size() + s.tents.size() + s.bale_stacks.size()) + (hillside ? 1 : 0);
        EXPECT_EQ(track_statues.count - track_first_file_statue, statues);
        EXPECT_EQ(track_billboards.count - track_first_file_billboard,
                  (int)(s.flags.size() + s.spectators.size() + s.trees.size()));
        int flagger_billboards = hillside ? 2 + (int)s.gate_flaggers.size() : 0;
        EXPECT_EQ(track_first_file_billboard - flagger_billboards, PARTICLE_COUNT);
        EXPECT_EQ(track_flaggers.count, hillside ? 4 : 0);
        EXPECT_EQ(track_flagger_setup.start_billboard >= 0, hillside);
        EXPECT_EQ(track_flagger_setup.walk_time, hillside ? 2.0f : 1.0f);
        EXPECT_EQ(camera_trackside_count(), (int)s.cameras.size());
        EXPECT_EQ(scene_flares.count, hillside ? 1 : 0);
        EXPECT_EQ(track_lighting.far_plane, hillside ? 6000.0f : 2000.0f);
        EXPECT_EQ(track_lighting.near_plane, 0.25f);
        for (uint32_t face : track_lighting.sky) EXPECT_NE(face, 0u);
        EXPECT_NE(track_lighting.sky_env, 0u);
        EXPECT_NE(track_map_texture, 0u);   // "map.png", the HUD's map
        // The windsock is statue 0: no shape, so scripts may move it; bales and banners are solid.
        const statue *rows = (const statue *)track_statues.items + track_first_file_statue;
        EXPECT_EQ(rows[0].shape, nullptr);
        EXPECT_NE(rows[statues - 1].shape, nullptr);
        int hashed = 0;
        for (uint8_t b : track_hash) hashed |= b;
        EXPECT_NE(hashed, 0);
        uint8_t first_hash[20];
        memcpy(first_hash, track_hash, sizeof first_hash);

        // Written back by the game: the generator's bytes.
        ASSERT_EQ(track_write_statues(), 1);
        ASSERT_EQ(track_write_billboards(), 1);
        std::string folder = env.home + name + "/";
        EXPECT_EQ(test_read_file(folder + "statues"),
                  hillside ? datagen_hillside_statues() : datagen_practice_statues());
        EXPECT_EQ(test_read_file(folder + "billboards"),
                  hillside ? datagen_hillside_billboards() : datagen_practice_billboards());
        track_unload();

        // The same files (now the home copies) give the same hash.
        vfs_build_index();
        track_name = util_intern(name);
        ASSERT_EQ(track_load(), 1);
        EXPECT_EQ(memcmp(first_hash, track_hash, sizeof first_hash), 0);
        track_unload();
    }
}

// A home copy of a track file of 2 GiB is refused by its size before a byte of it is read (the
// track's hash and its reader alike) and one that can't be read (a file of another user with mode
// 000, made so by the read hook since tests may run as root) is said, never passed over
// silently for the stock file; neither is written over by a save.
TEST(race_track_files, HomeCopiesTooLargeOrUnreadableAreSaidAndNotWrittenOver) {
    stock_track_env env;
    const char *name = "tracks/practice";
    std::string folder = env.home + name + "/", mine = "[1 2 3] 4 5 @mine.png\n";
    ASSERT_TRUE(test_write_file(folder + "statues", ""));
    ASSERT_EQ(truncate((folder + "statues").c_str(), 2147483648LL), 0);
    ASSERT_TRUE(test_write_file(folder + "billboards", mine));
    path_fail_reads = {"billboards"};
    vfs_shutdown();
    vfs_build_index();
    console_clear();
    track_name = util_intern(name);
    long long before = test_bytes_read();
    ASSERT_EQ(track_load(), 1);
    EXPECT_LT(test_bytes_read() - before, 1LL << 30);
    std::string said = console_text();
    EXPECT_NE(said.find("Warning: can't read '" + folder + "statues' (2147483648 bytes, more than a track file may "
                        "hold, 67108864); it is not written over"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("Warning: can't read '" + folder + "billboards' (permission denied); it is not written over"),
              std::string::npos)
        << said;
    EXPECT_EQ(track_statues.count, track_first_file_statue);
    EXPECT_EQ(track_write_statues(), 0);
    EXPECT_EQ(track_write_billboards(), 0);
    struct stat st;
    ASSERT_EQ(stat((folder + "statues").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 2147483648LL);
    EXPECT_EQ(test_read_file(folder + "billboards"), mine);
    EXPECT_EQ(test_temporaries(env.t.path), std::vector<std::string>{});
    path_fail_reads.clear();
    track_unload();
}

namespace {

// A hay bale as it stands on a track: its box's centre and up axis, and its statue's row.
struct standing_bale {
    vec3 centre, up;
    int row;
};

// Every hay bale of the loaded track's statues, read from its shape: a statue with a bale shape
// holds a bale for each DATAGEN_BALE_HEIGHT band its spheres fill, the bale's centre the middle of
// that band's spheres, turned and placed as the statue is; its up axis the statue's.
std::vector<standing_bale> standing_bales() {
    std::vector<standing_bale> out;
    const statue *rows = (const statue *)track_statues.items;
    for (int row = 0; row < track_statues.count; row++) {
        const statue &st = rows[row];
        if (!st.shape || !strstr(shape_name(st.shape), "haybale")) continue;
        const collision_shape *body = st.shape->source_shape ? st.shape->source_shape : st.shape;
        std::vector<vec3> sum;
        std::vector<int> count;
        for (int k = 0; k < body->count; k++) {
            const vec3 c = body->rows[k].centre;
            const size_t band = (size_t)std::max(0, (int)(c.y / DATAGEN_BALE_HEIGHT));
            if (band >= sum.size()) sum.resize(band + 1, {0, 0, 0}), count.resize(band + 1, 0);
            sum[band] = {sum[band].x + c.x, sum[band].y + c.y, sum[band].z + c.z};
            count[band]++;
        }
        const float *m = st.orientation;   // row-major; columns right, up, forward
        const vec3 up = {m[1], m[4], m[7]};
        for (size_t band = 0; band < sum.size(); band++) {
            if (!count[band]) continue;
            const vec3 c = {sum[band].x / count[band], sum[band].y / count[band], sum[band].z / count[band]};
            out.push_back({{st.x + m[0] * c.x + m[1] * c.y + m[2] * c.z, st.y + m[3] * c.x + m[4] * c.y + m[5] * c.z,
                            st.z + m[6] * c.x + m[7] * c.y + m[8] * c.z},
                           up, row});
        }
    }
    return out;
}

float distance(vec3 a, vec3 b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

}  // namespace

// The stock rows of bales, on flat ground and on the corners' banks alike: every bale lies on
// the ground or square on the one below it (its centre a bale's height up that one's axis, tilted
// alike), and every stack is one statue of DATAGEN_BALE_STACK bales, so it stands, moves and is
// counted as one.
TEST(race_track_files, StockBaleStacksStandAsOne) {
    stock_track_env env;
    for (const char *name : {"tracks/practice", "tracks/hillside"}) {
        SCOPED_TRACE(name);
        track_name = util_intern(name);
        ASSERT_EQ(track_load(), 1);
        std::vector<standing_bale> bales = standing_bales();
        ASSERT_GT(bales.size(), 60u);
        std::set<int> rows;
        float worst = 0, steepest = 0;
        int on_others = 0, tilted_apart = 0;
        for (const standing_bale &a : bales) {
            rows.insert(a.row);
            steepest = std::max(steepest, std::acos(std::min(a.up.y, 1.0f)));
            const float h = (float)DATAGEN_BALE_HEIGHT / 2;
            vec3 foot = {a.centre.x - h * a.up.x, a.centre.y - h * a.up.y, a.centre.z - h * a.up.z};
            if (std::fabs(foot.y - track_ground_height(foot.x, foot.z)) < 0.01f) continue;   // on the ground
            // Above another: the nearest place a bale under it would put it.
            float miss = 1e9f;
            const standing_bale *under = nullptr;
            for (const standing_bale &b : bales) {
                const float d = (float)DATAGEN_BALE_HEIGHT;
                float m = distance(a.centre, {b.centre.x + d * b.up.x, b.centre.y + d * b.up.y, b.centre.z + d * b.up.z});
                if (m < miss) miss = m, under = &b;
            }
            ASSERT_NE(under, nullptr);
            worst = std::max(worst, miss);
            on_others += under->row != a.row;
            tilted_apart += !(a.up.x * under->up.x + a.up.y * under->up.y + a.up.z * under->up.z > 0.99999f);
        }
        EXPECT_LT(worst, 0.01f) << "a bale stands that far off the one below it";
        EXPECT_EQ(on_others, 0) << "bales on a statue of their own, on another";
        EXPECT_EQ(tilted_apart, 0) << "bales tilted otherwise than the one below";
        EXPECT_GT(steepest, 0.1f) << "no stack stands on a slope";
        EXPECT_EQ(bales.size(), rows.size() * DATAGEN_BALE_STACK);
        track_unload();
    }
}

TEST(race_track_files, EveryNamedFileIsInTheStockData) {
    temp_dir t;
    test_isolate_home(t);
    setenv("ZR_HOME", (test_binary_dir() + "/game").c_str(), 1);
    vfs_build_index();
    std::string all = datagen_practice_statues() + datagen_hillside_statues() + datagen_practice_billboards() +
                      datagen_hillside_billboards() + datagen_hillside_flaggers() + datagen_hillside_lighting() +
                      datagen_practice_lighting() + datagen_practice_frills() + "@sky-n.ppm @sky-e.ppm @sky-s.ppm "
                      "@sky-w.ppm @sky-u.ppm @sky-env.ppm @haybale_norm.png";
    std::vector<std::string> names = data_names(all);
    EXPECT_GT(names.size(), 30u);
    for (const std::string &n : names) {
        file_stream *s = stream_open(n.c_str(), "rb");
        EXPECT_NE(s, nullptr) << n;
        if (s) stream_close(s);
    }
    // The script's sound is named inside a string.
    file_stream *s = stream_open("@sounds/crowd.raw", "rb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(stream_remaining(s), 88200);
    stream_close(s);
    vfs_shutdown();
}

namespace {

// The stretches of course a camera shows: (camera, first course index, last), the index taken
// round the loop. Under automatic tracking the race switches, as a rider heads for a checkpoint,
// to the camera of its "gate" line and keeps the camera through a checkpoint of none; before the
// first such switch any camera may be the one in use. The first lap starts behind the grid: the
// places of the New Race page's 40 riders that stand on the course.
struct shown_stretch {
    int camera;
    long from, to;
};

std::vector<shown_stretch> tracked_stretches(const datagen_track &t, double half) {
    const long points = (long)t.course.size();
    auto nearest_index = [&](double x, double z, double *distance) {
        long by = 0;
        double nearest = 1e30;
        for (long i = 0; i < points; i++) {
            datagen_xz p = datagen_course_feet(t, i);
            double d = std::hypot(p.x - x, p.z - z);
            if (d < nearest) nearest = d, by = i;
        }
        if (distance) *distance = nearest;
        return by;
    };
    auto forward = [&](long a, long b) { return std::pair<long, long>{a, a + ((b - a) % points + points) % points}; };
    auto checkpoint_index = [&](int entry) {
        const checkpoint &c = timing_gates.checkpoints[entry % 100000];
        return nearest_index(c.a[0], c.a[2], nullptr);
    };
    const int *laps = (const int *)timing_gates.lap_list.items;
    const int first = timing_gates.first_lap_length, normal = timing_gates.lap_length;
    // The first lap's start: the deepest start place on the course behind the first checkpoint.
    long start = checkpoint_index(laps[0]), deepest = 0;
    for (int k = 0; k < 40; k++) {
        float place[3], yaw;
        race_start_place(k, place, &yaw);
        double off;
        long by = nearest_index(place[0], place[2], &off);
        long behind = ((start - by) % points + points) % points;
        if (off <= half && behind > deepest) deepest = behind;
    }
    std::vector<shown_stretch> out;
    int in_use = -1;
    auto add = [&](std::pair<long, long> stretch, int entry) {
        int c = gate_camera[entry % 100000];
        if (c != -1) in_use = c;
        for (int k = 0; k < camera_trackside_count(); k++)
            if (in_use == -1 || k == in_use) out.push_back({k, stretch.first, stretch.second});
    };
    add(forward(start - deepest, start), laps[0]);
    for (int p = 1; p < first; p++) add(forward(checkpoint_index(laps[p - 1]), checkpoint_index(laps[p])), laps[p]);
    // Normal laps twice over, so that a camera kept from one lap into the next is counted.
    int previous = laps[first - 1];
    for (int round = 0; round < 2; round++)
        for (int p = 0; p < normal; p++) {
            int entry = laps[first + p];
            add(forward(checkpoint_index(previous), checkpoint_index(entry)), entry);
            previous = entry;
        }
    return out;
}

// What can hide a rider on the loaded track, made from the rows as the game placed them: each
// banner's cloth (6 to 9 ft up its poles, 11.8 ft wide), the tent's canopy (7 to 10 ft, 10 ft
// square), each bale of a stack (its box where the statue's turn puts it), the windsock's cone
// swinging round its pole (13 to 14.3 ft up, 5.3 ft long), each group of spectators (12 ft wide,
// the heads below 4.83 ft) and each flag marshal (0.75 ft either side of the middle, below the
// cap at 6.125 ft of the 7 ft picture), the starter also at points of the walk. Not the start
// line's flags, nor the start tower's pole.
std::vector<datagen_sight_screen> loaded_screens() {
    std::vector<datagen_sight_screen> out;
    const statue *rows = (const statue *)track_statues.items;
    for (int i = track_first_file_statue; i < track_statues.count; i++) {
        const statue &st = rows[i];
        const char *model = st.file.model ? st.file.model : "";
        const float *m = st.orientation;   // columns right, up, forward
        const double yaw = st.file.yaw;      // its right axis on the ground is (cos yaw, 0, -sin yaw)
        if (strstr(model, "banner"))
            out.push_back({st.x, st.z, yaw, 5.9, 0.05, st.y + 6, st.y + 9, false, "banner"});
        else if (strstr(model, "tent"))
            out.push_back({st.x, st.z, yaw, 5, 5, st.y + 7, st.y + 10, false, "tent"});
        else if (strstr(model, "windsock"))
            out.push_back({st.x, st.z, 0, 5.3, 5.3, st.y + 13, st.y + 14.3, true, "windsock"});
        else if (strstr(model, "haybale-stack"))
            for (int k = 0; k < DATAGEN_BALE_STACK; k++) {
                // The bale's box, its reach along the statue's turn on the ground and up.
                const double h = DATAGEN_BALE_HEIGHT * (k + 0.5), half[3] = {1.5, DATAGEN_BALE_HEIGHT / 2, 0.8};
                const double along[3][3] = {{std::cos(yaw), 0, -std::sin(yaw)}, {0, 1, 0}, {std::sin(yaw), 0, std::cos(yaw)}};
                double reach[3] = {0, 0, 0};
                for (int a = 0; a < 3; a++)
                    for (int axis = 0; axis < 3; axis++)
                        reach[a] += half[axis] * std::fabs(m[axis] * along[a][0] + m[3 + axis] * along[a][1] +
                                                           m[6 + axis] * along[a][2]);
                const double cx = st.x + h * m[1], cy = st.y + h * m[4], cz = st.z + h * m[7];
                out.push_back({cx, cz, yaw, reach[0], reach[2], cy - reach[1], cy + reach[1], false, "bales"});
            }
    }
    const billboard *boards = (const billboard *)track_billboards.items;
    for (int b = 0; b < track_billboards.count; b++) {
        const billboard &bb = boards[b];
        const char *texture = bb.file.texture ? bb.file.texture : "";
        if (strstr(texture, "spectators"))
            out.push_back({bb.x, bb.z, 0, bb.size * bb.aspect / 2, 0, bb.y, bb.y + bb.size * (1 - 25 / 128.0), true,
                           "spectators"});
        else if (strstr(texture, "flagger"))
            out.push_back({bb.x, bb.z, 0, 0.75, 0, bb.y, bb.y + bb.size * (1 - 16 / 128.0), true, "flag marshal"});
    }
    if (track_flagger_setup.start_billboard >= 0)
        for (int k = 0; k <= 4; k++) {
            const float *a = track_flagger_setup.start_position, *b = track_flagger_setup.end_position;
            const double x = a[0] + (b[0] - a[0]) * k / 4, z = a[2] + (b[2] - a[2]) * k / 4, y = track_ground_height(x, z);
            out.push_back({x, z, 0, 0.75, 0, y, y + 7 * (1 - 16 / 128.0), true, "start flagger"});
        }
    return out;
}

}  // namespace

// The trackside cameras as the game loads them, against the generator's course centreline: each
// stands on the field, 40 ft from the course's edge (no stretch of the course nearer), outside
// the course's loop unless the course runs along the field's edge there, and no tree stands
// within 30 ft of it or across its sight of the course, to the centreline and to both edges,
// within 100 ft either way of its place and along every stretch it follows riders under
// automatic tracking: the riders it follows are never behind a tree; nor is the upper body of a
// rider there (4 and 5.5 ft above the ground, its middle and 1 ft either side) behind a hill, a
// banner, the tent, a bale, the windsock, spectators or a flag marshal.
TEST(race_track_files, StockCamerasSeeTheRidersClear) {
    stock_track_env env;
    for (bool hillside : {false, true}) {
        const char *name = hillside ? "tracks/hillside" : "tracks/practice";
        SCOPED_TRACE(name);
        const datagen_track &t = hillside ? datagen_hillside_track() : datagen_practice_track();
        const double half = (double)(hillside ? datagen_hillside_plan() : datagen_practice_plan()).half_width *
                            t.spacing / 16;
        const double extent = (double)(t.n - 1) * t.spacing;
        const long points = (long)t.course.size();
        track_name = util_intern(name);
        ASSERT_EQ(track_load(), 1);
        ASSERT_GT(camera_trackside_count(), 2);
        ASSERT_GT(timing_gates.count, 0);
        const billboard *boards = (const billboard *)track_billboards.items;
        int trees = 0;
        for (int b = 0; b < track_billboards.count; b++)
            trees += boards[b].file.texture && strstr(boards[b].file.texture, "tree-") != nullptr;
        EXPECT_GT(trees, 10);
        std::vector<shown_stretch> shown = tracked_stretches(t, half);
        const std::vector<datagen_sight_screen> screens = loaded_screens();
        EXPECT_GT(screens.size(), 30u);
        for (int c = 0; c < camera_trackside_count(); c++) {
            SCOPED_TRACE("camera " + std::to_string(c + 1));
            const camera &cam = ((const camera *)scene_trackside_cameras.items)[c];
            EXPECT_TRUE(cam.x >= 0 && cam.z >= 0 && cam.x <= extent && cam.z <= extent) << cam.x << " " << cam.z;
            EXPECT_NEAR(cam.y - track_ground_height(cam.x, cam.z), 12, 0.01);
            long by = 0;
            double nearest = 1e30, winding = 0;
            for (long i = 0; i < points; i++) {
                datagen_xz p = datagen_course_feet(t, i), q = datagen_course_feet(t, i + 1);
                double d = std::hypot(p.x - cam.x, p.z - cam.z);
                if (d < nearest) nearest = d, by = i;
                double ax = p.x - cam.x, az = p.z - cam.z, bx = q.x - cam.x, bz = q.z - cam.z;
                winding += std::atan2(ax * bz - az * bx, ax * bx + az * bz);
            }
            EXPECT_GE(nearest, half + 39) << cam.x << " " << cam.z;
            EXPECT_LE(nearest, half + 41) << cam.x << " " << cam.z;
            datagen_xz at = datagen_course_feet(t, by);
            double room = half + 48;
            bool along_edge = at.x < room || at.z < room || at.x > extent - room || at.z > extent - room;
            if (!along_edge) {
                EXPECT_LT(std::fabs(winding), 1.0) << "inside the course at " << cam.x << " " << cam.z;
            }
            std::vector<std::pair<long, long>> stretches = {{by - 50, by + 50}};
            for (const shown_stretch &s : shown)
                if (s.camera == c) stretches.push_back({s.from, s.to});
            // The riders' upper bodies, seen from the eye over the ground and what the track holds.
            const double eye[3] = {cam.x, cam.y, cam.z};
            int hidden = 0;
            for (const auto &stretch : stretches)
                for (long i = stretch.first; hidden < 3 && i <= stretch.second; i++) {
                    datagen_xz p = datagen_course_feet(t, i), d = datagen_course_tangent(t, i);
                    for (double side : {0.0, -half, half}) {
                        const double x = p.x - d.z * side, z = p.z + d.x * side, ground = track_ground_height(x, z);
                        const double l = std::hypot(x - cam.x, z - cam.z), ax = -(z - cam.z) / l, az = (x - cam.x) / l;
                        // The ground every half foot of the line to the chest (the helmet's passes
                        // higher), up to the rider.
                        for (double across : {-1.0, 0.0, 1.0}) {
                            const double tx = x + across * ax, tz = z + across * az, ty = ground + 4;
                            const double length = std::hypot(tx - cam.x, tz - cam.z);
                            for (double along = 0.5; hidden < 3 && along < length - 1; along += 0.5) {
                                const double f = along / length;
                                if (track_ground_height(cam.x + f * (tx - cam.x), cam.z + f * (tz - cam.z)) <
                                    cam.y + f * (ty - cam.y))
                                    continue;
                                ADD_FAILURE() << "the ground at " << along << " ft hides course point " << i << " ("
                                              << side << " ft across)";
                                hidden++;
                                break;
                            }
                        }
                        for (const datagen_sight_screen &w : screens)
                            for (double body : {4.0, 5.5})
                                for (double across : {-1.0, 0.0, 1.0}) {
                                    const double target[3] = {x + across * ax, ground + body, z + across * az};
                                    if (hidden < 3 && datagen_sight_blocked(w, eye, target)) {
                                        ADD_FAILURE() << w.what << " at " << w.x << " " << w.z << " hides course point "
                                                      << i << " (" << side << " ft across)";
                                        hidden++;
                                    }
                                }
                    }
                }
            for (int b = 0; b < track_billboards.count; b++) {
                const billboard &tree = boards[b];
                if (!tree.file.texture || !strstr(tree.file.texture, "tree-")) continue;
                double radius = tree.size * tree.aspect / 2;
                EXPECT_GE(std::hypot(tree.x - cam.x, tree.z - cam.z), 30) << "tree at " << tree.x << " " << tree.z;
                bool hides = false;
                for (const auto &stretch : stretches)
                    for (long i = stretch.first; !hides && i <= stretch.second; i++) {
                        datagen_xz p = datagen_course_feet(t, i), d = datagen_course_tangent(t, i);
                        for (double side : {0.0, -half, half}) {
                            double dx = p.x - d.z * side - cam.x, dz = p.z + d.x * side - cam.z;
                            double l2 = dx * dx + dz * dz;
                            double f = std::clamp(((tree.x - cam.x) * dx + (tree.z - cam.z) * dz) / l2, 0.0, 1.0);
                            if (std::hypot(cam.x + f * dx - tree.x, cam.z + f * dz - tree.z) < radius) {
                                ADD_FAILURE() << "tree at " << tree.x << " " << tree.z << " hides course point " << i
                                              << " (" << side << " ft across)";
                                hides = true;
                                break;
                            }
                        }
                    }
            }
        }
        track_unload();
    }
}
