// The Playback Race page: what a row hands the race reset in each mode, the refusal to record
// over the played file, the list's pages, and demos that would not play.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings.h"
#include "core/startup_lists.h"
#include "tests/race/demo_fixture.h"
#include "tests/ui/menu_start_fixture.h"

namespace {

// Demos in the home's "demos/" folder, listed as at start-up: "a" and "default" play on the
// practice track, "bad" has no header, "lost" names a track that is not installed.
struct demo_shelf {
    explicit demo_shelf(menu_fixture &f) {
        std::string good = demo_builder(2, "tracks/practice").bytes();
        test_write_file(f.home_file("demos/a.zrdemo"), good);
        test_write_file(f.home_file("demos/bad.zrdemo"), "not a demo\n");
        test_write_file(f.home_file("demos/default.zrdemo"), good);
        test_write_file(f.home_file("demos/lost.zrdemo"), demo_builder(1, "tracks/nowhere").bytes());
        f.reindex();
        demo_list_build();
    }
    ~demo_shelf() { demo_list_free(); }
    static int row_of(const char *name) {
        for (int i = 0; i < demo_list.count; i++)
            if (std::string(demo_list.names[i]) == name) return i;
        return -1;
    }
};

// Activates the row of the named demo.
void play(menu_fixture &f, const char *name) {
    int row = demo_shelf::row_of(name);
    ASSERT_GE(row, 0) << name;
    f.open(MENU_PLAYBACK, 3 + row);
    f.key(KEY_ENTER);
}

// A list of count made-up demos (no files), for paging.
struct fake_list {
    std::vector<std::string> names;
    std::vector<const char *> paths;
    std::vector<char *> shown;
    explicit fake_list(int count) {
        for (int i = 0; i < count; i++) names.push_back("d" + std::to_string(i));
        for (auto &n : names) {
            paths.push_back(n.c_str());
            shown.push_back(const_cast<char *>(n.c_str()));
        }
        demo_list = {count, count ? paths.data() : nullptr, count ? shown.data() : nullptr};
    }
    ~fake_list() { demo_list = {0, nullptr, nullptr}; }
};

std::vector<std::string> labels() {
    std::vector<std::string> out;
    for (int r = 0; r < 20; r++)
        if (menu_playback_row_label(r)) out.push_back(menu_playback_row_label(r));
    return out;
}

}  // namespace

TEST(ui_menu_playback, RowsStartTheirDemo) {
    menu_fixture f;
    ASSERT_TRUE(f.ready());
    demo_shelf shelf(f);
    const char *refusal = "Can't record and play from same file - recording disabled";
    struct {
        const char *demo;
        int race_against, record_demo, human_gate;   // human_gate 0: none
        int want_slot, want_record, refused;         // want_slot -1: no rider of the player's
    } cases[] = {
        {"a", 1, 1, 7, 6, 1, 0},
        {"a", 1, 0, 0, 0, 0, 0},
        {"default", 1, 1, 20, 19, 0, 1},
        {"default", 1, 0, 20, 19, 0, 1},
        {"a", 0, 1, 20, -1, 0, 0},
        {"default", 0, 1, 20, -1, 0, 0},
    };
    for (auto &c : cases) {
        reset_calls.clear();
        console_clear();
        settings.playback_mode.current = c.race_against;
        settings.record_demo.current = c.record_demo;
        settings.robot_skill.current = 1;
        for (choice_widget &g : settings.gates) g.current = 2;
        if (c.human_gate) settings.gates[c.human_gate - 1].current = 1;
        if (c.human_gate == 7) settings.gates[19].current = 1;   // a later Human does not count
        play(f, c.demo);
        ASSERT_EQ(reset_calls.size(), 1u) << c.demo;
        const reset_call &r = reset_calls[0];
        ASSERT_TRUE(r.has_lineup);
        for (int i = 0; i < RIDER_SLOTS; i++) EXPECT_EQ(r.roles[i], i == c.want_slot ? 1 : 0) << c.demo << " " << i;
        EXPECT_EQ(r.play, 1);
        EXPECT_EQ(r.record, c.want_record) << c.demo;
        EXPECT_EQ(r.race_time, 0);
        EXPECT_EQ(r.laps, 10);
        EXPECT_EQ(r.skill, 1);
        EXPECT_EQ(r.demo, std::string("@demos/") + c.demo + ".zrdemo");
        EXPECT_EQ(console_count(refusal), c.refused) << c.demo;
        EXPECT_EQ(demo_chosen_file, nullptr);
        EXPECT_EQ(menu_page, MENU_NONE);
    }
}

