// The bike share of the race tick on loaded bikes of "yz250f(2017)": the tick's ground contacts,
// the world step and the bike steps timed apart.
//   Isolated bikes on "tracks/hillside" (1, 10, 40 and 160, dropped at least 20 ft apart at the
//   contact benchmark's seeded course spots with seeded headings; throttle 0.5 after a 1 s
//   settle; roost and ruts off; 1280 ticks in five blocks). Targets, on the blocks' medians:
//   (contacts + bike steps + world step) / world step at most 1.5 at every count; the cost per
//   bike at 160 within 1.25 of that at 1.
//   A start-gate pack (10, 20 and 40 bikes in a row 2.5 ft apart on flat ground, neighbours'
//   part shapes joined every tick: one island): ms per tick, real-time factor, the largest
//   island, the bodies the world step gave to the iterative solver and the solver's messages
//   over the first 128 ticks. Target: the tick within the tick's time, 1/128 s, at every count.
// Then the rider-pair cases of bike_tick_pairs.cpp (the pair pass over 160 riders, the pack
// through it) and the race cases of bike_tick_race.cpp: the start at the hillside's gates through race_tick,
// the statue pass and the particles.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <numeric>

#include "bench/bench.h"
#include "bench/hillside_spots.h"
#include "bike/contact.h"
#include "bike/shape.h"
#include "core/tick.h"
#include "tools/ride-log/ride.h"

static const char *MODEL = "yz250f(2017)";

int bench_bike_tick_race();
int bench_bike_tick_pairs(int (*load_bikes)(int), void (*free_bikes)(),
                          void (*largest_island)(int, int *, int *), const std::vector<bench_spot> &spots,
                          const std::vector<double> &headings);
static const double CONTACT_TARGET = 1.0 / 25600;   // the contact benchmark's pass, s

using bench_clock = std::chrono::steady_clock;

// Times of one run of ticks, summed over the ticks.
struct tick_times {
    double contacts = 0, world = 0, steps = 0;
    int ticks = 0;
    long touches = 0;   // wheels and parts on the ground, over the bikes and ticks
    double total() const { return contacts + world + steps; }
};

// One tick as the race tick runs it for bikes simulated here (roost and ruts off), timed in
// three parts; pairs (when given) joins the neighbours' part shapes after the ground contacts,
// and observe (untimed) sees the joints before the world step.
static void timed_tick(int n, tick_times *t, const std::function<void()> &pairs = nullptr,
                       const std::function<void()> &observe = nullptr) {
    auto t0 = bench_clock::now();
    for (int slot = 0; slot < n; slot++) t->touches += __builtin_popcount(bike_ground_contacts(&rider_table[slot]));
    if (pairs) pairs();
    auto t1 = bench_clock::now();
    if (observe) {
        observe();
        t0 += bench_clock::now() - t1;   // leave the observation out of the tick
        t1 = bench_clock::now();
    }
    physics_step();
    auto t2 = bench_clock::now();
    for (int slot = 0; slot < n; slot++) bike_check_finite(slot);
    for (int slot = 0; slot < n; slot++) bike_step(&rider_table[slot]);
    race_state.current_tick++;
    auto t3 = bench_clock::now();
    t->contacts += std::chrono::duration<double>(t1 - t0).count();
    t->world += std::chrono::duration<double>(t2 - t1).count();
    t->steps += std::chrono::duration<double>(t3 - t2).count();
    t->ticks++;
}

// The largest island among the first n bikes' bodies: bodies and joints, by a union-find over
// the joints each body holds.
static void largest_island(int n, int *bodies, int *joints) {
    std::map<dBodyID, int> index;
    std::vector<dBodyID> all;
    for (int slot = 0; slot < n; slot++)
        for (int b = 0; b < BIKE_BODIES; b++) {
            dBodyID body = bike_body_of(&rider_table[slot], b);
            index[body] = (int)all.size();
            all.push_back(body);
        }
    std::vector<int> parent(all.size());
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](int i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    std::map<dJointID, int> joint_root;
    for (dBodyID body : all)
        for (int k = 0; k < dBodyGetNumJoints(body); k++) {
            dJointID j = dBodyGetJoint(body, k);
            dBodyID a = dJointGetBody(j, 0), b = dJointGetBody(j, 1);
            if (a && b && index.count(a) && index.count(b)) parent[find(index[a])] = find(index[b]);
            joint_root[j] = 0;
        }
    std::map<int, int> body_count, joint_count;
    for (size_t i = 0; i < all.size(); i++) body_count[find((int)i)]++;
    for (auto &jr : joint_root) {
        dBodyID a = dJointGetBody(jr.first, 0);
        if (!a) a = dJointGetBody(jr.first, 1);
        if (a && index.count(a)) joint_count[find(index[a])]++;
    }
    *bodies = *joints = 0;
    for (auto &bc : body_count)
        if (bc.second > *bodies) {
            *bodies = bc.second;
            *joints = joint_count[bc.first];
        }
}

