// The message log, the string pool and the heapsort.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/globals.h"
#include "core/util.h"
#include "tests/support/test_support.h"

TEST(core_console, RingWrapsAndCutsLongLines) {
    console_clear();
    for (int i = 0; i < 1000; i++) console_print(("line " + std::to_string(i)).c_str());
    EXPECT_EQ(console_log.head, 0);
    EXPECT_STREQ(console_log.lines[999], "line 999");
    console_print(std::string(300, 'y').c_str());
    EXPECT_EQ(console_log.head, 1);
    EXPECT_EQ(std::string(console_log.lines[0]), std::string(255, 'y'));
    EXPECT_STREQ(console_log.lines[1], "line 1");
}

TEST(core_console, LogFileLines) {
    temp_dir dir;
    std::string log = dir.file("log.txt");
    setenv("PLYX_LOGFILE", log.c_str(), 1);
    console_clear();
    console_print("plain");
    console_print("ends\n");
    console_print("\033[31mred");
    console_print("100% sure");
    // The spam filter is the chat's: any other line is printed whatever it holds.
    console_print("a [SPAM] line");
    std::string text = test_read_file(log);
    EXPECT_NE(text.find("] plain\n"), std::string::npos);
    EXPECT_NE(text.find("] ends\n"), std::string::npos);
    EXPECT_EQ(text.find("ends\n\n"), std::string::npos);
    EXPECT_NE(text.find("\033[31mred\033[0m\n"), std::string::npos);
    EXPECT_NE(text.find("] 100% sure\n"), std::string::npos);
    EXPECT_NE(text.find("] a [SPAM] line\n"), std::string::npos);
    EXPECT_STREQ(console_log.lines[3], "100% sure");
    EXPECT_STREQ(console_log.lines[4], "a [SPAM] line");
    EXPECT_TRUE(console_hides_spam("Joe: [SPAM] Setup change ---p"));
    EXPECT_FALSE(console_hides_spam("Joe: setup changed"));
    spam_filter = 0;
    EXPECT_FALSE(console_hides_spam("Joe: [SPAM] Setup change ---p"));
}

// A line longer than the ring's 255 bytes keeps what it says: the names it quotes are shortened
// to their first and last bytes around "...", the longest first, never a UTF-8 character cut;
// the log holds the line whole.
TEST(core_console, LongNamesAreShortenedAndTheReasonKept) {
    temp_dir dir;
    std::string log = dir.file("log.txt");
    setenv("PLYX_LOGFILE", log.c_str(), 1);
    const std::string x(200, 'x'), y(150, 'y');
    std::string e;
    for (int i = 0; i < 150; i++) e += "\xc3\xa9";   // a name of 2-byte characters
    auto times = [](int n, const std::string &part) {
        std::string out;
        for (int i = 0; i < n; i++) out += part;
        return out;
    };
    const struct {
        std::string line;
        std::string kept;   // the ring's line
    } cases[] = {
        // Two names, brought to one length; "can't" holds no quote.
        {"Warning: line 3 in 'series/" + x + "': track '" + y + "' is not installed; event 2 can't be raced\n",
         "Warning: line 3 in 'series/" + times(37, "x") + "..." + times(44, "x") + "': track '" + times(44, "y") + "..." +
             times(44, "y") + "' is not installed; event 2 can't be raced\n"},
        {"Warning: can't open demo '" + x + x + "'\n",
         "Warning: can't open demo '" + times(112, "x") + "..." + times(112, "x") + "'\n"},
        {"Warning: demo track '" + e + "' is not installed\n",
         "Warning: demo track '" + times(53, "\xc3\xa9") + "..." + times(53, "\xc3\xa9") + "' is not installed\n"},
        // Nothing quoted: cut as ever.
        {std::string(300, 'z'), std::string(255, 'z')},
    };
    for (const auto &c : cases) {
        console_clear();
        console_printf("%s", c.line.c_str());
        EXPECT_EQ(std::string(console_log.lines[0]), c.kept);
        EXPECT_LE(c.kept.size(), 255u);
        EXPECT_NE(test_read_file(log).find(c.line), std::string::npos);
    }
}

// Texts from outside show their control bytes as caret pairs; only a final newline stays, and a
// cut never leaves half a pair.
TEST(core_console, CleanTextShowsControlBytes) {
    struct {
        const char *text;
        size_t size;
        const char *shown;
    } cases[] = {
        {"plain text\n", 64, "plain text\n"},
        {"\x1b[2J\x07" "bell\x7f", 64, "^[[2J^Gbell^?"},
        {"two\nlines\n", 64, "two^Jlines\n"},
        {"\r\t\x01\x1f", 64, "^M^I^A^_"},
        {"caf\xc3\xa9", 64, "caf\xc3\xa9"},   // bytes above 127 are left to the font
        {"ab\x1b", 4, "ab"},                   // "^[" does not fit after "ab"
        {"abc", 3, "ab"},
        {"abc", 1, ""},
    };
    for (auto &c : cases) {
        char out[64];
        memset(out, 'z', sizeof out);
        console_clean_text(out, c.size, c.text);
        EXPECT_STREQ(out, c.shown) << c.text;
    }
}

TEST(core_console, VisibleCountOverTime) {
    struct {
        int lines;
        int counts[5];  // after the three messages at t = 0, then at t = 1.9, 2.1, 7.1, 12.1
    } cases[] = {{3, {3, 3, 2, 2, 1}}, {0, {0, 0, 0, 0, 0}}};
    for (auto &c : cases) {
        console_clear();
        message_lines = c.lines;
        frame_clock = 0;
        for (int i = 0; i < 3; i++) console_print("m");
        EXPECT_EQ(console_log.visible_count, c.counts[0]);
        double times[] = {1.9, 2.1, 7.1, 12.1};
        for (int i = 0; i < 4; i++) {
            frame_clock = times[i];
            console_expire();
            EXPECT_EQ(console_log.visible_count, c.counts[i + 1]) << c.lines << " at " << times[i];
        }
    }
}

TEST(core_util, InternGivesOnePointerPerText) {
    std::string a = "Texture", b = "Texture";
    const char *p = util_intern(a.c_str());
    EXPECT_EQ(p, util_intern(b.c_str()));
    EXPECT_NE(p, util_intern("texture"));
    EXPECT_NE(p, a.c_str());
    for (int i = 0; i < 100; i++) util_intern(("name" + std::to_string(i)).c_str());
    EXPECT_EQ(p, util_intern("Texture"));
    util_intern_free_all();
}

static int compare_ints(const void *a, const void *b) {
    int x = *(const int *)a, y = *(const int *)b;
    return (x > y) - (x < y);
}

TEST(core_util, HeapsortEqualsStdSort) {
    std::mt19937 rng(7);
    for (int n : {0, 1, 2, 3, 10, 100, 1000}) {
        std::vector<int> v(n);
        for (int &x : v) x = (int)(rng() % 50);
        std::vector<int> want = v;
        std::sort(want.begin(), want.end());
        util_heapsort(v.data(), n, sizeof(int), compare_ints);
        EXPECT_EQ(v, want) << n;
    }
    int two[2] = {5, 3};
    util_heapsort(two, 1, sizeof(int), compare_ints);
    EXPECT_EQ(two[0], 5);
}
