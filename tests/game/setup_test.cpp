// The bike setup: the stability preset, its keys, the hand-off to the bike with its refusal,
// the converted values and the setup-change report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/globals.h"
#include "core/settings.h"
#include "game/config.h"
#include "game/settings_table.h"
#include "game/setup.h"
#include "net/client.h"
#include "tests/support/test_support.h"

static setting_records &S = settings;

// The sliders a stability preset sets, found by what applying one does: every setup slider is
// put at a value no preset gives, and those the preset moves are its.
static std::vector<slider_widget *> preset_sliders() {
    std::vector<slider_widget *> setup, out;
    setting_table t = settings_table();
    for (int i = 0; i < t.count; i++)
        if ((t.keys[i].flags & SETTING_SETUP) && t.keys[i].kind == SETTING_SLIDER) setup.push_back(t.keys[i].target.slider);
    std::vector<double> kept;
    for (slider_widget *s : setup) {
        kept.push_back(s->value);
        s->value = -12345;
    }
    setup_apply_stability_preset(50);
    for (size_t i = 0; i < setup.size(); i++) {
        if (setup[i]->value != -12345) out.push_back(setup[i]);
        setup[i]->value = kept[i];
    }
    return out;
}

// What a preset sets, slider by slider.
static std::vector<double> preset_values(const std::vector<slider_widget *> &sliders, int stability) {
    setup_apply_stability_preset(stability);
    std::vector<double> out;
    for (const slider_widget *s : sliders) out.push_back(s->value);
    return out;
}

// Stability sets the fifteen sliders of "Advanced Stability Setup": each moves one way only
// from 0 to 100, straight between the preset's columns at every 20, inside its slider's range;
// past 100 or below 0 it is 100's or 0's. The figures the README gives hold.
TEST(game_setup, StabilityPreset) {
    const std::vector<slider_widget *> sliders = preset_sliders();
    ASSERT_EQ(sliders.size(), 15u);
    struct {
        int stability, column;
    } columns[] = {{0, 0}, {19, 0}, {20, 1}, {37, 1}, {50, 2}, {99, 4}, {100, 4}, {150, 4}, {-20, 0}};
    for (auto &c : columns) EXPECT_EQ(setup_apply_stability_preset(c.stability), c.column) << c.stability;

    std::vector<std::vector<double>> at(101);
    for (int stability = 0; stability <= 100; stability++) at[stability] = preset_values(sliders, stability);
    EXPECT_EQ(preset_values(sliders, 150), at[100]);
    EXPECT_EQ(preset_values(sliders, -20), at[0]);
    for (size_t i = 0; i < sliders.size(); i++) {
        const slider_widget *s = sliders[i];
        SCOPED_TRACE(s->label);
        int rises = 0, falls = 0;
        for (int stability = 0; stability <= 100; stability++) {
            double v = at[stability][i];
            EXPECT_GE(v, s->minimum) << stability;
            EXPECT_LE(v, s->maximum) << stability;
            if (stability > 0) {
                rises += v > at[stability - 1][i];
                falls += v < at[stability - 1][i];
            }
            // Straight between the columns on either side.
            int k = std::min(stability / 20, 4);
            double t = (stability - 20.0 * k) / 20, a = at[20 * k][i], b = at[20 * k + 20][i];
            EXPECT_NEAR(v, a + t * (b - a), 1e-5 * (1 + std::fabs(b - a))) << stability;
        }
        EXPECT_TRUE(rises == 0 || falls == 0) << rises << " rises, " << falls << " falls";
    }
    // Stability 100 the steadiest: roll damping 80, and about 79.75 at 99; 50 halfway between 40 and 60.
    setup_apply_stability_preset(100);
    EXPECT_EQ(S.roll_damping.value, 80);
    setup_apply_stability_preset(99);
    EXPECT_NEAR(S.roll_damping.value, 79.75, 1e-5);
    setup_apply_stability_preset(50);
    EXPECT_EQ(S.roll_damping.value, 65);
    EXPECT_EQ(S.roll_limit_factor.value, 21);
    EXPECT_EQ(S.restricted_lock.value, 7.5);
}