// Loads n bikes into slots 0..n-1 with the tests' setup; 0 when one did not load.
static int load_bikes(int n) {
    for (int slot = 0; slot < n; slot++) {
        rider_slot *s = bike_load(MODEL, slot, 0, "1", nullptr, nullptr, nullptr, nullptr);
        if (!s) return 0;
        bike_default_setup(s);
        bike_set_stop_wheelies(s, STOP_WHEELIES_FULL);
        rider_status[slot] = 0;
    }
    return 1;
}

static void free_bikes() {
    rider_table_init();
    dJointGroupEmpty(physics_contact_group);
    race_state.current_tick = 0;
}

int main(int argc, char **argv) {
    // "isolated": the isolated table only (for profiling the bike tick).
    bool isolated_only = argc > 1 && strcmp(argv[1], "isolated") == 0;
    bench_dir dir;
    window_context *w = bench_graphics_window(dir);
    if (!w) return 1;
    terrain_field *f = terrain_current;
    if (!bench_hillside_load(f)) return 1;
    if (!physics_open()) return 1;
    rider_table_init();
    ride_begin();

    // Spots at least 20 ft apart, from the contact benchmark's seeded course points, moved a
    // seeded distance (up to 40 ft) to either side of the course: it is too short for 160
    // bikes on its centreline alone.
    const datagen_track &track = datagen_hillside_track();
    std::vector<bench_spot> spots;
    std::mt19937 side_rng(12);
    std::uniform_real_distribution<float> side(-40, 40);
    for (size_t i : bench_course_points(track, 8000)) {
        bench_spot p = bench_course_spot(track, i);
        float d = side(side_rng);
        p.x += d * (float)std::cos(p.heading);
        p.z -= d * (float)std::sin(p.heading);
        bool apart = true;
        for (const bench_spot &q : spots)
            if ((p.x - q.x) * (p.x - q.x) + (p.z - q.z) * (p.z - q.z) < 400) apart = false;
        if (apart) spots.push_back(p);
        if (spots.size() == (size_t)RIDER_SLOTS) break;
    }
    if (spots.size() < (size_t)RIDER_SLOTS) {
        fprintf(stderr, "only %zu spots 20 ft apart\n", spots.size());
        return 1;
    }
    std::mt19937 rng(16);
    std::uniform_real_distribution<double> turn(-M_PI, M_PI);
    std::vector<double> headings;
    for (int i = 0; i < RIDER_SLOTS; i++) headings.push_back(turn(rng));

    // The 1280 ticks run as blocks of 256, each giving a ratio and a cost per bike: the targets
    // judge their medians, which a burst of load from elsewhere on the machine moves least.
    const int BLOCKS = 5, BLOCK_TICKS = 256;
    printf("isolated bikes on tracks/hillside, %d ticks after a 1 s settle, in %d blocks; contact pass target %s\n",
           BLOCKS * BLOCK_TICKS, BLOCKS, bench_time(CONTACT_TARGET).c_str());
    printf("%5s %14s %14s %14s %14s %8s %16s %10s %13s\n", "bikes", "contacts/bike", "steps/bike", "world/bike",
           "total/bike", "ratio", "blocks min..max", "real time", "touches/bike");
    int failed = 0;
    double per_bike_at_1 = 0;
    for (int n : {1, 10, 40, 160}) {
        if (!load_bikes(n)) {
            fprintf(stderr, "%s would not load\n", MODEL);
            return 1;
        }
        for (int slot = 0; slot < n; slot++)
            bike_drop_to_ground(slot, spots[slot].x, spots[slot].z, (float)headings[slot]);
        tick_times settle, t;
        for (int i = 0; i < 128; i++) timed_tick(n, &settle);
        for (int slot = 0; slot < n; slot++) rider_set_throttle(&rider_table[slot], 0.5f);
        std::vector<double> block_ratios, block_costs;
        for (int b = 0; b < BLOCKS; b++) {
            tick_times block;
            for (int i = 0; i < BLOCK_TICKS; i++) timed_tick(n, &block);
            block_ratios.push_back(block.total() / block.world);
            block_costs.push_back(block.total() / ((double)block.ticks * n));
            t.contacts += block.contacts;
            t.world += block.world;
            t.steps += block.steps;
            t.ticks += block.ticks;
            t.touches += block.touches;
        }
        bench_stats ratio = bench_stats_of(block_ratios), cost = bench_stats_of(block_costs);
        double per = 1.0 / ((double)t.ticks * n);
        double realtime = t.ticks / t.total() * TICK_SECONDS;
        char spread[32];
        snprintf(spread, sizeof spread, "%.3g..%.3g", ratio.min, ratio.max);
        printf("%5d %14s %14s %14s %14s %8.3g %16s %9.1fx %13.2f\n", n, bench_time(t.contacts * per).c_str(),
               bench_time(t.steps * per).c_str(), bench_time(t.world * per).c_str(), bench_time(cost.median).c_str(),
               ratio.median, spread, realtime, t.touches * per);
        if (ratio.median > 1.5) failed = 1;
        if (n == 1) per_bike_at_1 = cost.median;
        if (n == 160) {
            double growth = cost.median / per_bike_at_1;
            printf("cost per bike at 160 / at 1: %.3g (target at most 1.25): %s\n", growth,
                   growth <= 1.25 ? "met" : "MISSED");
            if (growth > 1.25) failed = 1;
        }
        free_bikes();
    }
    printf("(contacts + bike steps + world step) / world step at most 1.5 at every count (block medians): %s\n",
           failed ? "MISSED (see above)" : "met");
    if (isolated_only) {
        physics_close();
        shape_free_cache();
        bench_graphics_close(w);
        return failed;
    }
    // The rider pairs: the pass over 160 riders and the pack through it (bike_tick_pairs.cpp).
    failed |= bench_bike_tick_pairs(load_bikes, free_bikes, largest_island, spots, headings);

    // The start-gate pack on flat ground: one island.
    terrain_field *track_field = terrain_current;
    auto flat = ride_field(257, 2.0f, [](int, int) { return RIDE_GROUND_HEIGHT; });
    printf("start-gate pack, bikes 2.5 ft apart, neighbours joined: first 128 ticks\n");
    printf("%5s %10s %10s %16s %16s %12s %10s %9s\n", "bikes", "ms/tick", "real time", "island bodies", "island joints",
           "island rows", "iterative", "messages");
    int pack_failed = 0;
    for (int n : {10, 20, 40}) {
        if (!load_bikes(n)) return 1;
        for (int slot = 0; slot < n; slot++) bike_drop_to_ground(slot, 256 + 2.5f * (slot - n / 2.0f), 256, 0);
        int messages = physics_message_count, island_bodies = 0, island_joints = 0, iterative = 0, rows = 0;
        auto pairs = [&] {
            for (int slot = 0; slot + 1 < n; slot++) {
                rider_slot *a = &rider_table[slot], *b = &rider_table[slot + 1];
                collision_shape *sa[5] = {a->frame_shape, a->fork_upper_shape, a->fork_lower_shape, a->swingarm_shape, a->rider_shape};
                collision_shape *sb[5] = {b->frame_shape, b->fork_upper_shape, b->fork_lower_shape, b->swingarm_shape, b->rider_shape};
                const int bodies[5] = {BIKE_BODY_FRAME, BIKE_BODY_FORK_UPPER, BIKE_BODY_FORK_LOWER, BIKE_BODY_SWINGARM,
                                       BIKE_BODY_RIDER};
                for (int i = 0; i < 5; i++)
                    for (int j = 0; j < 5; j++) {
                        if (!sa[i] || !sb[j]) continue;
                        dBodyID ba = bike_body_of(a, bodies[i]), bb = bike_body_of(b, bodies[j]);
                        contact_shape_shape(sa[i], ba, shape_transform_from_body(ba), sb[j], bb,
                                            shape_transform_from_body(bb), 0);
                    }
            }
        };
        auto observe = [&] {
            int bodies, joints;
            largest_island(n, &bodies, &joints);
            if (bodies > island_bodies || (bodies == island_bodies && joints > island_joints)) {
                island_bodies = bodies;
                island_joints = joints;
            }
        };
        tick_times t;
        for (int i = 0; i < 128; i++) {
            timed_tick(n, &t, pairs, observe);
            iterative = std::max(iterative, physics_iterative_bodies);
            rows = std::max(rows, physics_largest_rows);
        }
        double tick = t.total() / t.ticks;
        printf("%5d %10.3f %9.2fx %16d %16d %12d %10d %9d\n", n, tick * 1e3, 1 / tick * TICK_SECONDS, island_bodies,
               island_joints, rows, iterative, physics_message_count - messages);
        if (tick > TICK_SECONDS) pack_failed = 1;
        free_bikes();
    }
    printf("the pack's tick within %.3f ms at every count: %s\n", TICK_SECONDS * 1e3, pack_failed ? "MISSED" : "met");
    failed |= pack_failed;

    rider_table_init();
    // The race cases: the hillside's gates, statues and particles (bike_tick_race.cpp).
    failed |= bench_bike_tick_race();
    physics_close();
    shape_free_cache();
    terrain_current = track_field;
    flat.reset();
    terrain_current = f;
    bench_graphics_close(w);
    return failed;
}
