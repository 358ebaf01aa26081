// The chooser page (20 options a page, Cancel, a pick through the callback, the Track's
// descriptions) and the paint lists built from the game data's file names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/settings.h"
#include "race/catalogue.h"
#include "tests/ui/menu_start_fixture.h"
#include "ui/menu_chooser.h"
#include "ui/paint_lists.h"

namespace {

const int CANCEL = 0, PREV = 1, FIRST_ROW = 2, NEXT = 22;

// A choice of count options "o0", "o1" ...
struct numbered_choice {
    std::vector<std::string> texts;
    std::vector<const char *> options;
    choice_widget c = {"Thing", nullptr, 0, 0, {0, 0, 0, 0}};
    explicit numbered_choice(int count) {
        for (int i = 0; i < count; i++) texts.push_back("o" + std::to_string(i));
        for (auto &t : texts) options.push_back(t.c_str());
        c.options = options.data();
        c.option_count = count;
    }
};

std::vector<std::string> shown_rows() {
    std::vector<std::string> out;
    for (const widget &w : chooser_rows)
        if (w.label) out.push_back(w.label);
    return out;
}

void open_over(int page, choice_widget *c) {
    menu_open(page);
    menu_open_chooser(c, "Choose Thing", menu_select_callback);
}

std::vector<std::string> texts_of(const growable_array &a) {
    std::vector<std::string> out;
    for (int i = 0; i < a.count; i++) {
        const char *t = ((const char *const *)a.items)[i];
        out.push_back(t ? t : "(none)");
    }
    return out;
}

using texts = std::vector<std::string>;

}  // namespace

TEST(ui_menu_chooser, PagesCancelAndPick) {
    menu_fixture f;
    ASSERT_TRUE(f.ready());
    // 20 options: one page, both page buttons keep it.
    numbered_choice twenty(20);
    open_over(MENU_NEW_RACE, &twenty.c);
    EXPECT_EQ(menu_page, MENU_CHOOSER);
    EXPECT_EQ(menu_selected, CANCEL);
    for (int button : {NEXT, PREV}) {
        menu_selected = button;
        f.key(KEY_ENTER);
        EXPECT_EQ(chooser_list_page, 0);
        EXPECT_EQ(shown_rows().size(), 20u);
        EXPECT_EQ(menu_selected, button);
    }
    // 21: the second page shows one row; down from it lands on "Next Page" and back.
    numbered_choice more(21);
    more.c.current = 5;
    open_over(MENU_TIME_TRIAL, &more.c);
    menu_selected = NEXT;
    f.key(KEY_ENTER);
    f.key(KEY_ENTER);
    EXPECT_EQ(chooser_list_page, 1);
    EXPECT_EQ(shown_rows(), texts{"o20"});
    menu_selected = FIRST_ROW;
    f.key(KEY_DOWN);
    EXPECT_EQ(menu_selected, NEXT);
    f.key(KEY_UP);
    EXPECT_EQ(menu_selected, FIRST_ROW);
    // Cancel keeps the index and goes back.
    menu_selected = CANCEL;
    f.key(KEY_ENTER);
    EXPECT_EQ(menu_page, MENU_TIME_TRIAL);
    EXPECT_EQ(menu_selected, 0);
    EXPECT_EQ(more.c.current, 5);
    // A pick (here a click on the row) sets the index through the callback and goes back.
    open_over(MENU_TIME_TRIAL, &more.c);
    menu_selected = NEXT;
    f.key(KEY_ENTER);
    menu_selected = FIRST_ROW;
    view_state.mouse_x = (chooser_rows[0].rect.x0 + chooser_rows[0].rect.x1) / 2;
    view_state.mouse_y = (chooser_rows[0].rect.y0 + chooser_rows[0].rect.y1) / 2;
    f.key(KEY_CLICK);
    EXPECT_EQ(more.c.current, 20);
    EXPECT_EQ(menu_page, MENU_TIME_TRIAL);
    EXPECT_EQ(menu_selected, 0);
}

// The Track item opens the chooser over the descriptions; a pick stores the folder. Escape
// and opening it again starts at list page 0.
TEST(ui_menu_chooser, TrackChooserShowsDescriptionsAndStoresFolders) {
    menu_fixture f;
    ASSERT_TRUE(f.ready());
    ASSERT_EQ(track_scan_catalogue(), 1);
    f.open(MENU_NEW_RACE, 2);
    f.key(KEY_ENTER);
    EXPECT_EQ(menu_page, MENU_CHOOSER);
    EXPECT_STREQ(chooser_title, "Choose Track");
    EXPECT_EQ(chooser_target, &settings.track);
    EXPECT_EQ(shown_rows(), (texts{"Hillside", "Practice Track"}));
    menu_selected = FIRST_ROW + 1;
    f.key(KEY_ENTER);
    EXPECT_EQ(menu_page, MENU_NEW_RACE);
    EXPECT_STREQ(choice_text(&settings.track), "tracks/practice");
    char value[WIDGET_CHOICE_TEXT_SIZE];
    widget_choice_value_text(&settings.track, value);
    EXPECT_STREQ(value, "Practice Track");
    // The type-ahead searches the descriptions too.
    f.open(MENU_NEW_RACE, 2);
    f.key('h');
    EXPECT_STREQ(choice_text(&settings.track), "tracks/hillside");
    // Escape on the second list page, then the Time Trial's Track: list page 0.
    f.key(KEY_ENTER);
    chooser_list_page = 1;
    menu_page = MENU_NONE;
    f.open(MENU_TIME_TRIAL, 2);
    f.key(' ');
    EXPECT_EQ(menu_page, MENU_CHOOSER);
    EXPECT_EQ(chooser_list_page, 0);
    EXPECT_EQ(chooser_return_page, MENU_TIME_TRIAL);
    track_catalogue_free();
}

