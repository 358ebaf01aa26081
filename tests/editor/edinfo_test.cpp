// The "edinfo" file: every kind of line the reader meets, checked against the gradients it makes
// and the warnings it gives; the count limits; writing and reading back; Save's failures with
// the old file kept; the stock tracks' gradients on their ground.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "core/stream.h"
#include "core/vfs.h"
#include "editor/edinfo.h"
#include "fuzz/fuzz.h"
#include "tests/editor/editor_fixture.h"

namespace {

// The gradients as text: "start_x start_z end_x end_z: type distance height, ..." per gradient,
// " | " between gradients.
std::string gradients_text() {
    std::string out;
    const growable_array &list = editor_state.gradients;
    for (int i = 0; i < list.count; i++) {
        const editor_gradient &g = ((const editor_gradient *)list.items)[i];
        char part[256];
        snprintf(part, sizeof part, "%s%g %g %g %g:", i ? " | " : "", g.start_x, g.start_z, g.end_x, g.end_z);
        out += part;
        EXPECT_EQ(g.points.count, g.types.count);
        for (int j = 0; j < g.points.count; j++) {
            const editor_point &p = editor_gradient_points(&g)[j];
            snprintf(part, sizeof part, "%s %d %g %g", j ? "," : "", editor_gradient_types(&g)[j], p.distance, p.height);
            out += part;
        }
    }
    return out;
}

// The line numbers of the console's "bad line" warnings about "edinfo", in order.
std::vector<int> bad_lines() {
    std::vector<int> lines;
    std::string text = editor_console_text();
    const std::string head = "Warning: bad line ";
    for (size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1)) {
        int n = 0;
        char name[32] = "";
        if (sscanf(text.c_str() + at + head.size(), "%d in '%31[^']'", &n, name) == 2 && std::string(name) == "edinfo")
            lines.push_back(n);
    }
    return lines;
}

int count_of(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

// Reads the text as "edinfo" into the editor's gradients (after emptying them).
int read_text(const std::string &text) {
    editor_state_record &s = editor_state;
    for (int i = 0; i < s.gradients.count; i++) editor_gradient_free((editor_gradient *)s.gradients.items + i);
    s.gradients.count = 0;
    console_clear();
    file_stream *in = fuzz_stream((const uint8_t *)text.data(), text.size(), "edinfo");
    int added = editor_read_edinfo(in, "edinfo");
    stream_close(in);
    return added;
}

// The text padded with blanks to n bytes.
std::string padded(std::string text, size_t n) {
    text.resize(n, ' ');
    return text;
}

// A 129 x 129 field 2 ft apart: 256 ft across.
struct edinfo_field : editor_field {
    edinfo_field() : editor_field(129, 2, [](int, int) { return 0.0f; }) {}
};

}  // namespace

