// The New Race and Time Trial pages' starts: what the one race reset is handed, the server left
// first, and the line-up moved on by --rotate-lineup for any count.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <cmath>

#include "core/settings.h"
#include "tests/ui/menu_start_fixture.h"

namespace {

// Gate g + 1's role; every other gate "Empty".
void set_gates(std::initializer_list<std::pair<int, int>> roles) {
    for (choice_widget &g : settings.gates) g.current = 0;
    for (auto &r : roles) settings.gates[r.first - 1].current = r.second;
}

void start_new_race(menu_fixture &f) {
    f.open(MENU_NEW_RACE, 1);
    f.key(KEY_ENTER);
}

}  // namespace

TEST(ui_menu_race, NewRaceStartHandsTheSettingsToOneReset) {
    menu_fixture f;
    ASSERT_TRUE(f.ready());
    game_settings.rotate_lineup = 0;
    struct {
        double minutes, laps;
        int record, skill;
        int ticks, want_laps;
    } cases[] = {
        {0, 5, 0, 0, 0, 5},           // a lap race
        {3, 7, 1, 2, 23040, 7},       // 3 x 60 x 128 ticks
        {2.9, 0, 1, 1, 22272, 0},     // truncated
        {60, 50, 0, 2, 460800, 50},
        {NAN, NAN, 1, 0, 0, 0},       // a value that is no number starts nothing long
    };
    for (auto &c : cases) {
        reset_calls.clear();
        settings.minutes.value = c.minutes;
        settings.laps.value = c.laps;
        settings.record_demo.current = c.record;
        settings.robot_skill.current = c.skill;
        set_gates({{1, 2}, {7, 3}, {20, 1}, {40, 4}});
        start_new_race(f);
        ASSERT_EQ(reset_calls.size(), 1u) << c.minutes;
        const reset_call &r = reset_calls[0];
        EXPECT_EQ(menu_page, MENU_NONE);
        ASSERT_TRUE(r.has_lineup);
        for (int i = 0; i < RIDER_SLOTS; i++) {
            int want = i == 0 ? 2 : i == 6 ? 3 : i == 19 ? 1 : i == 39 ? 4 : 0;
            EXPECT_EQ(r.roles[i], want) << "slot " << i;
        }
        EXPECT_EQ(r.play, 0);
        EXPECT_EQ(r.record, c.record);
        EXPECT_EQ(r.race_time, c.ticks) << c.minutes;
        EXPECT_EQ(r.laps, c.want_laps) << c.laps;
        EXPECT_EQ(r.skill, c.skill);
    }
}

// Connected to a server, the start leaves it before the reset.
TEST(ui_menu_race, StartLeavesTheServerFirst) {
    menu_fixture f;
    ASSERT_TRUE(f.ready());
    net_client.socket = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(net_client.socket, 0);
    start_new_race(f);
    ASSERT_EQ(reset_calls.size(), 1u);
    EXPECT_EQ(reset_calls[0].socket, -1);
    EXPECT_EQ(net_client.socket, -1);
    EXPECT_EQ(console_count("Disconnecting") + console_count("sendto error"), 1);
}

// The line-up moves r slots on after the start (slot i to (i + r) mod 160, a mathematical
// modulo), and the first 40 go back into the gates.
TEST(ui_menu_race, RotatedLineUpStaysInsideTheSlots) {
    menu_fixture f;
    ASSERT_TRUE(f.ready());
    for (int r : {1, 159, -1, 160, INT_MIN, INT_MAX}) {
        reset_calls.clear();
        game_settings.rotate_lineup = r;
        for (int g = 0; g < GATE_COUNT; g++) settings.gates[g].current = g % 5;
        start_new_race(f);
        ASSERT_EQ(reset_calls.size(), 1u) << r;
        const std::vector<int> &given = reset_calls[0].roles;
        long long m = (long long)r - 160LL * (long long)std::floor(r / 160.0L);
        for (int i = 0; i < RIDER_SLOTS; i++) EXPECT_EQ(race_lineup[(i + m) % RIDER_SLOTS], given[i]) << r << " " << i;
        for (int g = 0; g < GATE_COUNT; g++) EXPECT_EQ(settings.gates[g].current, race_lineup[g]) << r << " " << g;
    }
    // With r = 1 the Human of gate 20 is on gate 21 in the menu afterwards.
    game_settings.rotate_lineup = 1;
    set_gates({{19, 2}, {20, 1}});
    start_new_race(f);
    EXPECT_EQ(settings.gates[20].current, 1);
    EXPECT_EQ(settings.gates[19].current, 2);
    EXPECT_EQ(settings.gates[18].current, 0);
    game_settings.rotate_lineup = 0;
}

TEST(ui_menu_race, TimeTrialStartsWithoutALineUp) {
    menu_fixture f;
    ASSERT_TRUE(f.ready());
    settings.record_demo.current = 1;
    settings.robot_skill.current = 2;
    settings.minutes.value = 5;
    f.open(MENU_TIME_TRIAL, 1);
    f.key(KEY_ENTER);
    ASSERT_EQ(reset_calls.size(), 1u);
    const reset_call &r = reset_calls[0];
    EXPECT_FALSE(r.has_lineup);
    EXPECT_EQ(r.play, 0);
    EXPECT_EQ(r.record, 0);
    EXPECT_EQ(r.race_time, 0);
    EXPECT_EQ(r.laps, 1000);
    EXPECT_EQ(r.skill, 2);
    EXPECT_EQ(menu_page, MENU_NONE);
}

// While the editor holds changes not saved, Start opens the warning page and resets nothing; a
// key there starts the race as the page would have. Once saved, Start starts at once.
TEST(ui_menu_race, UnsavedEditsWarnBeforeTheStart) {
    menu_fixture f;
    ASSERT_TRUE(f.ready());
    game_settings.rotate_lineup = 0;
    unsaved_edits edits;
    struct {
        const char *name;
        int page;
        bool lineup;
    } cases[] = {{"New Race", MENU_NEW_RACE, true}, {"Time Trial", MENU_TIME_TRIAL, false}};
    for (const auto &c : cases) {
        reset_calls.clear();
        f.open(c.page, 1);
        f.key(KEY_ENTER);
        EXPECT_EQ(menu_page, MENU_UNSAVED_START) << c.name;
        EXPECT_TRUE(reset_calls.empty()) << c.name;
        f.key('x');
        ASSERT_EQ(reset_calls.size(), 1u) << c.name;
        EXPECT_EQ(reset_calls[0].has_lineup, c.lineup) << c.name;
        EXPECT_EQ(menu_page, MENU_NONE) << c.name;
    }
    edits.saved();
    reset_calls.clear();
    start_new_race(f);
    EXPECT_EQ(reset_calls.size(), 1u);
    EXPECT_EQ(menu_page, MENU_NONE);
}
