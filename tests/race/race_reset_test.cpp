// The race reset's cache generations: a new track starts a texture and model generation and the
// old track's textures go; the same track again keeps them. The reset's gate arms: up for a race,
// flat for a time trial.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/console.h"
#include "core/settings.h"
#include "core/vfs.h"
#include "gfx/model.h"
#include "gfx/texture.h"
#include "race/race.h"
#include "race/objects.h"
#include "race/robots.h"
#include "race/start_gate.h"
#include "race/statue.h"
#include "race/timing.h"
#include "race/track.h"
#include "terrain/journal.h"
#include "tests/support/test_support.h"
#include "ui/widget.h"

static const char *TRACKS[] = {"tracks/practice", "tracks/hillside"};

static int reset_on(int track) {
    settings.track.options = TRACKS;
    settings.track.option_count = 2;
    settings.track.current = track;
    for (int &role : race_lineup) role = 0;
    race_lineup[0] = 1;
    return race_reset(race_lineup, 0, 0, 0, 5, 0);
}

static bool console_has(const char *text) {
    for (int i = 0; i < CONSOLE_LINES; i++)
        if (strstr(console_log.lines[i], text)) return true;
    return false;
}

// 1 when a texture of that name is cached.
static bool texture_cached(const char *name) {
    for (int i = 0; i < texture_table.count; i++) {
        const texture_entry *e = ((texture_entry **)texture_table.items)[i];
        if (e && e->name && strcmp(e->name, name) == 0) return true;
    }
    return false;
}

TEST(race_reset, NewTrackStartsAGenerationAndPurgesTheOld) {
    temp_dir home;
    test_isolate_home(home);
    setenv("ZR_HOME", (test_binary_dir() + "/game").c_str(), 1);
    std::string log = home.file("log.txt");
    setenv("PLYX_LOGFILE", log.c_str(), 1);
    vfs_build_index();
    window_context *w = plyx_gl_open("race reset", 64, 48, 24 | OPEN_NO_MODE_SWITCH, 0, 16, 0, 0);
    ASSERT_NE(w, nullptr) << plyx_last_error();
    console_clear();

    int tex0 = texture_generation, model0 = model_generation;
    ASSERT_EQ(reset_on(0), 1);
    EXPECT_EQ(texture_generation, tex0 + 1);
    EXPECT_EQ(model_generation, model0 + 1);
    EXPECT_TRUE(console_has("MB texture memory used"));
    // A tile texture the practice track loads (its tile kinds name it).
    uint32_t dirt = tex_load("@dirt.png");
    ASSERT_NE(dirt, 0u);
    EXPECT_TRUE(texture_cached("@dirt.png"));

    ASSERT_EQ(reset_on(0), 1);  // the same track: nothing reloads, nothing goes
    EXPECT_EQ(texture_generation, tex0 + 1);
    EXPECT_TRUE(texture_cached("@dirt.png"));

    uint32_t flag = tex_load("@flags/checkered-4.png");  // loaded in this generation only
    ASSERT_NE(flag, 0u);
    ASSERT_EQ(reset_on(1), 1);
    EXPECT_EQ(texture_generation, tex0 + 2);
    EXPECT_EQ(model_generation, model0 + 2);
    EXPECT_FALSE(texture_cached("@flags/checkered-4.png"));
    EXPECT_NE(test_read_file(log).find("Max loading delay was "), std::string::npos);

    track_unload();
    tex_purge(1);
    model_purge(1);
    plyx_gl_close(w);
    vfs_shutdown();
}

// How far each arm statue of the gates lies from its pose at the fraction (1 up, 0 flat): the
// largest difference of an orientation entry.
static float arms_off(float fraction) {
    float worst = 0;
    float angle = fraction * 3.0f * (float)M_PI / 16.0f, c = cosf(angle), s = sinf(angle);
    const float r[9] = {1, 0, 0, 0, c, s, 0, -s, c};
    for (int g = 0; g < race_state.gate_count; g++) {
        const track_statue *arm = track_statue_at(starting_gates[g].statue);
        if (!arm) return 1e9f;
        float o[9];
        track_orient_to_ground(o, arm->x, arm->z, arm->yaw);
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) {
                float want = o[i * 3] * r[j] + o[i * 3 + 1] * r[3 + j] + o[i * 3 + 2] * r[6 + j];
                worst = std::max(worst, std::fabs(arm->orientation[i * 3 + j] - want));
            }
    }
    return worst;
}

