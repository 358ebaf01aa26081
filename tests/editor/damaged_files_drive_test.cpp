// Track files with a bad line, as a track maker meets them in the editor: a letter O in place of
// a 0 on line 4 of the practice track's "statues" and in its first checkpoint in "timing_gates",
// then Save ("s"), run by zr-drive at 1024 x 768 with --editor, twice (the second run loads what
// the first left). Judged by the files left, the log and the status line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/editor/editor_drive.h"
#include "tools/zrdatagen/datagen.h"

namespace {

std::string stock_member(const char *name) {
    for (int i = 0; i < datagen_member_count; i++)
        if (strcmp(datagen_members[i].name, name) == 0) return datagen_members[i].make();
    ADD_FAILURE() << name;
    return "";
}

// The text with the first '0' of its line n (1-based) made a letter O.
std::string damage_line(const std::string &text, int n) {
    size_t at = 0;
    for (int i = 1; i < n; i++) at = text.find('\n', at) + 1;
    std::string out = text;
    size_t zero = out.find('0', at);
    EXPECT_LT(zero, out.find('\n', at));
    out[zero] = 'O';
    return out;
}

int lines_of(const std::string &text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

int count_of(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

// The rightmost pixel of light text on the status line, the panel's last row of text.
int status_end(const png_shot &s) {
    for (int r = 40; r >= 0; r--)
        if (int end = editor_text_end(s, r)) return end;
    return 0;
}

}  // namespace

// Each run: the readers say where they stopped; Save leaves both files byte for byte as they
// were (no row of them lost), names them in the status instead of "Saved!" and the log says
// why; the files that read whole are saved, and the second run saves them as the first did.
TEST(editor_damaged_files_drive, SaveLeavesAFileWithABadLineAsItIs) {
    drive_run r;
    const std::string statues = damage_line(stock_member("tracks/practice/statues"), 4);
    const std::string timing = stock_member("tracks/practice/timing_gates");
    ASSERT_EQ(timing.rfind("startinggate:\n", 0), 0u);
    ASSERT_EQ(count_of(timing, "\ncheckpoints:\n"), 1);
    int first_checkpoint = lines_of(timing.substr(0, timing.find("\ncheckpoints:\n") + 14)) + 1;
    const std::string gates = damage_line(timing, first_checkpoint);
    ASSERT_GT(lines_of(statues), 4);
    ASSERT_TRUE(test_write_file(editor_track_file(r, "statues"), statues));
    ASSERT_TRUE(test_write_file(editor_track_file(r, "timing_gates"), gates));
    std::string saved_billboards;
    for (int run = 1; run <= 2; run++) {
        SCOPED_TRACE("run " + std::to_string(run));
        r.run(editor_drive_options({"--key", "tab@4", "--move", "700,600@8", "--type", "s@12", "--shot", "20",
                                    "--quit", "28"}));
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(test_read_file(editor_track_file(r, "statues")), statues);
        EXPECT_EQ(test_read_file(editor_track_file(r, "timing_gates")), gates);
        EXPECT_FALSE(test_file_exists(editor_track_file(r, "statues.damaged")));
        EXPECT_FALSE(test_file_exists(editor_track_file(r, "timing_gates.damaged")));
        std::string log = r.log();
        EXPECT_EQ(count_of(log, "Warning: bad line 4 in '@tracks/practice/statues'; the rest is ignored\n"), 1)
            << log;
        EXPECT_EQ(count_of(log, "Warning: bad line " + std::to_string(first_checkpoint) +
                                    " in '@tracks/practice/timing_gates'; the rest is ignored\n"),
                  1)
            << log;
        EXPECT_EQ(count_of(log, "Warning: 'statues' not saved: it has a bad line 4"), 1) << log;
        EXPECT_EQ(count_of(log, "Warning: 'timing_gates' not saved: it has a bad line " +
                                    std::to_string(first_checkpoint)),
                  1)
            << log;
        EXPECT_EQ(count_of(log, "save failed"), 0) << log;
        // The files that read whole are written, the same both times.
        std::string billboards = test_read_file(editor_track_file(r, "billboards"));
        EXPECT_EQ(lines_of(billboards), lines_of(stock_member("tracks/practice/billboards")));
        if (run == 2) {
            EXPECT_EQ(billboards, saved_billboards);
        }
        saved_billboards = billboards;
        png_shot shot(r.file(run));
        ASSERT_TRUE(png_shot_full_screen(shot));
        EXPECT_GT(status_end(shot), 150);   // "Not saved: 2 files, see the log", not "Saved!"
    }
}