TEST(game_setup, SetupKeysAndTheStabilityKey) {
    temp_dir t;
    test_isolate_home(t);
    std::string config = t.file("xdg/ZR Simulator/config");
    const std::vector<slider_widget *> sliders = preset_sliders();
    const std::vector<double> column0 = preset_values(sliders, 0);
    // Stability 0 without the fifteen keys: Stability 0's preset. With one of them after it: the key wins.
    setup_apply_stability_preset(100);
    ASSERT_TRUE(test_write_file(config, "stability=0\nroll_damping=33\n"));
    config_read();
    for (size_t i = 0; i < sliders.size(); i++) {
        if (sliders[i] == &S.roll_damping) continue;
        EXPECT_EQ(sliders[i]->value, column0[i]) << sliders[i]->label;
    }
    EXPECT_EQ(S.roll_damping.value, 33);
    // A stability that does not read applies no preset.
    ASSERT_TRUE(test_write_file(config, "stability=soft\n"));
    config_read();
    EXPECT_EQ(S.roll_damping.value, 33);

    struct {
        const char *value, *bike;
    } bikes[] = {{"crf250", "crf250(2008)"}, {"kx250f", "kx250f(2008)"},
                 {"rmz250", "rmz250(2008)"}, {"yz250f", "yz250f(2008)"},
                 {"cr125", "cr125"},          {"rs50yz", "rs50yz"}};
    for (auto &b : bikes) {
        setup_select_bike("yz250f(2017)");
        EXPECT_EQ(setup_parse_key("bike", b.value), 1);
        EXPECT_STREQ(choice_text(&S.bike), b.bike) << b.value;
    }
    EXPECT_EQ(S.bike.option_count, 80);
    EXPECT_EQ(setup_parse_key("fov", "90"), 0);
    EXPECT_EQ(setup_parse_key("bike", "nothing"), 1);   // a setup key, though no such bike
    EXPECT_EQ(setup_parse_key("front_sprocket_adjustment", "-2"), 1);
    EXPECT_EQ(S.front_sprocket.value, -2);
}

TEST(game_setup, ValuesHandedToTheBike) {
    S.fork_compression.value = 75;
    S.fork_slow_compression.value = 50;
    S.shock_rebound.value = 0;
    S.shock_slow_rebound.value = 100;
    S.fork_oil_level.value = 30;
    S.max_dab_speed.value = 60;
    S.roll_limit_angle.value = 45;
    S.restricted_lock.value = 90;
    widget_choice_select(&S.stop_wheelies, "Front Only");
    widget_choice_select(&S.arcade, "Yes");
    bike_setup_values v = setup_collect_values();
    EXPECT_EQ(v.fork[0], 2.0f);
    EXPECT_EQ(v.fork[1], 0.0f);
    EXPECT_EQ(v.shock[2], 0.25f);
    EXPECT_EQ(v.shock[3], 1.0f);
    EXPECT_EQ(v.fork[6], 0.3f);
    EXPECT_EQ(v.max_dab_speed, 88.0f);
    EXPECT_EQ(v.roll_limit_angle, (float)(M_PI / 4));
    EXPECT_EQ(v.restricted_lock_angle, (float)(M_PI / 2));
    EXPECT_EQ(v.stop_wheelies, 2);
    EXPECT_EQ(v.arcade, 1);
    EXPECT_EQ(v.rider_mass_distribution, 0.33f);
    net_client.arcade_forbidden = 1;
    EXPECT_EQ(setup_collect_values().arcade, 0);
    widget_choice_select(&S.stop_wheelies, "Yes");
    EXPECT_EQ(setup_collect_values().stop_wheelies, 3);
}

static float test_speed = 0.0f;
static int test_applies = 0;

static void setup_fake_bike(float speed) {
    test_speed = speed;
    setup_bike.frame_speed = [](int) { return test_speed; };
    setup_bike.apply = [](int, const bike_setup_values &) { test_applies++; };
}