// A race left before its drop, then a time trial on the same track: the trial's arms lie flat
// from its reset on (its clock starts long after any drop, when no tick moves them), and the
// next race's are up again before its first tick.
TEST(race_reset, ArmsLieFlatInATimeTrialAfterARaceLeftBeforeItsDrop) {
    temp_dir home;
    test_isolate_home(home);
    setenv("ZR_HOME", (test_binary_dir() + "/game").c_str(), 1);
    vfs_build_index();
    window_context *w = plyx_gl_open("race reset", 64, 48, 24 | OPEN_NO_MODE_SWITCH, 0, 16, 0, 0);
    ASSERT_NE(w, nullptr) << plyx_last_error();
    track_lists_create();
    ASSERT_EQ(reset_on(1), 1);
    ASSERT_EQ(race_state.gate_count, 40);
    for (int i = 0; i < 64; i++) {   // the arms held up before the drop
        race_update_gate_arms();
        race_state.current_tick++;
    }
    EXPECT_LT(arms_off(1), 1e-5f);
    ASSERT_EQ(race_reset(nullptr, 0, 0, 0, 1000, 0), 1);
    for (int g = 0; g < race_state.gate_count; g++) EXPECT_EQ(starting_gates[g].arm_fraction, 0) << g;
    EXPECT_LT(arms_off(0), 1e-5f);
    for (int i = 0; i < 64; i++) {
        race_update_gate_arms();
        race_state.current_tick++;
    }
    EXPECT_LT(arms_off(0), 1e-5f);
    ASSERT_EQ(reset_on(1), 1);
    EXPECT_LT(arms_off(1), 1e-5f);

    track_unload();
    track_lists_free();
    tex_purge(1);
    model_purge(1);
    plyx_gl_close(w);
    vfs_shutdown();
}

TEST(race_personality, ByNameWithTheUnknownOnRowOne) {
    rider_slot s = {};
    struct {
        const char *name;
        int row;
    } cases[] = {{"zorvik", 1}, {"quellan", 2}, {"brannox", 3}, {"tester", 4}, {"empty", 1}, {"Zorvik", 1}};
    for (auto &c : cases) {
        console_clear();
        rider_set_personality(&s, c.name);
        EXPECT_EQ(s.autopilot_personality, c.row) << c.name;
    }
    EXPECT_FALSE(console_has("not found"));   // the robots' lines stay off the console
}

// The screen's lines of a track refused by one load belong to that load: the next reset clears
// them before anything else, also one that loads no track (no track chosen), so the main menu
// never shows the previous track's refusal for it.
TEST(race_reset, ARefusalIsClearedWhenTheNextLoadBegins) {
    temp_dir home;
    test_isolate_home(home);
    setenv("ZR_HOME", (test_binary_dir() + "/game").c_str(), 1);
    setenv("PLYX_LOGFILE", home.file("log.txt").c_str(), 1);
    vfs_build_index();
    window_context *w = plyx_gl_open("race reset", 64, 48, 24 | OPEN_NO_MODE_SWITCH, 0, 16, 0, 0);
    ASSERT_NE(w, nullptr) << plyx_last_error();
    snprintf(terrain_journal_refusal, sizeof terrain_journal_refusal,
             "Track 'tracks/old' is not read or saved: its last save can't be finished");
    settings.track.options = nullptr;
    settings.track.option_count = 0;
    EXPECT_EQ(race_reset(nullptr, 0, 0, 0, 1, 0), 0);
    EXPECT_STREQ(terrain_journal_refusal, "");
    plyx_gl_close(w);
}