TEST(editor_edinfo, ReaderTable) {
    edinfo_field f;
    const std::string flat50 = "0 0 50 0: 0 0 0, 0 50 0";
    struct row {
        const char *what;
        std::string text, gradients;
        std::vector<int> warned;
    } rows[] = {
        {"a type other than 1 reads as Line", "add_gradient 0 0 50 0\nadd_point 2 0 0\nadd_point 1 50 3\n",
         "0 0 50 0: 0 0 0, 1 50 3", {}},
        {"a keyword runs into other letters", "add_gradient1 2 3 4\nadd_pointx 0 1 1\nadd_gradients 1 2 3 4\n", "", {}},
        {"leading blanks", " \t add_gradient 0 0 50 0\n\tadd_point 0 0 1\n    add_point 1 50 2\n",
         "0 0 50 0: 0 0 1, 1 50 2", {}},
        {"CR LF", "add_gradient 0 0 50 0\r\nadd_point 0 0 1\r\nadd_point 1 50 2\r\n", "0 0 50 0: 0 0 1, 1 50 2", {}},
        {"other words and empty lines", "# a note\n\n   \nflat ground\nadd_gradient 0 0 50 0\n", flat50, {}},
        {"a point before any gradient", "add_point 0 0 0\nadd_gradient 10 10 10 40\n", "10 10 10 40: 0 0 0, 0 30 0", {1}},
        {"fewer numbers", "add_gradient 0 0 50\nadd_gradient 0 0 50 0\nadd_point 0 1\nadd_point 0\nadd_gradient\n",
         flat50, {1, 3, 4, 5}},
        {"infinite numbers", "add_gradient 0 0 50 0\nadd_point 0 1e39 0\nadd_point 0 0 -1e39\nadd_gradient 1e39 0 1 1\n"
                             "add_gradient 0 -1e39 1 1\n",
         flat50, {2, 3, 4, 5}},
        {"ends within one extent of the field", "add_gradient 768 0 0 0\nadd_point 0 0 0\nadd_gradient -256 512 0 0\n",
         "-256 512 0 0: 0 0 0, 0 572.433 0", {1, 2}},
        {"distances and heights within a million feet",
         "add_gradient 0 0 50 0\nadd_point 0 -1000001 0\nadd_point 0 0 1000000\nadd_point 0 1 1000001\n"
         "add_point 0 50 -1000000\n",
         "0 0 50 0: 0 0 1e+06, 0 50 -1e+06", {2, 4}},
        {"a line over 1000 bytes whose tail is a keyword line",
         std::string(1180, 'x') + " add_gradient 1 2 3 4\nadd_gradient 0 0 50 0\n", flat50, {1}},
        {"a line of 1001 bytes", padded("add_gradient 0 0 50 0", 1001) + "\n", "", {1}},
        {"a zero byte in a long line", std::string("add_gradient 0 0 50 0") + '\0' + std::string(1100, 'x') +
                                           "\nadd_point 0 0 0\n",
         "", {1, 2}},
        {"lines of 1000 bytes, CR LF, and a last line without its end",
         padded("add_gradient 5 5 55 5", 1000) + "\r\n" + padded("add_point 0 0 1", 1000) + "\nadd_point 0 50 1",
         "5 5 55 5: 0 0 1, 0 50 1", {}},
        {"a distance below its predecessor's",
         "add_gradient 0 0 50 0\nadd_point 0 10 1\nadd_point 0 5 1\nadd_point 0 10 2\nadd_point 0 50 0\n",
         "0 0 50 0: 0 10 1, 0 10 2, 0 50 0", {3}},
        {"gradients with fewer than two points", "add_gradient 0 0 30 40\nadd_gradient 0 0 50 0\nadd_point 1 7 7\n",
         "0 0 30 40: 0 0 0, 0 50 0 | " + flat50, {}},
        {"a hostile file", "add_gradient 128 128 178 128\nadd_point 1 0 1e39\nadd_point 2 25 5\n  add_point 0 50 0\n"
                           "add_gradient1 2 3 4\nadd_point 0 3 3\n",
         "128 128 178 128: 0 25 5, 0 50 0", {2, 6}},
        {"an empty file", "", "", {}},
    };
    for (const row &r : rows) {
        read_text(r.text);
        EXPECT_EQ(gradients_text(), r.gradients) << r.what;
        EXPECT_EQ(bad_lines(), r.warned) << r.what;
        // One warning per bad line, and no other.
        EXPECT_EQ(count_of(editor_console_text(), "Warning"), (int)r.warned.size()) << r.what;
    }
    // The last gradient read is the selected one.
    read_text("add_gradient 0 0 50 0\nadd_gradient 0 0 0 50\n");
    EXPECT_EQ(editor_state.selected_gradient, 1);
}

// The limits: 65,536 gradients, 65,536 points in one gradient, 1,048,576 points in all; each
// warned once, the rest ignored.
TEST(editor_edinfo, CountLimits) {
    edinfo_field f;
    std::string text;
    for (int i = 0; i < EDINFO_GRADIENTS_MAX + 2; i++) text += "add_gradient 0 0 50 0\n";
    EXPECT_EQ(read_text(text), EDINFO_GRADIENTS_MAX);
    EXPECT_EQ(editor_state.gradients.count, EDINFO_GRADIENTS_MAX);
    std::string console = editor_console_text();
    EXPECT_EQ(count_of(console, "Warning: too many gradients in 'edinfo'; the rest is ignored"), 1) << console;
    EXPECT_EQ(count_of(console, "Warning"), 1);

    // One gradient of 65,538 points, then one more gradient with two.
    text = "add_gradient 0 0 50 0\n";
    for (int i = 0; i < EDITOR_PROFILE_POINTS_MAX + 2; i++) text += "add_point 0 1 1\n";
    text += "add_gradient 0 0 0 50\nadd_point 1 0 2\nadd_point 1 50 3\n";
    read_text(text);
    ASSERT_EQ(editor_state.gradients.count, 2);
    const editor_gradient *g = (const editor_gradient *)editor_state.gradients.items;
    EXPECT_EQ(g[0].points.count, EDITOR_PROFILE_POINTS_MAX);
    EXPECT_EQ(g[1].points.count, 2);
    console = editor_console_text();
    EXPECT_EQ(count_of(console, "Warning: too many points in 'edinfo'; the rest is ignored"), 1) << console;
    EXPECT_EQ(count_of(console, "Warning"), 1);

    // Sixteen full gradients hold every point there may be: the next is the first too many.
    text.clear();
    for (int i = 0; i < 17; i++) {
        text += "add_gradient 0 0 50 0\n";
        for (int j = 0; j < EDITOR_PROFILE_POINTS_MAX; j++) text += "add_point 0 2 0\n";
    }
    read_text(text);
    ASSERT_EQ(editor_state.gradients.count, 17);
    long total = 0;
    g = (const editor_gradient *)editor_state.gradients.items;
    for (int i = 0; i < 16; i++) total += g[i].points.count;
    EXPECT_EQ(total, EDINFO_POINTS_MAX);
    EXPECT_EQ(gradients_text().substr(gradients_text().rfind(" | ")), " | 0 0 50 0: 0 0 0, 0 50 0");
    console = editor_console_text();
    EXPECT_EQ(count_of(console, "Warning: too many points in 'edinfo'; the rest is ignored"), 1) << console;
    EXPECT_EQ(count_of(console, "Warning"), 1);
}

