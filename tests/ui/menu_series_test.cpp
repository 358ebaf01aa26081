// The Points Series pages: entering, practising and resetting an event from the series page,
// moving through the list of series, and the standings table's cells, totals and order.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/vfs.h"
#include "race/catalogue.h"
#include "race/series.h"
#include "tests/ui/menu_start_fixture.h"
#include "ui/series_event.h"
#include "ui/series_standings.h"

namespace {

// 40 points by place from the list (then 0), and the second list likewise.
std::string lists(std::vector<int> points, std::vector<int> second) {
    std::string out;
    for (int i = 0; i < 40; i++) out += std::to_string(i < (int)points.size() ? points[i] : 0) + " ";
    out += "\n";
    for (int i = 0; i < 40; i++) out += std::to_string(i < (int)second.size() ? second[i] : 0) + " ";
    return out + "\n";
}

// "Cup" in the home folder: entrants 20 and 21 and the player, two one-event rounds on the
// practice track; the standings file holds what is given.
struct cup_series {
    menu_fixture &f;
    cup_series(menu_fixture &fixture, const std::string &standings) : f(fixture) {
        test_write_file(f.home_file("series/cup.series"),
                        "\"Cup\" 2 Expert\n20 21\n2\n\"Moto A\" tracks/practice 0 4\n" + lists({10, 6, 4}, {25, 22, 20}) +
                            "\"Moto B\" tracks/practice 2 3\n" + lists({10, 6, 4}, {25, 22, 20}));
        if (!standings.empty()) test_write_file(f.home_file("series/cup.series_standings"), standings);
        f.reindex();
        track_scan_catalogue();
        series_read_all();
        for (int k = 0; k < series_list.count; k++)
            if (std::string(series_list.items[k].name) == "Cup") menu_series_chosen = k;
    }
    ~cup_series() {
        series_free_all();
        track_catalogue_free();
        menu_series_chosen = -1;
    }
    series_record &r() { return series_list.items[menu_series_chosen]; }
};

void press_on_event_page(menu_fixture &f, int item) {
    f.open(MENU_SERIES_EVENT, item);
    f.key(KEY_ENTER);
}

const int ENTER_NEXT = 1, PRACTICE = 2, RESET_POINTS = 3;

std::string last_console_line() {
    return console_log.head > 0 ? console_log.lines[console_log.head - 1] : "";
}

}  // namespace

TEST(ui_menu_series, EnterAndPracticeNextEvent) {
    menu_fixture f;
    ASSERT_TRUE(f.ready());
    cup_series cup(f, "");
    ASSERT_GE(menu_series_chosen, 0);
    int k = menu_series_chosen;
    // Entered twice before it is scored: one race.
    press_on_event_page(f, ENTER_NEXT);
    ASSERT_EQ(reset_calls.size(), 1u);
    EXPECT_EQ(menu_page, MENU_NONE);
    EXPECT_EQ(series_list.current, k);
    EXPECT_EQ(series_list.current_event, 0);
    const reset_call &r = reset_calls[0];
    EXPECT_EQ(r.roles[0], MENU_SERIES_OPPONENT_ROLE + 20);
    EXPECT_EQ(r.roles[1], MENU_SERIES_OPPONENT_ROLE + 21);
    EXPECT_EQ(r.roles[2], 1);
    EXPECT_EQ(r.laps, 4);
    EXPECT_EQ(r.skill, 2);
    console_clear();
    press_on_event_page(f, ENTER_NEXT);
    EXPECT_EQ(reset_calls.size(), 1u);
    EXPECT_EQ(menu_page, MENU_SERIES_EVENT);
    EXPECT_EQ(last_console_line(), "This series' next event is being raced already");
    // Practice: a race, not raced for points.
    series_list.current = series_list.current_event = -1;
    press_on_event_page(f, PRACTICE);
    EXPECT_EQ(reset_calls.size(), 2u);
    EXPECT_EQ(series_list.current, -1);
    EXPECT_EQ(menu_page, MENU_NONE);
    // With no event left neither starts a race: the page stays and says why.
    cup.r().completed = cup.r().event_count;
    for (int item : {ENTER_NEXT, PRACTICE}) {
        console_clear();
        press_on_event_page(f, item);
        EXPECT_EQ(reset_calls.size(), 2u) << item;
        EXPECT_EQ(menu_page, MENU_SERIES_EVENT) << item;
        EXPECT_EQ(series_list.current, -1) << item;
        EXPECT_EQ(last_console_line(), "Cup is over: every event has been raced") << item;
    }
}

