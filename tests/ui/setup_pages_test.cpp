// The bike setup pages' keys: the Stability preset, which changes reach the player's bike, a new
// bike's paint, the paint lists' texture names, the rider's name and number and the client info
// they hold back while Bike Setup is open, and page 8's physical values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bike/bike_info.h"
#include "core/net_state.h"
#include "core/settings.h"
#include "core/folders.h"
#include "core/vfs.h"
#include "game/entry.h"
#include "game/settings_table.h"
#include "game/setup.h"
#include "net/client.h"
#include "net/socket.h"
#include "race/race.h"
#include "tests/support/fake_race_server.h"
#include "tests/support/test_support.h"
#include "tests/ui/menu_test_keys.h"
#include "tests/ui/racing_client.h"
#include "ui/menu.h"
#include "ui/menu_chooser.h"
#include "ui/menu_pages.h"
#include "ui/paint_lists.h"

using namespace menu_test;

namespace {

setting_records &S = settings;
std::vector<int> applied;

void record_apply(int slot) {
    applied.push_back(slot);
}

// A page of the bike setup at an item, with the hooks start-up installs, a recorder in place of
// the applier, and the player's own rider viewed in a slot.
void on_page(int page, int item, int slot = 0, int status = 0) {
    settings_reset();
    startup_install_hooks();
    menu_hooks.apply_setup = record_apply;
    bind_menu_keys();
    applied.clear();
    viewed_slot = slot;
    if (slot >= 0 && slot < RIDER_SLOTS) rider_status[slot] = status;
    net_client.client_info_changed = 0;
    menu_page_changed = 0;
    menu_open(page);
    menu_selected = item;
}

slider_widget *const STABILITY_SLIDERS[15] = {
    &S.leveling,           &S.roll_damping,        &S.roll_limit_angle,     &S.roll_limit_factor,
    &S.steering_damping,   &S.steering_strength,   &S.max_steering_force,   &S.direct_steering,
    &S.slow_damping_speed, &S.slow_damping_factor, &S.land_damping_falloff, &S.land_damping_factor,
    &S.full_lock_speed,    &S.restricted_lock_speed, &S.restricted_lock,
};

}  // namespace

// A new whole number of "Stability" sets the fifteen sliders of page 9 from the preset; a key that
// leaves the whole number alone leaves a slider set by hand.
TEST(ui_setup_pages, StabilityPresetFollowsTheWholeNumber) {
    on_page(MENU_BIKE_SETUP, 10);
    keys({LEFT});
    EXPECT_EQ(S.stability.value, 99);
    double got[15];
    for (int i = 0; i < 15; i++) got[i] = STABILITY_SLIDERS[i]->value;
    setup_apply_stability_preset(99);
    for (int i = 0; i < 15; i++) EXPECT_EQ(got[i], STABILITY_SLIDERS[i]->value) << i;
    EXPECT_NEAR(S.roll_damping.value, 79.75, 1e-5);      // 75 + 0.95 x (80 - 75)
    EXPECT_NEAR(S.restricted_lock.value, 1.075, 1e-5);   // 2.5 + 0.95 x (1 - 2.5)
    EXPECT_EQ(applied, std::vector<int>({0}));

    S.roll_damping.value = 33;
    keys({'a', PAGE_UP});   // keys the slider does not take
    EXPECT_EQ(S.stability.value, 99);
    EXPECT_EQ(S.roll_damping.value, 33);
    EXPECT_EQ(applied.size(), 1u);
    keys({RIGHT});
    EXPECT_EQ(S.roll_damping.value, 80);

    // "*" leads to the sliders themselves.
    keys({'*'});
    EXPECT_EQ(menu_page, MENU_STABILITY);
    EXPECT_EQ(menu_selected, 0);
    EXPECT_EQ(S.stability.value, 100);
}