// Save writes the gradients as the lines it reads; the next start reads them back: ends and
// points within the printed sixth decimal, types 0 and 1 both kept.
TEST(editor_edinfo, WrittenAndReadBack) {
    temp_dir home;
    test_isolate_home(home);
    track_name = "tracks/written";
    std::string file = home.file("xdg/ZR Simulator/tracks/written/edinfo");
    edinfo_field f;
    editor_test_gradient(128, 128, 178, 128, {{0, 0}, {24, 10}, {50, 0}}, {EDITOR_LINE, EDITOR_CURVE, EDITOR_LINE});
    editor_test_gradient(12.3456789f, -7.25f, 300.5f, 0.0001234f, {{0.1234567f, -3.3333333f}, {299.123456f, 1234.5678f}},
                         {EDITOR_CURVE, EDITOR_CURVE});
    std::vector<editor_gradient> before;
    for (int i = 0; i < 2; i++) before.push_back(((editor_gradient *)editor_state.gradients.items)[i]);
    std::vector<std::vector<editor_point>> points;
    for (const editor_gradient &g : before)
        points.emplace_back(editor_gradient_points(&g), editor_gradient_points(&g) + g.points.count);
    console_clear();
    ASSERT_EQ(editor_save_edinfo(), 1);
    EXPECT_EQ(test_temporaries(home.path), std::vector<std::string>{});
    std::string text = test_read_file(file);
    const std::string first = "add_gradient 128.000000 128.000000 178.000000 128.000000\nadd_point 0 0.000000 0.000000\n"
                              "add_point 1 24.000000 10.000000\nadd_point 0 50.000000 0.000000\nadd_gradient ";
    EXPECT_EQ(text.substr(0, first.size()), first);

    // The editor's start on the same track.
    f->modified_flags = TERRAIN_CHANGED_ALL;
    editor_load_edinfo(f.field.get());
    EXPECT_EQ(f->modified_flags, 0);
    EXPECT_TRUE(editor_console_text().find("Warning") == std::string::npos) << editor_console_text();
    ASSERT_EQ(editor_state.gradients.count, 2);
    for (int i = 0; i < 2; i++) {
        const editor_gradient &g = ((editor_gradient *)editor_state.gradients.items)[i], &w = before[(size_t)i];
        auto near = [](float got, float want) { EXPECT_NEAR(got, want, 5.1e-7 + 1.2e-7 * std::fabs(want)); };
        near(g.start_x, w.start_x);
        near(g.start_z, w.start_z);
        near(g.end_x, w.end_x);
        near(g.end_z, w.end_z);
        ASSERT_EQ(g.points.count, (int)points[(size_t)i].size());
        for (int j = 0; j < g.points.count; j++) {
            near(editor_gradient_points(&g)[j].distance, points[(size_t)i][(size_t)j].distance);
            near(editor_gradient_points(&g)[j].height, points[(size_t)i][(size_t)j].height);
        }
    }
    EXPECT_EQ(gradients_text().substr(0, 33), "128 128 178 128: 0 0 0, 1 24 10, ");
    EXPECT_EQ(editor_gradient_types(&((editor_gradient *)editor_state.gradients.items)[1])[0], EDITOR_CURVE);
    track_name = nullptr;
}

// A track without "edinfo", or with an empty one, starts without gradients and unchanged.
TEST(editor_edinfo, MissingAndEmptyFiles) {
    temp_dir home;
    test_isolate_home(home);
    edinfo_field f;
    for (const char *track : {"tracks/none", "tracks/empty"}) {
        if (std::string(track) == "tracks/empty") test_write_file(home.file("xdg/ZR Simulator/tracks/empty/edinfo"), "");
        track_name = track;
        editor_test_gradient(0, 0, 50, 0);
        f->modified_flags = TERRAIN_CHANGED_ALL;
        editor_load_edinfo(f.field.get());
        EXPECT_EQ(editor_state.gradients.count, 0) << track;
        EXPECT_EQ(f->modified_flags, 0) << track;
    }
    track_name = nullptr;
}