// A series whose next event can't be raced (its points lists short, its track not installed, the
// file ending before it) says so over its table, never "Final Standings" before every event is
// raced; Enter Next Event and Practice start nothing and say why.
TEST(ui_menu_series, EventsThatCannotBeRacedSayWhy) {
    menu_fixture f;
    ASSERT_TRUE(f.ready());
    const std::string a = "\"Moto A\" tracks/practice 0 4\n" + lists({10, 6, 4}, {}),
                      short_lists = "\"Moto A\" tracks/practice 0 4\n1 2 3\n0 0 0\n",
                      gone = "\"Moto G\" tracks/gone 0 4\n" + lists({10, 6, 4}, {25});
    const struct {
        const char *name;
        std::string events, standings;
        const char *heading, *said;
    } cases[] = {
        {"short lists", "3\n" + short_lists + a + a, "",
         "Event 1 can't be raced: bad line 4 in '@series/cup.series'",
         "Cup: event 1 can't be raced: bad line 4 in '@series/cup.series'"},
        {"not installed", "3\n" + a + gone + a, "1 2 3\n",
         "Event 2 can't be raced: its track 'tracks/gone' is not installed",
         "Cup: event 2 can't be raced: its track 'tracks/gone' is not installed"},
        {"file ends", "3\n" + a, "1 2 3\n", "Event 2 can't be raced: '@series/cup.series' ends before it",
         "Cup: event 2 can't be raced: '@series/cup.series' ends before it"},
        {"raced whole", "1\n" + a, "1 2 3\n", "Cup Final Standings", "Cup is over: every event has been raced"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test_write_file(f.home_file("series/cup.series"), "\"Cup\" 2 Expert\n20 21\n" + c.events);
        test_write_file(f.home_file("series/cup.series_standings"), c.standings);
        f.reindex();
        track_scan_catalogue();
        series_read_all();
        menu_series_chosen = -1;
        for (int k = 0; k < series_list.count; k++)
            if (std::string(series_list.items[k].name) == "Cup") menu_series_chosen = k;
        ASSERT_GE(menu_series_chosen, 0);
        EXPECT_EQ(menu_series_heading(&series_list.items[menu_series_chosen]), c.heading);
        for (int item : {ENTER_NEXT, PRACTICE}) {
            reset_calls.clear();
            console_clear();
            press_on_event_page(f, item);
            EXPECT_TRUE(reset_calls.empty()) << item;
            EXPECT_EQ(menu_page, MENU_SERIES_EVENT) << item;
            EXPECT_EQ(series_list.current, -1) << item;
            EXPECT_EQ(last_console_line(), c.said) << item;
        }
        series_free_all();
        track_catalogue_free();
    }
    menu_series_chosen = -1;
}

// While the editor holds changes not saved, Enter Next Event and Practice open the warning page
// first: nothing is entered or started until a key there.
TEST(ui_menu_series, UnsavedEditsWarnBeforeTheEvent) {
    menu_fixture f;
    ASSERT_TRUE(f.ready());
    cup_series cup(f, "");
    ASSERT_GE(menu_series_chosen, 0);
    unsaved_edits edits;
    for (int item : {ENTER_NEXT, PRACTICE}) {
        series_list.current = series_list.current_event = -1;
        reset_calls.clear();
        press_on_event_page(f, item);
        EXPECT_EQ(menu_page, MENU_UNSAVED_START) << item;
        EXPECT_TRUE(reset_calls.empty()) << item;
        EXPECT_EQ(series_list.current, -1) << item;
        f.key('x');
        EXPECT_EQ(reset_calls.size(), 1u) << item;
        EXPECT_EQ(series_list.current, item == ENTER_NEXT ? menu_series_chosen : -1) << item;
        EXPECT_EQ(menu_page, MENU_NONE) << item;
    }
}

// Reset Points writes the standings without an event, so the next start reads no points back;
// a write that fails keeps the old file, says so, and the reset holds for this run.
TEST(ui_menu_series, ResetPointsRewritesTheStandings) {
    menu_fixture f;
    ASSERT_TRUE(f.ready());
    const std::string one_event = "2 1 3 \n";
    {
        cup_series cup(f, one_event);
        ASSERT_EQ(cup.r().completed, 1);
        press_on_event_page(f, RESET_POINTS);
        EXPECT_EQ(cup.r().completed, 0);
        EXPECT_EQ(menu_page, MENU_SERIES_EVENT);
        EXPECT_EQ(test_read_file(f.home_file("series/cup.series_standings")), "");
        EXPECT_TRUE(reset_calls.empty());
    }
    {
        cup_series cup(f, one_event);
        ASSERT_EQ(cup.r().completed, 1);
        // The new file cannot be made.
        path_fail_errno = ENOSPC;
        path_fail_step = PATH_STEP_OPEN;
        console_clear();
        press_on_event_page(f, RESET_POINTS);
        EXPECT_EQ(cup.r().completed, 0);
        EXPECT_EQ(test_read_file(f.home_file("series/cup.series_standings")), one_event);
        EXPECT_EQ(console_count("Warning: couldn't write '@series/cup.series_standings' (create failed: no space left)"), 1);
        EXPECT_EQ(console_count("Warning: points reset for this run only: the standings file "
                                "'@series/cup.series_standings' was kept"),
                  1);
        EXPECT_EQ(test_temporaries(f.home_file("series")), std::vector<std::string>{});
    }
}

// Up and down over the list of series never end on a hidden item: with none the selection
// stays, with one down from the back button lands on its row and stays there.
TEST(ui_menu_series, ListNavigation) {
    menu_fixture f;
    ASSERT_TRUE(f.ready());
    const int PREV = 1, FIRST_ROW = 2, NEXT = 22;
    std::vector<series_record> records(21);
    std::vector<std::string> names;
    for (int i = 0; i < 21; i++) names.push_back("S" + std::to_string(i));
    for (int i = 0; i < 21; i++) records[i].name = names[i].c_str();
    for (int count : {0, 1}) {
        series_list = {count, count ? records.data() : nullptr, -1, -1};
        menu_series_list_page = 0;
        f.open(MENU_SERIES);
        f.key(KEY_UP);
        EXPECT_EQ(menu_selected, 0) << count;
        f.key(KEY_DOWN);
        EXPECT_EQ(menu_selected, count ? FIRST_ROW : 0) << count;
        f.key(KEY_DOWN);
        EXPECT_EQ(menu_selected, count ? FIRST_ROW : 0) << count;
    }
    // 21 series: "Next Page" on the first list page, "Prev Page" on the second; a row there
    // opens its series.
    series_list = {21, records.data(), -1, -1};
    menu_series_list_page = 0;
    f.open(MENU_SERIES, FIRST_ROW + 19);
    f.key(KEY_DOWN);
    EXPECT_EQ(menu_selected, NEXT);
    f.key(KEY_ENTER);
    EXPECT_EQ(menu_series_list_page, 1);
    // "Next Page" is hidden now: the selection is back on the last row, and down turns back.
    EXPECT_EQ(menu_selected, FIRST_ROW);
    f.key(KEY_DOWN);
    EXPECT_EQ(menu_selected, FIRST_ROW);
    f.key(KEY_UP);
    EXPECT_EQ(menu_selected, PREV);
    f.key(KEY_ENTER);
    EXPECT_EQ(menu_series_list_page, 0);
    EXPECT_EQ(menu_selected, FIRST_ROW);
    menu_series_list_page = 1;
    f.open(MENU_SERIES, FIRST_ROW);
    f.key(KEY_ENTER);
    EXPECT_EQ(menu_series_chosen, 20);
    EXPECT_EQ(menu_page, MENU_SERIES_EVENT);
    EXPECT_EQ(menu_selected, 0);
    series_list = {0, nullptr, -1, -1};
    menu_series_chosen = -1;
}

namespace {

// Three riders (entrants 20 and 21, the player) and rounds of one, two, three, two and one
// events; seven events raced, the fourth round half way.
struct standings_series {
    std::vector<series_event> events = std::vector<series_event>(9);
    series_record r{};
    standings_series() {
        const bool ranked[9] = {true, false, true, false, false, true, false, true, true};
        const int places[7][3] = {{1, 2, 3}, {2, 1, 3}, {3, 1, 2}, {1, 3, 2}, {2, 3, 1}, {1, 2, 3}, {3, 2, 1}};
        for (int k = 0; k < 9; k++) {
            series_event &e = events[k];
            e.points[0] = 10;
            e.points[1] = 6;
            e.points[2] = 4;
            if (ranked[k]) {
                e.ranking[0] = 25;
                e.ranking[1] = 22;
                e.ranking[2] = 20;
            }
            for (int i = 0; i < 3 && k < 7; i++) e.places[i] = places[k][i] - 1;
        }
        r.name = "Table";
        r.event_count = 9;
        r.events = events.data();
        r.completed = 7;
        r.entrant_count = 2;
        r.entrant_numbers[0] = 20;
        r.entrant_numbers[1] = 21;
        series_rank(&r);
    }
};

std::vector<int> order(const std::vector<series_points_row> &rows) {
    std::vector<int> out;
    for (auto &row : rows) out.push_back(row.rider);
    return out;
}

}  // namespace

TEST(ui_series_standings, CellsByRound) {
    standings_series s;
    std::vector<series_round> rounds = menu_series_rounds(&s.r);
    ASSERT_EQ(rounds.size(), 5u);
    const char *cells[3][5] = {
        {"25 (1)", "20 (2-3)", "25 (1-2-1)", "- (3-)", "-"},
        {"22 (2)", "25 (1-1)", "20 (3-3-2)", "- (2-)", "-"},
        {"20 (3)", "22 (3-2)", "22 (2-1-3)", "- (1-)", "-"},
    };
    for (int rider = 0; rider < 3; rider++)
        for (int k = 0; k < 5; k++)
            EXPECT_EQ(menu_series_cell(&s.r, rounds[k], rider), cells[rider][k]) << rider << " " << k;
    // A round of three raced one event in shows no places yet.
    s.r.completed = 4;
    EXPECT_EQ(menu_series_cell(&s.r, rounds[2], 0), "-");
}

TEST(ui_series_standings, TotalsAndOrder) {
    standings_series s;
    std::vector<series_round> rounds = menu_series_rounds(&s.r);
    // Every raced round: 70, 67, 64.
    std::vector<series_points_row> rows = menu_series_rows(&s.r, rounds, 5);
    EXPECT_EQ(order(rows), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(rows[0].total, 70);
    EXPECT_EQ(rows[2].total, 64);
    // The first two rounds only: 45, 47, 42; standings after the third event.
    rows = menu_series_rows(&s.r, rounds, 2);
    EXPECT_EQ(order(rows), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(rows[0].standing, 0);
    EXPECT_EQ(rows[1].standing, 2);
    // Ties in the total go to the better standing.
    std::vector<series_points_row> tied = {{0, 10, 2}, {1, 12, 3}, {2, 10, 1}, {3, 12, 0}, {4, 9, 0}};
    util_heapsort(tied.data(), (int)tied.size(), sizeof tied[0], menu_compare_series_points);
    EXPECT_EQ(order(tied), (std::vector<int>{3, 1, 2, 0, 4}));
    // Blocks of eight rounds down to the one holding the last raced event, at least the first.
    std::vector<series_event> singles(10);
    for (series_event &e : singles) e.ranking[0] = 1;
    series_record ten{};
    ten.event_count = 10;
    ten.events = singles.data();
    for (int completed : {0, 8, 9, 10}) {
        ten.completed = completed;
        EXPECT_EQ(menu_series_blocks_shown(&ten, menu_series_rounds(&ten)), completed > 8 ? 2 : 1) << completed;
    }
}