static int console_count(const char *text) {
    int n = 0;
    for (const auto &line : console_log.lines) n += strstr(line, text) != nullptr;
    return n;
}

static const char *REFUSAL = "Settings not applied.  Mechanic can't keep up error.";

TEST(game_setup, MovingBikeIsRefusedAndAnEmptySlotIgnored) {
    // The stubs' slot holds no bike: nothing happens, nothing is said.
    console_clear();
    setup_mark_reported();
    S.fork_preload.value = 70;
    frame_clock = 100;
    setup_apply_to_bike(0);
    EXPECT_EQ(setup_report.rows[26].changed, 0);
    EXPECT_EQ(console_count(REFUSAL), 0);

    setup_fake_bike(0.2f);
    setup_apply_to_bike(0);    // a single refusal is silent
    frame_clock = 103;
    setup_apply_to_bike(0);    // a second within 10 s is reported
    EXPECT_EQ(console_count(REFUSAL), 1);
    frame_clock = 118;
    setup_apply_to_bike(0);    // 15 s after the last one: silent again
    EXPECT_EQ(console_count(REFUSAL), 1);
    EXPECT_EQ(test_applies, 0);
    test_speed = 0.125f;       // still counts as standing
    setup_apply_to_bike(0);
    EXPECT_EQ(test_applies, 1);
    EXPECT_EQ(setup_report.rows[26].changed, 1);
}

TEST(game_setup, ChangeReport) {
    spam_filter = 0;
    console_clear();
    setup_fake_bike(0.0f);
    setup_mark_reported();
    frame_clock = 10;
    setup_report.next_report = 0;
    S.fork_preload.value = 60;
    setup_apply_to_bike(0);
    setup_change_report();
    std::string want = "[SPAM] Setup change " + std::string(26, '-') + "p" + std::string(12, '-') + "\n";
    EXPECT_EQ(console_count(want.c_str()), 1);
    EXPECT_EQ(setup_report.rows[26].changed, 0);

    // Within 5 s nothing is reported; a value set back before the apply is not reported at all.
    S.fork_preload.value = 70;
    S.fork_preload.value = 60;
    S.leveling.value = 21;
    setup_apply_to_bike(0);
    frame_clock = 12;
    setup_change_report();
    EXPECT_EQ(console_count("[SPAM] Setup change l---"), 0);
    frame_clock = 15;
    setup_change_report();
    want = "[SPAM] Setup change l" + std::string(38, '-') + "\n";
    EXPECT_EQ(console_count(want.c_str()), 1);
    // Nothing changed: no line.
    frame_clock = 30;
    setup_change_report();
    EXPECT_EQ(console_count("[SPAM] Setup change"), 2);

    // Online the line goes to the server as a reliable text message (type 19).
    net_client.socket = 1000;
    S.rider_mass_distribution.value = 0.5;
    setup_apply_to_bike(0);
    frame_clock = 40;
    setup_change_report();
    want = "[SPAM] Setup change " + std::string(38, '-') + "m\n";
    EXPECT_EQ(console_count("[SPAM] Setup change"), 2);
    ASSERT_EQ(net_reliable.queue_count, 1);
    const net_packet *p = &net_reliable.queue[net_reliable.queue_first];
    ASSERT_EQ(p->length, NET_RELIABLE_HEAD + 1 + (int)want.size());
    EXPECT_EQ(p->data[NET_RELIABLE_HEAD], NET_MSG_TEXT);
    EXPECT_EQ(std::string((const char *)p->data + NET_RELIABLE_HEAD + 1, want.size()), want);

    // A server that takes no more messages refuses the report; it is dropped, nothing breaks.
    net_reliable.queue_count = NET_QUEUE_MAX;
    S.rider_mass_distribution.value = 0.25;
    setup_apply_to_bike(0);
    frame_clock = 50;
    setup_change_report();
    EXPECT_EQ(console_count("Warning: server is not taking messages"), 1);
    net_reliable_reset();
    net_client.socket = -1;
}
