// Races started from the menus as a player starts them, run by zr-drive on a 1024 x 768 screen
// (the README's runs, with the races cut short):
// New Race by keys (recorded), Playback Race against that recording and a time trial, the Track
// chooser by the mouse, a points series event and its Reset Points. Judged by the colours of
// the items' rectangles and by the files the runs leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bike/packed_state.h"
#include "core/stream.h"
#include "core/vfs.h"
#include "core/widget_data.h"
#include "race/demo_format.h"
#include "tests/support/test_support.h"
#include "tests/tools/drive_run.h"
#include "tests/tools/png_shot.h"
#include "ui/menu_layout.h"
#include "ui/menu_pages.h"
#include "tools/zrdatagen/datagen.h"

namespace {

// The layout's rectangles on the 1024 x 768 view the runs use.
void view_1024() {
    view_state.width = 1024;
    view_state.height = 768;
    view_state.half_x = 4.0f / 3.0f;
    view_state.half_y = 1;
}

widget_rect item(int k, int list_first = -1, int list_rows = 0, float width = MENU_ROW_WIDTH) {
    view_1024();
    return menu_layout_item_rect(k, list_first, list_rows, width);
}

template <class F>
double inside(const png_shot &s, const widget_rect &r, F test) {
    return s.share(r.x0 + 3, r.y0 + 3, r.x1 - 3, r.y1 - 3, test);
}

bool text(const unsigned char *c) {
    return c[0] > 200 && c[1] > 200 && c[2] > 200;
}

// The text of labels and unselected buttons (0.9 at 0.8).
bool light(const unsigned char *c) {
    return c[0] > 160 && c[1] > 160 && c[2] > 160;
}

bool jersey_blue(const unsigned char *c) {
    return c[2] > 150 && c[0] < 80;
}

bool sky_blue(const unsigned char *c) {
    return c[2] > c[0] + 20;
}

// The rider's own number in the standings, light blue (0.75, 0.75, 1).
bool light_blue(const unsigned char *c) {
    return c[2] > 200 && c[0] > 150 && c[0] < 225 && c[2] - c[0] > 25;
}

bool dark(const unsigned char *c) {
    return c[0] < 60 && c[1] < 60 && c[2] < 60;
}

// The leftmost and rightmost columns of the box holding text; (-1, -1) for none.
std::pair<int, int> text_extent(const png_shot &s, int x0, int y0, int x1, int y1,
                                bool (*is_text)(const unsigned char *) = text) {
    int lo = -1, hi = -1;
    for (int x = x0; x < x1; x++)
        if (s.share(x, y0, x + 1, y1, is_text) > 0) {
            if (lo < 0) lo = x;
            hi = x;
        }
    return {lo, hi};
}

// The text of a box as a set of pixels relative to its top-left text pixel.
std::set<std::pair<int, int>> text_mask(const png_shot &s, const widget_rect &r) {
    std::set<std::pair<int, int>> points;
    int mx = 1 << 30, my = 1 << 30;
    for (int y = r.y0 + 1; y < r.y1 - 1; y++)
        for (int x = r.x0 + 1; x < r.x1 - 1; x++) {
            const unsigned char *c = s.pixels + ((size_t)y * s.width + x) * s.channels;
            if (std::min({c[0], c[1], c[2]}) <= 150) continue;
            points.insert({x, y});
            mx = std::min(mx, x);
            my = std::min(my, y);
        }
    std::set<std::pair<int, int>> out;
    for (auto &p : points) out.insert({p.first - mx, p.second - my});
    return out;
}

// How alike two texts are drawn: shared pixels over all pixels of both.
double text_alike(const png_shot &s, const widget_rect &a, const widget_rect &b) {
    auto ma = text_mask(s, a), mb = text_mask(s, b);
    size_t both = 0;
    for (auto &p : ma) both += mb.count(p);
    size_t any = ma.size() + mb.size() - both;
    return any ? (double)both / any : 1;
}

// The value half of gate g's box.
widget_rect gate_value(int g) {
    view_1024();
    widget_rect r = menu_new_race_gate_rect(g);
    r.x0 = (r.x0 + r.x1) / 2;
    return r;
}

// A race seen on board: a blue sky above and the bike's blue plastics in the lower middle.
void expect_race_view(const png_shot &s, const std::string &what) {
    ASSERT_TRUE(png_shot_full_screen(s)) << what;
    EXPECT_GT(s.share(300, 100, 700, 250, sky_blue), 0.8) << what;
    EXPECT_GT(s.share(470, 680, 560, 768, jersey_blue), 0.4) << what;
}

// The title box (15 cells centred, rows 1..2) holds text.
void expect_title(const png_shot &s, const std::string &what) {
    EXPECT_GT(s.share(340, 27, 684, 45, text), 0.02) << what;
}

bool has_line(const std::string &file, const std::string &line) {
    std::string t = "\n" + file;
    return t.find("\n" + line + "\n") != std::string::npos;
}

int count_of(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

// The standings table at two thirds of the text size: 16-pixel rows from y 244 (the header row
// above them), "No." from x 32, "Rd 1" from x 176, "Rd 2" from x 280.
int standings_row_y(int j) {
    return 244 + 16 * j;
}

const std::vector<std::string> KEYS_NEW_RACE = {
    "--key", "enter@100", "--key", "down@110", "--key", "down@120", "--type", "p@130", "--key", "down@140",
    "--key", "right@150", "--key", "up@160",   "--key", "up@170"};

// Where the rider numbered `number` rode in a recorded demo: its frame across the ground (ft) at
// each of its records, by the race's tick, and the demo's gate drop tick (-1 when it does not
// read). extent is the track's size, over which the records' places are stored.
struct demo_ride {
    int drop = -1;
    std::map<int, std::pair<double, double>> at;
    // How far the frame stood from its first record's place at the record at or after tick t
    // (-1 for none).
    double gone(int t) const {
        auto i = at.lower_bound(t);
        if (at.empty() || i == at.end()) return -1;
        const auto &a = at.begin()->second, &b = i->second;
        return std::hypot(b.first - a.first, b.second - a.second);
    }
};

demo_ride demo_ride_of(const std::string &path, const std::string &number, double extent) {
    demo_ride out;
    file_stream *s = stream_open(path.c_str(), "rb");
    if (!s) return out;
    demo_header h;
    int32_t length = 0;
    if (demo_header_read(s, &h, &length)) {
        int ordinal = -1;
        for (size_t i = 0; i < h.riders.size(); i++)
            if (h.riders[i].number == number) ordinal = (int)i;
        out.drop = h.gate_drop_tick;
        packed_ranges ranges = {};
        ranges.extent = extent;
        uint32_t last = 0;
        unsigned char head[DEMO_FRAME_HEAD_BYTES];
        while (stream_read(s, head, sizeof head) == (int)sizeof head) {
            demo_frame_head f = demo_frame_head_decode(head);
            last ^= f.stored_length;
            if (last > (uint32_t)DEMO_RIDERS_MAX * 128 * DEMO_RECORD_BYTES) break;
            std::string payload(last, '\0');
            if (last > 0 && stream_read(s, &payload[0], (int)last) != (int)last) break;
            if (f.type != DEMO_FRAME_STATES) continue;
            for (size_t k = 0; k + DEMO_RECORD_BYTES <= payload.size(); k += DEMO_RECORD_BYTES) {
                demo_state_record r = demo_record_decode((const unsigned char *)payload.data() + k);
                if (r.ordinal != ordinal) continue;
                double x, z;
                packed_state_decode_place(r.state, ranges, &x, &z);
                out.at[(int)r.tick] = {x, z};
            }
        }
    }
    stream_close(s);
    return out;
}

// The hillside's size (ft), from its height field's header.
double hillside_extent() {
    int k = 0;
    float spacing = 0;
    if (sscanf(datagen_hillside_terrain().c_str(), "%d %f", &k, &spacing) != 2) return 0;
    return 2.0 * (1 << k) * spacing;
}

}  // namespace

// Keys only: New Race, the Track by typing "p", Record Demo "Yes", Start; the race is recorded.
TEST(tools_zr_drive_race_menu, NewRaceByKeys) {
    drive_run r;
    std::vector<std::string> options = KEYS_NEW_RACE;
    for (const char *o : {"--shot", "176", "--key", "enter@180", "--shot", "600", "--quit", "620"}) options.push_back(o);
    r.run(options);
    ASSERT_EQ(r.status, 0) << r.out;
    png_shot page(r.file(1)), race(r.file(2));
    ASSERT_TRUE(png_shot_full_screen(page));
    expect_title(page, "New Race");
    EXPECT_GT(inside(page, item(1), png_shot_highlight), 0.6);   // "Start"
    EXPECT_LT(inside(page, item(0), png_shot_highlight), 0.3);
    // The Track's value box (right of the 0.375 label) shows "Practice Track", wider than
    // "Hillside" would be; Record Demo shows "Yes", wider than "No".
    widget_rect track = item(2), record = item(3);
    int value_x = track.x0 + (int)((track.x1 - track.x0) * 0.375) + 4;
    auto track_text = text_extent(page, value_x, track.y0 + 4, track.x1 - 4, track.y1 - 4);
    EXPECT_LT(track_text.first, 575) << track_text.first;
    EXPECT_GT(track_text.second - track_text.first, 140);
    auto record_text = text_extent(page, value_x, record.y0 + 4, record.x1 - 4, record.y1 - 4);
    EXPECT_GE(record_text.second - record_text.first, 28) << record_text.first << ".." << record_text.second;
    // Gate 20 shows neither the "Empty" of gate 1 nor the "Robot" of gate 18, while gates 1
    // and 2 show the same text.
    EXPECT_GT(text_alike(page, gate_value(0), gate_value(1)), 0.6);
    EXPECT_LT(text_alike(page, gate_value(19), gate_value(0)), 0.5);
    EXPECT_LT(text_alike(page, gate_value(19), gate_value(17)), 0.5);
    expect_race_view(race, "the practice track");
    EXPECT_EQ(test_read_file(r.folder() + "demos/default.zrdemo").substr(0, 4), "ZR06");
    std::string config = test_read_file(r.folder() + "config");
    EXPECT_TRUE(has_line(config, "track=tracks/practice")) << config;
    EXPECT_TRUE(has_line(config, "record=Yes")) << config;
}

// New Race on the hillside from the menus, recorded, the player holding the throttle in gear from
// before the drop: the bike drives into its gate's arm, which holds it while it pushes. Let go
// and opened again a second later, the throttle rides the bike away, since a bike that only
// rests against the arm lets it fall; held on throughout, the bike leaves once the arm falls at
// the end of the 10 s after the drop.
TEST(tools_zr_drive_race_menu, TheGateArmHoldsOnlyABikeThatPushes) {
    const std::vector<std::string> keys = {"--key", "enter@100", "--key", "down@110", "--key", "down@120",
                                           "--key", "down@130",  "--key", "right@140", "--key", "up@150",
                                           "--key", "up@160",    "--key", "enter@170"};
    const double extent = hillside_extent();
    ASSERT_EQ(extent, 1024);
    // The race's tick runs some 150 behind zr-drive's: the drop (race tick 1894) comes 100 ticks
    // after the throttle opens at 1950.
    const struct {
        const char *name;
        std::vector<std::string> throttle;
        int quit;
        int held_until, gone_at;   // ticks after the drop
        double gone;               // ft from the start place by then
    } cases[] = {
        {"let go, then opened again", {"--hold", "x@1950-2300", "--hold", "x@2500-3300"}, 3320, 200, 900, 100},
        {"held through the window", {"--hold", "x@1950-3560"}, 3580, 1200, 1420, 15},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        drive_run r;
        std::vector<std::string> options = keys;
        options.insert(options.end(), c.throttle.begin(), c.throttle.end());
        options.insert(options.end(), {"--quit", std::to_string(c.quit)});
        r.run(options);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(has_line(r.config(), "record=Yes"));
        demo_ride ride = demo_ride_of(r.folder() + "demos/default.zrdemo", "999", extent);
        ASSERT_GT(ride.drop, 0);
        ASSERT_GT(ride.at.size(), 100u);
        // Pushing on the arm from the drop on, the bike stays at its start place.
        for (int t = 16; t <= c.held_until; t += 64) EXPECT_LT(ride.gone(ride.drop + t), 1.5) << t;
        EXPECT_GT(ride.gone(ride.drop + c.gone_at), c.gone);
    }
}

// Playback Race against the recording (which refuses to record over itself), then a time trial.
TEST(tools_zr_drive_race_menu, PlaybackAgainstTheRecordingThenATimeTrial) {
    drive_run r;
    std::vector<std::string> record = KEYS_NEW_RACE;
    for (const char *o : {"--key", "enter@180", "--quit", "240"}) record.push_back(o);
    r.run(record);
    ASSERT_EQ(r.status, 0) << r.out;
    std::string recorded = test_read_file(r.folder() + "demos/default.zrdemo");
    ASSERT_EQ(recorded.substr(0, 4), "ZR06");
    r.run({"--key", "down@100", "--key", "enter@110", "--key", "down@120", "--key", "right@130", "--key",
           "down@140", "--key", "down@150", "--shot", "156", "--key", "enter@160", "--shot", "500", "--key",
           "esc@600", "--key", "down@610", "--key", "down@620", "--key", "down@630", "--key", "enter@640",
           "--key", "down@650", "--key", "enter@660", "--shot", "800", "--quit", "810"});
    ASSERT_EQ(r.status, 0) << r.out;
    png_shot page(r.file(1)), playback(r.file(2)), trial(r.file(3));
    ASSERT_TRUE(png_shot_full_screen(page));
    expect_title(page, "Playback Race");
    // "Playback Mode" shows its value; the row "default" (list from item 3) is white.
    widget_rect mode = item(1);
    EXPECT_GT(page.share((mode.x0 + mode.x1) / 2, mode.y0 + 4, mode.x1 - 4, mode.y1 - 4, text), 0.02);
    widget_rect row = item(3, 3, 20, MENU_LIST_WIDTH);
    EXPECT_EQ(row.y0, 159);
    EXPECT_GT(inside(page, row, png_shot_highlight), 0.6);
    EXPECT_LT(inside(page, item(1), png_shot_highlight), 0.3);
    expect_race_view(playback, "the playback");
    expect_race_view(trial, "the time trial");
    std::string log = test_read_file(r.folder() + "lastlog.txt");
    EXPECT_EQ(count_of(log, "Resetting"), 2) << log;
    EXPECT_EQ(count_of(log, "Can't record and play from same file - recording disabled"), 1) << log;
    EXPECT_TRUE(test_read_file(r.folder() + "demos/default.zrdemo") == recorded);
}

// The mouse: New Race, the Track chooser, "Hillside" picked, Start.
TEST(tools_zr_drive_race_menu, TrackChosenWithTheMouse) {
    drive_run r;
    r.run({"--shot", "96", "--move", "512,96@100", "--click", "left@104", "--move", "512,138@140", "--click",
           "left@144", "--shot", "176", "--move", "512,140@200", "--click", "left@204", "--move", "512,105@240",
           "--click", "left@244", "--shot", "500", "--quit", "510"});
    ASSERT_EQ(r.status, 0) << r.out;
    png_shot menu(r.file(1)), chooser(r.file(2)), race(r.file(3));
    ASSERT_TRUE(png_shot_full_screen(menu) && png_shot_full_screen(chooser));
    expect_title(chooser, "Choose Track");
    EXPECT_GT(inside(chooser, item(0, 2, 20), png_shot_highlight), 0.6);   // "Cancel"
    widget_rect prev = item(1, 2, 20), next = item(22, 2, 20);
    EXPECT_EQ(next.y0, 615);
    EXPECT_LT(inside(chooser, prev, png_shot_highlight), 0.3);
    EXPECT_LT(inside(chooser, next, png_shot_highlight), 0.3);
    EXPECT_GT(chooser.share(440, next.y0 + 4, 590, next.y1 - 4, light), 0.05);
    // Rows 0 and 1, left-aligned: "Hillside", then the wider "Practice Track".
    widget_rect row0 = item(2, 2, 20, MENU_LIST_WIDTH), row1 = item(3, 2, 20, MENU_LIST_WIDTH);
    EXPECT_EQ(row0.y0, 126);
    auto hill = text_extent(chooser, row0.x0 + 1, row0.y0 + 3, row0.x1 - 3, row0.y1 - 3, light);
    auto practice = text_extent(chooser, row1.x0 + 1, row1.y0 + 3, row1.x1 - 3, row1.y1 - 3, light);
    EXPECT_LT(hill.first, row0.x0 + 12);
    EXPECT_LT(practice.first, row1.x0 + 12);
    EXPECT_GT(practice.second - hill.second, 50);
    // The rows' boxes in alternating greys over the backdrop (the main menu shows it bare
    // there): 0.3 and 0.2 at a quarter.
    auto box_over_backdrop = [&](const widget_rect &row) {
        double sum = 0, n = 0;
        for (int y = row.y0 + 4; y < row.y1 - 4; y++)
            for (int x = 900; x < 1000; x++, n++) {
                const unsigned char *c = chooser.pixels + ((size_t)y * 1024 + x) * chooser.channels;
                const unsigned char *b = menu.pixels + ((size_t)y * 1024 + x) * menu.channels;
                sum += c[0] - 0.75 * b[0];
            }
        return sum / n;
    };
    double even = box_over_backdrop(row0), odd = box_over_backdrop(row1);
    EXPECT_NEAR(even, 0.3 * 0.25 * 255, 3);
    EXPECT_NEAR(odd, 0.2 * 0.25 * 255, 3);
    // The eighteen hidden rows are drawn as nothing: the backdrop as the main menu shows it.
    double differ = 0, n = 0;
    for (int y = 180; y < 600; y++)
        for (int x = 10; x < 320; x++, n++)
            for (int k = 0; k < 3; k++)
                differ += std::abs(chooser.pixels[((size_t)y * 1024 + x) * chooser.channels + k] -
                                   menu.pixels[((size_t)y * 1024 + x) * menu.channels + k]);
    EXPECT_LT(differ / (3 * n), 1.0);
    expect_race_view(race, "the hillside");
    EXPECT_TRUE(has_line(test_read_file(r.folder() + "config"), "track=tracks/hillside"));
}

// The mouse: Points Series, its row, "Enter Next Event": twenty riders race, scored at shutdown.
TEST(tools_zr_drive_race_menu, SeriesEventWithTheMouse) {
    drive_run r;
    r.run({"--move", "512,210@100", "--click", "left@104", "--move", "512,138@140", "--click", "left@144",
           "--shot", "180", "--move", "512,105@200", "--click", "left@204", "--shot", "400", "--quit", "420"});
    ASSERT_EQ(r.status, 0) << r.out;
    png_shot page(r.file(1)), race(r.file(2));
    ASSERT_TRUE(png_shot_full_screen(page));
    expect_title(page, "Sample Series");
    EXPECT_GT(inside(page, item(0), png_shot_highlight), 0.6);
    for (int k = 1; k <= 3; k++) EXPECT_LT(inside(page, item(k), png_shot_highlight), 0.3) << k;
    // The heading "Next Event: Round 1 Moto 1" on its dark band.
    EXPECT_GT(page.share(20, 200, 1000, 220, dark), 0.5);
    EXPECT_GT(page.share(300, 200, 720, 220, text), 0.05);
    // Twenty rows of "-" in the round columns, none below them; the player's own number last,
    // in light blue.
    for (int j = 0; j < 20; j++) {
        int y = standings_row_y(j);
        EXPECT_GT(page.share(176, y, 200, y + 16, text), 0) << j;
        EXPECT_EQ(page.share(200, y, 270, y + 16, text), 0) << j;
        EXPECT_GT(page.share(280, y, 300, y + 16, text), 0) << j;
        if (j < 19) { EXPECT_EQ(page.share(32, y, 96, y + 16, light_blue), 0) << j; }
    }
    EXPECT_GT(page.share(32, standings_row_y(19), 96, standings_row_y(20), light_blue), 0.03);
    EXPECT_EQ(page.share(32, standings_row_y(20), 400, standings_row_y(21), text), 0);
    expect_race_view(race, "the series race");
    EXPECT_GT(race.share(350, 350, 1000, 560, jersey_blue), 0.03);   // the field ahead
    std::istringstream standings(test_read_file(r.folder() + "series/sample.series_standings"));
    std::vector<int> places;
    for (int p; standings >> p;) places.push_back(p);
    ASSERT_EQ(places.size(), 20u);
    std::sort(places.begin(), places.end());
    for (int i = 0; i < 20; i++) EXPECT_EQ(places[i], i + 1);
}

// Keys: a series with its first moto raced shows Round 1 Moto 2 and the half-raced round;
// "Reset Points" starts it again, in the standings file too.
TEST(tools_zr_drive_race_menu, ResetPointsByKeys) {
    drive_run r;
    std::string line;
    for (int i = 1; i <= 20; i++) line += std::to_string(i) + " ";
    test_write_file(r.folder() + "series/sample.series_standings", line + "\n");
    r.run({"--key", "down@100", "--key", "down@110", "--key", "enter@120", "--key", "down@130", "--key",
           "enter@140", "--shot", "146", "--key", "down@150", "--key", "down@160", "--key", "down@170", "--key",
           "enter@180", "--shot", "200", "--quit", "210"});
    ASSERT_EQ(r.status, 0) << r.out;
    png_shot raced(r.file(1)), reset(r.file(2));
    ASSERT_TRUE(png_shot_full_screen(raced) && png_shot_full_screen(reset));
    EXPECT_GT(inside(raced, item(0), png_shot_highlight), 0.6);
    EXPECT_GT(inside(reset, item(3), png_shot_highlight), 0.6);
    // "- (N-)" in round 1 before the reset, "-" after it.
    for (int j = 0; j < 20; j++) {
        int y = standings_row_y(j);
        EXPECT_GT(raced.share(200, y, 270, y + 16, text), 0) << j;
        EXPECT_EQ(reset.share(200, y, 270, y + 16, text), 0) << j;
    }
    // The headings differ in the moto's number at their right end only.
    auto heading_differs = [&](int x0, int x1) {
        double d = 0, n = 0;
        for (int y = 200; y < 220; y++)
            for (int x = x0; x < x1; x++, n++)
                d += std::abs(raced.pixels[((size_t)y * 1024 + x) * raced.channels] -
                              reset.pixels[((size_t)y * 1024 + x) * reset.channels]);
        return d / n;
    };
    EXPECT_LT(heading_differs(330, 650), 1.0);
    EXPECT_GT(heading_differs(660, 700), 10.0);
    EXPECT_EQ(test_read_file(r.folder() + "series/sample.series_standings"), "");
}

// The mouse: on New Race, Laps pressed on its track and dragged far right and below the page
// ends at 50; Minutes pressed and dragged far left ends at 0; the pointer let go far away
// moves neither again.
TEST(tools_zr_drive_race_menu, SliderDraggedPastItsEndsReachesThem) {
    drive_run r;
    widget_rect laps = item(6), minutes = item(5);
    auto on_track = [](const widget_rect &s) {
        return std::to_string(s.x0 + (s.x1 - s.x0) * 3 / 4) + "," + std::to_string((s.y0 + s.y1) / 2);
    };
    r.run({"--key", "enter@100", "--move", on_track(laps) + "@120", "--press", "left@124-160", "--move",
           "1020,700@140", "--move", on_track(minutes) + "@180", "--press", "left@184-220", "--move",
           "2,5@200", "--move", "600,300@240", "--quit", "260"});
    ASSERT_EQ(r.status, 0) << r.out;
    std::string config = r.config();
    EXPECT_TRUE(has_line(config, "laps=50.000000")) << config;
    EXPECT_TRUE(has_line(config, "minutes=0.000000")) << config;
}

// Playback Race with no demos says so in the list's first row; the rows below stay bare.
TEST(tools_zr_drive_race_menu, PlaybackWithoutDemosSaysWhy) {
    drive_run r;
    r.run({"--key", "down@100", "--key", "enter@110", "--shot", "140", "--quit", "150"});
    ASSERT_EQ(r.status, 0) << r.out;
    png_shot page(r.file(1));
    ASSERT_TRUE(png_shot_full_screen(page));
    expect_title(page, "Playback Race");
    widget_rect first = item(3, 3, 20), second = item(4, 3, 20);
    EXPECT_GT(inside(page, first, light), 0.03);
    EXPECT_LT(inside(page, second, light), 0.01);
}

// Keys: "Enter Next Event" of the first series pressed where it starts nothing: the page stays
// open with the item selected, and the message line at the top says why. The game's log.
static std::string enter_next_event_refused(drive_run &r) {
    r.run({"--key", "down@100", "--key", "down@110", "--key", "enter@120", "--key", "down@130", "--key",
           "enter@140", "--key", "down@150", "--key", "enter@160", "--shot", "180", "--quit", "190"});
    EXPECT_EQ(r.status, 0) << r.out;
    png_shot page(r.file(1));
    EXPECT_TRUE(png_shot_full_screen(page));
    if (!png_shot_full_screen(page)) return r.log();
    expect_title(page, "Sample Series");
    EXPECT_GT(inside(page, item(1), png_shot_highlight), 0.6);   // "Enter Next Event" still selected
    // The reason in the message line: grey letters over the dark sky.
    EXPECT_GT(page.share(0, 0, 400, 14, [](const unsigned char *c) { return c[0] > 100 && std::abs(c[0] - c[2]) < 25; }),
              0.03);
    return r.log();
}

// Keys: the player's own copy of the sample series whose first moto's points list is cut short,
// or whose first moto is on a track not installed: the start-up says so with the line, and
// "Enter Next Event" keeps the page open and says why nothing started.
TEST(tools_zr_drive_race_menu, SeriesEventThatCannotBeRacedSaysWhy) {
    std::string head = "\"Sample Series\"\n19 Amateur\n21 23 24 26 29 31 33 35 38 41 44 48 52 57 63 66 71 77 88\n2\n";
    std::string points, zeros;
    for (int i = 0; i < 40; i++) points += std::to_string(i < 20 ? 20 - i : 0) + " ";
    for (int i = 0; i < 40; i++) zeros += "0 ";
    const std::string second = "\"Round 1 Moto 2\" tracks/practice 0 3\n" + points + "\n" + points + "\n";
    const struct {
        std::string first;
        const char *warning, *said;
    } cases[] = {
        {"\"Round 1 Moto 1\" tracks/practice 0 3\n25 22 20\n" + zeros + "\n",
         "Warning: bad line 5 in '@series/sample.series'; the rest is ignored",
         "Sample Series: event 1 can't be raced: bad line 5 in '@series/sample.series'"},
        {"\"Round 1 Moto 1\" tracks/nowhere 0 3\n" + points + "\n" + zeros + "\n",
         "Warning: line 5 in '@series/sample.series': track 'tracks/nowhere' is not installed; event 1 can't be raced",
         "Sample Series: event 1 can't be raced: its track 'tracks/nowhere' is not installed"},
    };
    for (const auto &c : cases) {
        drive_run r;
        test_write_file(r.folder() + "series/sample.series", head + c.first + second);
        std::string log = enter_next_event_refused(r);
        EXPECT_EQ(count_of(log, c.warning), 1) << log;
        EXPECT_EQ(count_of(log, c.said), 1) << log;
        EXPECT_EQ(count_of(log, "Resetting"), 0) << log;
    }
}

// Keys: a series whose four motos are all raced: "Enter Next Event" keeps its page open and a
// message line (and the log) says why nothing started.
TEST(tools_zr_drive_race_menu, FinishedSeriesSaysWhyNothingStarts) {
    drive_run r;
    std::string line;
    for (int i = 1; i <= 20; i++) line += std::to_string(i) + " ";
    test_write_file(r.folder() + "series/sample.series_standings", line + "\n" + line + "\n" + line + "\n" + line + "\n");
    std::string log = enter_next_event_refused(r);
    EXPECT_EQ(count_of(log, "Sample Series is over: every event has been raced"), 1) << log;
    EXPECT_EQ(count_of(log, "Resetting"), 0) << log;
}

// The pit board's orange team strip, also under the menus' grey backdrop.
static bool board_orange(const unsigned char *c) {
    return c[0] > 120 && c[0] - c[2] > 90 && c[1] - c[2] > 25;
}

// A race on the practice track: its pit board at the bottom left with the menus closed; the
// Playback Race page over the race covers it, so its list's last rows and "Next Page" are not
// drawn over the board.
TEST(tools_zr_drive_race_menu, PlaybackPageCoversThePitBoard) {
    drive_run r;
    r.run({"--shot", "40", "--key", "esc@48", "--key", "down@56", "--key", "enter@64", "--shot", "90", "--quit", "100",
           "--", "--track", "tracks/practice"});
    ASSERT_EQ(r.status, 0) << r.out;
    png_shot race(r.file(1)), page(r.file(2));
    ASSERT_TRUE(png_shot_full_screen(race) && png_shot_full_screen(page));
    EXPECT_GT(race.share(10, 580, 80, 740, board_orange), 0.3);
    expect_title(page, "Playback Race");
    EXPECT_LT(page.share(0, 529, 240, 768, board_orange), 0.01);
    // Next Page, where the board was, reads as over the race.
    widget_rect next = item(23, 3, 20);
    EXPECT_GT(inside(page, next, light), 0.03);
}
