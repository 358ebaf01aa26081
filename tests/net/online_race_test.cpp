// A real race against the fake race server: the stock track loads with the server's hash, the
// local rider's state goes out on every 4th tick and the server's replay rider fills its
// history 2 s behind; the frame loop's ticks leave the rider at rest under a page.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "bike/physics.h"
#include "bike/rider.h"
#include "core/frame_io.h"
#include "core/settings.h"
#include "core/tick.h"
#include "game/frame_loop.h"
#include "race/race.h"
#include "race/start_gate.h"
#include "race/track.h"
#include "terrain/terrain.h"
#include "tests/net/online_support.h"
#include "tests/race/practice_race.h"
#include "tests/support/gl_test_window.h"
#include "tools/ride-log/ride.h"
#include "ui/menu.h"

namespace {

const char *TRACKS[] = {"tracks/practice"};

struct net_online_race : net_online {
    gl_test_window *window = nullptr;
    void SetUp() override {
        net_online::SetUp();
        window = new gl_test_window(320, 320);
        race_test_world_open(TRACKS, 1);
        net_race = NET_RACE;
    }
    void TearDown() override {
        net_online::TearDown();
        race_world_close();
        delete window;
    }
    // One frame-loop tick: the client's update, then the world's tick while racing.
    void tick() {
        online_now += TICK_SECONDS;
        net_client_update();
        if (net_client.state == NET_STATE_RACING) race_tick();
        fake_server_poll(&s, online_now);
    }
};

}  // namespace

TEST_F(net_online_race, RacingAgainstTheFakeServer) {
    ASSERT_NE(window->w, nullptr);
    start(fake_server_config());
    for (int i = 0; i < 50 && net_client.state != NET_STATE_RACING; i++) tick();
    ASSERT_EQ(net_client.state, NET_STATE_RACING) << ::testing::PrintToString(all_lines());
    EXPECT_STREQ(track_name, "tracks/practice");
    EXPECT_EQ(race_state.laps, 3);
    EXPECT_EQ(race_state.gate_drop_tick, 1700);
    EXPECT_EQ(net_client.local_slot, 2);
    ASSERT_TRUE(rider_has_bike(2));
    for (int i = 0; i < 512; i++) tick();

    // State packets on ticks divisible by 4 only, one each.
    auto states = fake_server_packets(&s, 11);
    ASSERT_GE(states.size(), 120u);
    ASSERT_LE(states.size(), 129u);
    for (size_t i = 0; i < states.size(); i++) {
        EXPECT_EQ(states[i]->client_tick % 4, 0u) << i;
        if (i) {
            EXPECT_EQ(states[i]->client_tick, states[i - 1]->client_tick + 4) << i;
        }
    }
    // The replay rider in the next slot rides the client's bike and holds its states, 2 s later.
    EXPECT_EQ(net_slot_role[3], 5);
    EXPECT_TRUE(rider_has_bike(3));
    EXPECT_STREQ(net_rider_info[3].model, net_rider_info[2].model);
    EXPECT_EQ(std::string(net_rider_info[3].name), "Echo " + std::string(net_rider_info[2].name));
    // Each state comes back as the replay rider's record of the tick 2 s later, sent when the
    // client's clock reaches that tick: the newest is the client's latest state's tick (the answer
    // to the last state may still be on its way).
    int newest = net_slot_state_tick[3];
    EXPECT_TRUE(newest == (int)states.back()->client_tick ||
                newest == (int)states[states.size() - 2]->client_tick)
        << newest;
    EXPECT_GE(net_slot_ping[2], 0);
    for (const std::string &line : all_lines()) EXPECT_EQ(line.find("Client track modified"), std::string::npos);
    net_disconnect();
}

namespace {

// How far (ft, across the ground) a slot's frame stands from where the local rider's frame stood
// at the start, moved from start place `own` to start place k.
float from_start_place(int slot, int own, int k) {
    float a[3], b[3], yaw;
    race_start_place(own, a, &yaw);
    race_start_place(k, b, &yaw);
    const dReal *p = dBodyGetPosition(bike_frame_body(rider_slot_at(slot)));
    return (float)std::hypot(p[0] - (race_start_position[0] + b[0] - a[0]),
                             p[2] - (race_start_position[2] + b[2] - a[2]));
}

}  // namespace