// While the editor holds changes not saved, a row opens the warning page first; a key there
// plays the row's demo, or, for one that would not play, leaves the playback page open.
TEST(ui_menu_playback, UnsavedEditsWarnBeforeThePlayback) {
    menu_fixture f;
    ASSERT_TRUE(f.ready());
    demo_shelf shelf(f);
    unsaved_edits edits;
    settings.playback_mode.current = 0;
    for (const char *demo : {"a", "bad"}) {
        reset_calls.clear();
        play(f, demo);
        EXPECT_EQ(menu_page, MENU_UNSAVED_START) << demo;
        EXPECT_TRUE(reset_calls.empty()) << demo;
        f.key('x');
        bool good = std::string(demo) == "a";
        ASSERT_EQ(reset_calls.size(), good ? 1u : 0u) << demo;
        if (good) { EXPECT_EQ(reset_calls[0].demo, "@demos/a.zrdemo"); }
        EXPECT_EQ(menu_page, good ? MENU_NONE : MENU_PLAYBACK) << demo;
    }
}

// A demo that would not play prints its warning, keeps the page open and leaves a playback
// running behind the menu alone.
TEST(ui_menu_playback, DemoThatWouldNotPlayStartsNothing) {
    menu_fixture f;
    ASSERT_TRUE(f.ready());
    demo_shelf shelf(f);
    std::string running = f.home_file("demos/a.zrdemo");
    demo_chosen_file = running.c_str();
    ASSERT_EQ(demo_open_playback(), 1);
    demo_chosen_file = nullptr;
    ASSERT_TRUE(test_write_file(f.home_file("demos/gone.zrdemo"), "x"));
    f.reindex();
    demo_list_build();
    remove(f.home_file("demos/gone.zrdemo").c_str());
    struct {
        const char *demo, *warning;
    } cases[] = {
        {"bad", "Warning: bad demo header in '@demos/bad.zrdemo'"},
        {"lost", "Warning: demo track 'tracks/nowhere' is not installed"},
        {"gone", "Warning: can't open demo '@demos/gone.zrdemo'"},
    };
    for (auto &c : cases) {
        console_clear();
        play(f, c.demo);
        EXPECT_TRUE(reset_calls.empty()) << c.demo;
        EXPECT_EQ(menu_page, MENU_PLAYBACK) << c.demo;
        EXPECT_EQ(console_count(c.warning), 1) << c.demo;
        EXPECT_EQ(demo_playing(), 1) << c.demo;
        EXPECT_EQ(demo_chosen_file, nullptr);
    }
    demo_close_playback();
}

// "Prev Page" and "Next Page" keep the list page within 0 .. max(ceil(count / 20), 1) - 1.
TEST(ui_menu_playback, ListPages) {
    menu_fixture f;
    ASSERT_TRUE(f.ready());
    const int PREV = 2, FIRST_ROW = 3, NEXT = 23;
    {
        fake_list none(0);
        menu_playback_list_page = 0;
        f.open(MENU_PLAYBACK, NEXT);
        f.key(KEY_ENTER);
        EXPECT_EQ(menu_playback_list_page, 0);
        f.open(MENU_PLAYBACK, PREV);
        f.key(KEY_ENTER);
        EXPECT_EQ(menu_playback_list_page, 0);
        EXPECT_TRUE(labels().empty());
        // Down from "Prev Page" passes the hidden rows.
        f.key(KEY_DOWN);
        EXPECT_EQ(menu_selected, NEXT);
        f.key(KEY_ENTER);
        EXPECT_TRUE(reset_calls.empty());
    }
    {
        fake_list full(20);
        f.open(MENU_PLAYBACK, NEXT);
        f.key(KEY_ENTER);
        EXPECT_EQ(menu_playback_list_page, 0);
        EXPECT_EQ(labels().size(), 20u);
    }
    {
        fake_list over(21);
        f.open(MENU_PLAYBACK, NEXT);
        f.key(KEY_ENTER);
        f.key(KEY_ENTER);
        EXPECT_EQ(menu_playback_list_page, 1);
        EXPECT_EQ(labels(), std::vector<std::string>{"d20"});
        menu_selected = FIRST_ROW;
        f.key(KEY_DOWN);
        EXPECT_EQ(menu_selected, NEXT);
        f.key(KEY_UP);
        EXPECT_EQ(menu_selected, FIRST_ROW);
        menu_selected = PREV;
        f.key(KEY_ENTER);
        EXPECT_EQ(menu_playback_list_page, 0);
        EXPECT_EQ(labels().size(), 20u);
    }
}