// The lister over a fixture game folder.
TEST(ui_paint_lists, ListsPaintsByPrefix) {
    temp_dir t;
    test_isolate_home(t);
    for (const char *name : {"paint/wheels-red.png", "paint/wheels-red_norm.png", "paint/wheels-red_spec.png",
                             "paint/wheels-blue.jpg", "paint/wheels-green.png.txt", "wheels-top.png",
                             "paint/rider_body-red.png", "paint/mywheels-x.png"})
        test_write_file(t.file(std::string("game/") + name), "");
    vfs_build_index();
    growable_array values{}, display{};
    menu_list_paint_variants(&values, &display, "wheels-");
    EXPECT_EQ(texts_of(display), (texts{"default", "red", "top"}));
    EXPECT_EQ(texts_of(values), (texts{"(none)", "@paint/wheels-red.png", "@wheels-top.png"}));
    // Rebuilt in place for a prefix nothing has: only "default".
    menu_list_paint_variants(&values, &display, "rider_head-");
    EXPECT_EQ(texts_of(display), texts{"default"});
    EXPECT_EQ(texts_of(values), texts{"(none)"});
    plyx_array_free(&values);
    plyx_array_free(&display);
    // More than the 16 the arrays start with: the choice's options follow the grown block.
    for (int i = 0; i < 40; i++) test_write_file(t.file("game/paint/rider_head-c" + std::to_string(100 + i) + ".png"), "");
    vfs_shutdown();
    vfs_build_index();
    paint_list &head = paint_lists[PAINT_RIDER_HEAD];
    menu_paint_list_build(&head, "rider_head-");
    EXPECT_EQ(paint_rider_head.option_count, 41);
    EXPECT_EQ((void *)paint_rider_head.options, head.display.items);
    EXPECT_STREQ(paint_rider_head.options[40], "c139");
    menu_free_paint_lists();
    vfs_shutdown();
}

// At start-up each list selects the texture the setup holds; picking another bike rebuilds its
// graphics; a paint picked in the chooser reaches the setup.
TEST(ui_paint_lists, StartUpSelectionAndBikeChange) {
    temp_dir t;
    test_isolate_home(t);
    for (const char *name : {"paint/wheels-red.png", "paint/rider_body-red.png", "paint/yz250f(2017)-green.png",
                             "paint/yz125-blue.png"})
        test_write_file(t.file(std::string("game/") + name), "");
    vfs_build_index();
    ASSERT_TRUE(widget_choice_select(&settings.bike, "yz250f(2017)"));
    strcpy(settings.wheel_texture, "@paint/wheels-red.png");
    strcpy(settings.rider_texture, "@paint/rider_body-gone.png");
    strcpy(settings.head_texture, "");
    strcpy(settings.bike_texture, "@paint/yz250f(2017)-green.png");
    menu_paint_lists_build();
    EXPECT_EQ(paint_wheels.current, 1);
    // A riding gear outside the list is what the rider wears: shown by its file's name.
    EXPECT_EQ(texts_of(paint_lists[PAINT_RIDER_BODY].display), (texts{"default", "red", "rider_body-gone.png"}));
    EXPECT_EQ(paint_rider_body.current, 2);
    EXPECT_EQ((void *)paint_rider_body.options, paint_lists[PAINT_RIDER_BODY].display.items);
    EXPECT_EQ(paint_rider_head.current, 0);
    EXPECT_EQ(paint_bike.current, 1);
    EXPECT_EQ(texts_of(paint_lists[PAINT_BIKE].display), (texts{"default", "green"}));
    // The same bike: nothing changes.
    net_client.client_info_changed = 0;
    menu_on_bike_select(settings.bike.current);
    EXPECT_EQ(paint_bike.current, 1);
    EXPECT_EQ(net_client.client_info_changed, 0);
    // Another: its own graphics, "default" chosen and stored, the rider info marked changed.
    int yz125 = -1;
    for (int i = 0; i < settings.bike.option_count; i++)
        if (std::string(settings.bike.options[i]) == "yz125") yz125 = i;
    ASSERT_GE(yz125, 0);
    menu_on_bike_select(yz125);
    EXPECT_STREQ(choice_text(&settings.bike), "yz125");
    EXPECT_EQ(texts_of(paint_lists[PAINT_BIKE].display), (texts{"default", "blue"}));
    EXPECT_EQ(paint_bike.current, 0);
    EXPECT_STREQ(settings.bike_texture, "");
    EXPECT_EQ(net_client.client_info_changed, 1);
    // A paint picked in the chooser.
    net_client.client_info_changed = 0;
    menu_open(MENU_BIKE_SETUP);
    menu_open_chooser(&paint_rider_body, "Choose Riding Gear", menu_select_callback);
    menu_select_callback(1);
    EXPECT_STREQ(settings.rider_texture, "@paint/rider_body-red.png");
    EXPECT_EQ(net_client.client_info_changed, 1);
    // "default" picked from the outside texture really is the default.
    menu_paint_lists_build();
    strcpy(settings.rider_texture, "@my_gear.png");
    menu_paint_select(&paint_lists[PAINT_RIDER_BODY], settings.rider_texture);
    EXPECT_STREQ(paint_rider_body.options[paint_rider_body.current], "my_gear.png");
    menu_select_callback(0);
    EXPECT_STREQ(settings.rider_texture, "");
    menu_free_paint_lists();
    vfs_shutdown();
}
