// A forward seek's ticks leave the history riders that nothing reads unposed: riders played
// that way keep the timing, down flags and feet of straight play, and one settled for a reader
// stands and moves as straight play poses it, through the gate arms' window and past points.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "bike/rider.h"
#include "core/folders.h"
#include "core/tick.h"
#include "race/demo.h"
#include "race/history.h"
#include "race/race.h"
#include "race/race_world.h"
#include "race/start_gate.h"
#include "race/timing.h"
#include "tests/race/race_run_fixture.h"

namespace {

struct race_demo_skim : race_run_fixture {
    void TearDown() override {
        history_skimming = 0;
        demo_close_playback();
        demo_finish_recording();
        demo_chosen_file = nullptr;
        race_run_fixture::TearDown();
    }
};

// What straight play leaves of every history rider after a tick: the frame's place and motion
// bit for bit, the timing list, the down flag and the foot.
std::string riders_now() {
    std::string out;
    for (int slot = 0; slot < RIDER_SLOTS; slot++) {
        if (rider_status[slot] != 1 || !rider_has_bike(slot)) continue;
        const rider_slot &s = rider_table[slot];
        dBodyID frame = bike_frame_body(&s);
        const dReal *p = dBodyGetPosition(frame), *v = dBodyGetLinearVel(frame);
        char line[256];
        snprintf(line, sizeof line, "%d: %a %a %a / %a %a %a; down %d foot %a; points", slot, p[0], p[1], p[2],
                 v[0], v[1], v[2], s.down_flag, s.controls.foot_down);
        out += line;
        for (int i = 0; i < rider_timing_count(slot); i++) out += " " + std::to_string(rider_timing_tic(slot, i));
        out += "\n";
    }
    return out;
}

}  // namespace

TEST_F(race_demo_skim, IdleRidersSettleWhereStraightPlayPutsThem) {
    static const char *tracks[] = {"tracks/practice"};
    race_world_choose_tracks(tracks, 1);
    int lineup[RIDER_SLOTS] = {};
    for (int i = 0; i < 4; i++) lineup[i] = 2;
    race_state.current_tick = 0;
    ASSERT_EQ(race_reset(lineup, 0, 1, 0, 1, 2), 1);
    int drop = race_state.gate_drop_tick;
    while (race_state.current_tick < drop + 30 * TICKS_PER_SECOND) race_tick();
    demo_finish_recording();

    std::string demo = std::string(path_search_dir(0)) + "demos/default.zrdemo";
    demo_chosen_file = demo.c_str();
    int none[RIDER_SLOTS] = {};
    race_state.current_tick = 0;
    ASSERT_EQ(race_reset(none, 1, 0, 0, 1, -1), 1);
    ASSERT_TRUE(demo_playing());
    // From before the drop, while the arms stand, to 20 s after it: the riders pass points.
    const int from = drop - 2 * TICKS_PER_SECOND, to = drop + 20 * TICKS_PER_SECOND;
    std::map<int, std::string> straight;
    while (race_state.current_tick < to) {
        race_tick();
        if (race_state.current_tick >= from) straight[race_state.current_tick] = riders_now();
    }
    EXPECT_NE(straight[from].substr(straight[from].find("points")), straight[to].substr(straight[to].find("points")))
        << "points passed in between";

    demo_seek((float)(from - race_state.current_tick) / TICKS_PER_SECOND);
    ASSERT_EQ(race_state.current_tick, from);
    ASSERT_EQ(riders_now(), straight[from]);
    int idle_arms = 0, idle_after = 0, posed = 0;
    history_skimming = 1;
    while (race_state.current_tick < to) {
        race_tick();
        for (int slot = 0; slot < RIDER_SLOTS; slot++) {
            if (rider_status[slot] != 1 || !rider_has_bike(slot)) continue;
            if (!history_idle[slot])
                posed++;
            else if (race_gate_arms_solid())
                idle_arms++;
            else
                idle_after++;
            history_settle(slot);
        }
        ASSERT_EQ(riders_now(), straight[race_state.current_tick]) << "tick " << race_state.current_tick;
    }
    history_skimming = 0;
    EXPECT_GT(idle_arms, 0) << "riders clear of the arms while they stand";
    EXPECT_GT(idle_after, posed) << "most ticks of most riders";
    EXPECT_GT(posed, 0) << "points, samples and the arms still pose";
}