// A change reaches the bike of the viewed slot only when that rider is simulated here from the
// player's controls; the rest is stored for later. Three choices are read where they stand.
TEST(ui_setup_pages, ChangesReachOnlyTheLocalRidersBike) {
    struct {
        const char *what;
        int page, item, code, slot, status;
        std::vector<int> applied;
    } cases[] = {
        {"clutch rpms, local", MENU_BIKE_SETUP, 11, LEFT, 5, 0, {5}},
        {"clutch rpms, history rider", MENU_BIKE_SETUP, 11, LEFT, 5, 1, {}},
        {"clutch rpms, robot", MENU_BIKE_SETUP, 11, LEFT, 5, 2, {}},
        {"clutch rpms, empty slot", MENU_BIKE_SETUP, 11, LEFT, 159, 1, {}},
        {"clutch rpms, no slot", MENU_BIKE_SETUP, 11, LEFT, RIDER_SLOTS, 0, {}},
        {"clutch rpms at its maximum", MENU_BIKE_SETUP, 11, RIGHT, 5, 0, {}},
        {"arcade", MENU_BIKE_SETUP, 15, RIGHT, 5, 0, {5}},
        {"lean indicator", MENU_BIKE_SETUP, 24, RIGHT, 5, 0, {}},
        {"sticky sit/dab", MENU_BIKE_SETUP, 21, RIGHT, 5, 0, {}},
        {"reversed steering", MENU_BIKE_SETUP, 23, RIGHT, 5, 0, {}},
        {"stability, history rider", MENU_BIKE_SETUP, 10, LEFT, 5, 1, {}},
        {"fork spring rate", MENU_SUSPENSION, 5, LEFT, 5, 0, {5}},
        {"rider mass distribution", MENU_SUSPENSION, 20, RIGHT, 5, 0, {5}},
        {"roll damping", MENU_STABILITY, 2, LEFT, 5, 0, {5}},
        {"roll damping, robot", MENU_STABILITY, 2, LEFT, 5, 2, {}},
    };
    for (auto &c : cases) {
        on_page(c.page, c.item, c.slot, c.status);
        keys({c.code});
        EXPECT_EQ(applied, c.applied) << c.what;
        EXPECT_EQ(menu_selected, c.item) << c.what;
    }
    // Stored all the same.
    on_page(MENU_BIKE_SETUP, 11, 5, 1);
    keys({LEFT});
    EXPECT_EQ(S.auto_clutch_rpms.value, 4900);
}

// A game folder with a few paints, its index built and the four lists made from it for the
// setup as it stands.
struct paint_folder {
    temp_dir t;
    explicit paint_folder(std::initializer_list<const char *> names) {
        test_isolate_home(t);
        for (const char *name : names) test_write_file(t.file(std::string("game/paint/") + name), "");
        vfs_build_index();
        menu_paint_lists_build();
    }
    ~paint_folder() {
        menu_free_paint_lists();
        vfs_shutdown();
    }
};

int bike_index(const char *name) {
    for (int i = 0; i < S.bike.option_count; i++)
        if (strcmp(S.bike.options[i], name) == 0) return i;
    return -1;
}

// A new bike by Left or Right: its own paint list at "default" and no paint texture, and the
// server hears of it; a key that leaves the bike as it was changes nothing. Enter opens the
// chooser over the models, and a pick there does the same.
TEST(ui_setup_pages, NewBikeStartsWithItsOwnPaint) {
    on_page(MENU_BIKE_SETUP, 3);
    int yz125 = bike_index("yz125"), yz250f = bike_index("yz250f(2017)");
    ASSERT_GT(yz125, 0);
    ASSERT_GE(yz250f, 0);
    S.bike.current = yz250f;
    strcpy(S.bike_texture, "@paint/yz250f(2017)-green.png");
    paint_folder f({"yz250f(2017)-green.png", "yz125-blue.png", "yz125-red.png"});
    ASSERT_EQ(paint_bike.current, 1);
    S.bike.current = yz125 - 1;
    keys({RIGHT});
    EXPECT_EQ(S.bike.current, yz125);
    EXPECT_EQ(paint_bike.option_count, 3);
    EXPECT_EQ(paint_bike.current, 0);
    EXPECT_STREQ(S.bike_texture, "");
    EXPECT_EQ(net_client.client_info_changed, 1);

    net_client.client_info_changed = 0;
    paint_bike.current = 2;
    menu_paint_store(&paint_lists[PAINT_BIKE]);
    std::string kept = S.bike_texture;
    // Typing the first letter of the bike shown finds that bike again.
    type("y");
    EXPECT_EQ(S.bike.current, yz125);
    EXPECT_EQ(S.bike_texture, kept);
    EXPECT_EQ(net_client.client_info_changed, 0);

    keys({ENTER});
    ASSERT_EQ(menu_page, MENU_CHOOSER);
    EXPECT_STREQ(chooser_title, "Choose Bike");
    EXPECT_EQ(chooser_target, &S.bike);
    EXPECT_EQ(chooser_callback, menu_on_bike_select);
    EXPECT_EQ(S.bike.current, yz125);
    chooser_callback(yz250f);
    EXPECT_EQ(S.bike.current, yz250f);
    EXPECT_EQ(paint_bike.option_count, 2);
    EXPECT_STREQ(S.bike_texture, "");
    EXPECT_EQ(net_client.client_info_changed, 1);
}