// Save with a temporary that cannot be made, then with one whose writes fail, then on a disk that
// fills halfway: the status names "edinfo", the console says why, the old file stays byte for
// byte and no temporary is left.
TEST(editor_edinfo, FailedSavesKeepTheOldFile) {
    editor_track t;
    ASSERT_TRUE(t.ready());
    ASSERT_EQ(editor_save(), 1);
    std::string old = test_read_file(t.saved + "edinfo");
    ASSERT_FALSE(old.empty());
    editor_test_gradient(10, 10, 60, 60);

    path_fail_errno = EACCES;
    path_fail_rules = {{"edinfo", PATH_STEP_OPEN}};
    console_clear();
    EXPECT_EQ(editor_save_edinfo(), 0);
    EXPECT_NE(editor_console_text().find("Can't open 'edinfo' (create failed: permission denied)"), std::string::npos)
        << editor_console_text();
    EXPECT_EQ(editor_save(), 0);
    EXPECT_STREQ(editor_state.status, "Save failed: edinfo");
    EXPECT_EQ(test_read_file(t.saved + "edinfo"), old);

    path_fail_errno = ENOSPC;
    path_fail_rules = {{"edinfo", PATH_STEP_WRITE}};
    console_clear();
    EXPECT_EQ(editor_save(), 0);
    path_fail_rules.clear();
    EXPECT_STREQ(editor_state.status, "Save failed: edinfo");
    EXPECT_NE(editor_console_text().find("Warning: couldn't write 'edinfo' (write failed: no space left)"),
              std::string::npos)
        << editor_console_text();
    EXPECT_EQ(test_read_file(t.saved + "edinfo"), old);
    EXPECT_EQ(test_temporaries(t.saved), std::vector<std::string>{});

    // A disk that fills halfway: the new file is longer than the old one.
    EXPECT_TRUE(test_in_child_with_file_limit((long)old.size(), [] {
        console_clear();
        return editor_save_edinfo() == 0 &&
               editor_console_text().find("Warning: couldn't write 'edinfo' (write failed: file too large)") !=
                   std::string::npos;
    }));
    EXPECT_EQ(test_read_file(t.saved + "edinfo"), old);
    EXPECT_EQ(test_temporaries(t.saved), std::vector<std::string>{});

    // Without the faults the new gradient is saved.
    EXPECT_EQ(editor_save(), 1);
    EXPECT_STREQ(editor_state.status, "Saved!");
    EXPECT_EQ(count_of(test_read_file(t.saved + "edinfo"), "add_gradient"), count_of(old, "add_gradient") + 1);
}

// The stock tracks' gradients: one per jump or run of rollers (tabletops Line, rollers and
// whoops Curve), their points on the ground.
static void expect_stock_gradients(const char *track, const std::vector<int> &types) {
    editor_track t(track);
    ASSERT_TRUE(t.ready());
    const growable_array &list = editor_state.gradients;
    ASSERT_EQ(list.count, (int)types.size()) << track;
    for (int i = 0; i < list.count; i++) {
        const editor_gradient &g = ((const editor_gradient *)list.items)[i];
        float length = editor_gradient_length(&g);
        ASSERT_GT(length, 10) << track << " " << i;
        ASSERT_GE(g.points.count, 4);
        for (int j = 0; j < g.points.count; j++) {
            const editor_point &p = editor_gradient_points(&g)[j];
            EXPECT_EQ(editor_gradient_types(&g)[j], types[(size_t)i]) << track << " " << i << " " << j;
            float x = g.start_x + (g.end_x - g.start_x) * p.distance / length;
            float z = g.start_z + (g.end_z - g.start_z) * p.distance / length;
            EXPECT_NEAR(p.height, terrain_height_at(terrain_current, x, z), 0.01) << track << " " << i << " " << j;
        }
        EXPECT_NEAR(editor_gradient_points(&g)[g.points.count - 1].distance, length, 0.5) << track << " " << i;
    }
    // Nothing counts as changed after the load.
    EXPECT_EQ(terrain_current->modified_flags, 0);
}

TEST(editor_edinfo, PracticeGradientsLieOnTheGround) {
    expect_stock_gradients("tracks/practice", {EDITOR_LINE, EDITOR_CURVE});
}

TEST(editor_edinfo, HillsideGradientsLieOnTheGround) {
    expect_stock_gradients("tracks/hillside", {EDITOR_LINE, EDITOR_LINE, EDITOR_CURVE});
}