// The server's replay rider rides the client's own moves from the next gate, shown beside the
// player, so a player who presses nothing waits at the gate beside it and gets no false start. A replay rider put on the
// client's own place (a server that does not move it) passes through the client's rider until
// they part, and does not push it off its place either.
TEST_F(net_online_race, ReplayRiderBesideThePlayerAtTheGate) {
    ASSERT_NE(window->w, nullptr);
    const struct {
        const char *name;
        bool moved;      // the server moves the replay rider to the next gate
    } cases[] = {{"from the next gate", true}, {"on the player's place", false}};
    ride_race_clock();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        start(fake_server_config());
        if (!c.moved) s.echo = fake_echo_shift();
        for (int i = 0; i < 50 && net_client.state != NET_STATE_RACING; i++) tick();
        ASSERT_EQ(net_client.state, NET_STATE_RACING);
        const int own = net_client.local_slot, echo = own + 1;
        ASSERT_EQ(own, 2);
        ASSERT_TRUE(rider_has_bike(echo));
        ASSERT_GT(race_state.gate_count, echo);
        float echo_from_own = 1e9f, echo_from_next = 1e9f;
        float own_moved = 0;
        while (race_state.current_tick < race_state.gate_drop_tick + 64) {
            tick();
            own_moved = std::fmax(own_moved, from_start_place(own, own, own));
            if (net_slot_state_tick[echo] > 0) {
                echo_from_own = std::fmin(echo_from_own, from_start_place(echo, own, own));
                echo_from_next = std::fmin(echo_from_next, from_start_place(echo, own, own + 1));
            }
        }
        EXPECT_EQ(race_false_start_penalty, 0);
        EXPECT_FALSE(race_rider_is_ghost(echo));   // shown, beside the player
        for (const std::string &line : all_lines()) EXPECT_EQ(line.find("false start"), std::string::npos) << line;
        EXPECT_LT(own_moved, 1.5f);
        SCOPED_TRACE(testing::Message() << "the player moved " << own_moved << " ft; the replay rider came "
                                        << echo_from_own << " ft from the player's place, " << echo_from_next
                                        << " ft from the next gate's");
        if (c.moved) {
            EXPECT_LT(echo_from_next, 1.5f);
            EXPECT_GT(echo_from_own, 2.5f);
        } else {
            EXPECT_LT(echo_from_own, 1.5f);
        }
        net_disconnect();
        net_reset_connection();
        fake_server_stop(&s);
    }
    bike_hooks = {};
}

namespace {

std::deque<std::pair<int, int>> menu_test_events;   // code, pressed

double menu_test_now() {
    return online_now;
}

int menu_test_next_event(window_context *, uint32_t *code, int *pressed) {
    if (menu_test_events.empty()) return 0;
    *code = (uint32_t)menu_test_events.front().first;
    *pressed = menu_test_events.front().second;
    menu_test_events.pop_front();
    return 1;
}

int menu_test_next_event_before(window_context *w, uint32_t *code, int *pressed, int, int) {
    return menu_test_next_event(w, code, pressed);
}

}  // namespace

// Online the race runs on under a page: the Chat page opened with the throttle held leaves the
// player's rider at rest from the next tick, and closing it starts from rest.
TEST_F(net_online_race, ChatPageReleasesTheHeldThrottle) {
    ASSERT_NE(window->w, nullptr);
    start(fake_server_config());
    for (int i = 0; i < 50 && net_client.state != NET_STATE_RACING; i++) tick();
    ASSERT_EQ(net_client.state, NET_STATE_RACING);
    const int slot = net_client.local_slot, throttle = 0x1000 + 0x2D, chat = 0x1000 + 0x14,
              esc = 0x1000 + 0x01;
    ASSERT_TRUE(rider_has_bike(slot));
    viewed_slot = slot;
    settings.bindings[BINDING_THROTTLE].key_code = throttle;
    settings.bindings[BINDING_CONSOLE].key_code = chat;
    menu_key_codes.esc = esc;
    menu_page = MENU_NONE;
    menu_test_events.clear();
    frame_io = {menu_test_now, [](double) {}, menu_test_next_event, menu_test_next_event_before,
                nullptr, nullptr};
    frame_loop_reset();
    frame_loop.view_mode = VIEW_ONBOARD;
    // One tick of the frame loop, then the server's turn.
    auto frame_tick = [&](std::vector<std::pair<int, int>> events) {
        for (auto &e : events) menu_test_events.push_back(e);
        online_now += TICK_SECONDS;
        frame_loop.target_time += TICK_SECONDS;
        frame_run_ticks(online_now);
        fake_server_poll(&s, online_now);
    };
    auto held = [&] {
        return std::vector<float>{race_last_controls[slot].axis[CONTROL_THROTTLE],
                                  rider_slot_at(slot)->controls.throttle};
    };
    frame_tick({{throttle, 1}});
    frame_tick({});
    EXPECT_EQ(held(), (std::vector<float>{1, 1}));
    frame_tick({{chat, 1}, {chat, 0}});
    EXPECT_EQ(menu_page, MENU_CHAT);
    EXPECT_EQ(held(), (std::vector<float>{0, 0}));
    frame_tick({});
    EXPECT_EQ(held(), (std::vector<float>{0, 0}));
    // The key is still down when the page closes: the rider waits for a new press.
    frame_tick({{esc, 1}, {esc, 0}});
    EXPECT_EQ(menu_page, MENU_NONE);
    frame_tick({});
    EXPECT_EQ(held(), (std::vector<float>{0, 0}));
    frame_tick({{throttle, 0}, {throttle, 1}});
    EXPECT_EQ(held(), (std::vector<float>{1, 1}));
    frame_io = FRAME_PLATFORM;
    net_disconnect();
}