// A paint choice's option becomes the texture name the rider is loaded with; "default" is none.
// Enter opens the chooser with the choice's title; a pick there goes back to Bike Setup with
// the texture stored.
TEST(ui_setup_pages, PaintChoiceWritesItsTexture) {
    on_page(MENU_BIKE_SETUP, 7);
    paint_folder f({"rider_head-white.png", "rider_head-red.png", "rider_body-red.png"});
    paint_list *head = &paint_lists[PAINT_RIDER_HEAD];
    ASSERT_EQ(paint_rider_head.option_count, 3);
    keys({RIGHT});
    EXPECT_STREQ(S.head_texture, menu_paint_value(head, 1));
    EXPECT_EQ(net_client.client_info_changed, 1);
    type("wh");
    EXPECT_STREQ(S.head_texture, "@paint/rider_head-white.png");
    keys({8});   // Backspace clears the search
    type("re");
    EXPECT_STREQ(S.head_texture, "@paint/rider_head-red.png");
    menu_selected = 7;
    paint_rider_head.current = 2;
    keys({RIGHT});
    EXPECT_STREQ(S.head_texture, "");
    EXPECT_STREQ(S.rider_texture, "");

    net_client.client_info_changed = 0;
    menu_selected = 6;
    keys({ENTER});
    ASSERT_EQ(menu_page, MENU_CHOOSER);
    EXPECT_STREQ(chooser_title, "Choose Riding Gear");
    EXPECT_EQ(chooser_target, &paint_rider_body);
    EXPECT_EQ(chooser_callback, menu_select_callback);
    menu_selected = 3;   // the chooser's row 1
    keys({ENTER});
    EXPECT_EQ(menu_page, MENU_BIKE_SETUP);
    EXPECT_STREQ(S.rider_texture, "@paint/rider_body-red.png");
    EXPECT_EQ(net_client.client_info_changed, 1);
}

// Name and Number keep 63 and 3 characters; the server hears of them once the player has left
// Bike Setup and the chooser.
TEST(ui_setup_pages, NameAndNumberAreBounded) {
    on_page(MENU_BIKE_SETUP, 4);
    type(std::string(70, 'n'));
    EXPECT_EQ(strlen(S.rider_name.text), 63u);
    EXPECT_EQ(net_client.client_info_changed, 1);
    on_page(MENU_BIKE_SETUP, 5);
    keys({127, 127, 127, 8, 8, 8});
    type("12345");
    EXPECT_STREQ(S.rider_number.text, "123");
    EXPECT_EQ(net_client.client_info_changed, 1);
}

TEST(ui_setup_pages, RiderInfoWaitsUntilTheSetupPagesClose) {
    racing_client c;
    on_page(MENU_BIKE_SETUP, 4);
    ASSERT_EQ(c.join(), 1);
    type("Al");
    ASSERT_EQ(net_client.client_info_changed, 1);
    struct {
        int page, sent;
    } pages[] = {{MENU_BIKE_SETUP, 0}, {MENU_CHOOSER, 0}, {MENU_SUSPENSION, 1}};
    for (auto &p : pages) {
        net_client.client_info_changed = 1;
        menu_page = p.page;
        net_client_update();
        EXPECT_EQ(net_client.client_info_changed, !p.sent) << p.page;
    }
    // The queued message goes out at a later update.
    for (int i = 0; i < 100 && c.s.messages.empty(); i++) {
        net_client_update();
        fake_server_poll(&c.s, 1.0);
    }
    ASSERT_EQ(c.s.messages.size(), 1u) << c.s.received.size() << ::testing::PrintToString(c.s.errors);
    EXPECT_EQ(c.s.messages[0].first, NET_MSG_CLIENT_INFO);
    EXPECT_NE(c.s.messages[0].second.find("Al"), std::string::npos) << c.s.messages[0].second;
}

// Page 8's physical values of the chosen bike, as a table over sliders and values.
TEST(ui_setup_pages, SuspensionReadOuts) {
    settings_reset();
    const bike_info *thirteen = nullptr;
    for (const bike_info &row : bike_info_table)
        if (bike_info_front_sprocket(&row) == 13) thirteen = &row;
    ASSERT_NE(thirteen, nullptr);
    const bike_info *row = bike_info_find("yz250f(2017)");
    ASSERT_NE(row, nullptr);
    auto text = [](const char *bike, slider_widget *s, double v) {
        s->value = v;
        char out[64];
        return menu_suspension_readout(bike, s, out, sizeof out) ? std::string(out) : "(none)";
    };
    char want[64];
    EXPECT_EQ(text(thirteen->name, &S.front_sprocket, -2), "11.00 teeth");
    snprintf(want, sizeof want, "%.2f teeth", bike_info_rear_sprocket(row) + 1.0);
    EXPECT_EQ(text(row->name, &S.rear_sprocket, 1), want);
    snprintf(want, sizeof want, "%.3f kg/mm", (double)bike_info_fork_spring_rate(row, 0.25f));
    EXPECT_EQ(text(row->name, &S.fork_spring_rate, 25), want);
    snprintf(want, sizeof want, "%.2f mm", (double)bike_info_fork_oil_level(row, 1.0f));
    EXPECT_EQ(text(row->name, &S.fork_oil_level, 100), want);
    snprintf(want, sizeof want, "%.2f kg/mm", (double)bike_info_shock_spring_rate(row, 0.0f));
    EXPECT_EQ(text(row->name, &S.shock_spring_rate, 0), want);
    EXPECT_EQ(text(row->name, &S.fork_compression, 50), "(none)");
    EXPECT_EQ(text("no such bike", &S.fork_spring_rate, 50), "(none)");
    EXPECT_EQ(text(nullptr, &S.front_sprocket, 0), "(none)");
}
