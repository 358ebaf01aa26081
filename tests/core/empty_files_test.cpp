// An empty file in front of another of its name (a save cut short in the home folder, say) is
// said and passed over for the one behind it: the next search path, a ".gz" copy or an archive.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/empty_files.h"
#include "core/vfs.h"
#include "tests/support/test_support.h"

namespace {

struct empty_case {
    const char *label;
    std::vector<std::pair<std::string, std::string>> files;   // under the folder given by "h/" or "g/"
    const char *want;                                        // what is read; null: nothing opens
    const char *warning;                                     // the warning's end; null: none
};

std::string console_text() {
    std::string out;
    for (int i = 0; i < console_log.head; i++) out += console_log.lines[i];
    return out;
}

}  // namespace

TEST(core_empty_files, AnEmptyFileIsPassedOverForTheOneItShadows) {
    const char *archive = "6 t.txt\n-\nmember";
    const empty_case cases[] = {
        {"home only, holding bytes", {{"h/t.txt", "home"}}, "home", nullptr},
        {"game only", {{"g/t.txt", "game"}}, "game", nullptr},
        {"an empty home file before the game's", {{"h/t.txt", ""}, {"g/t.txt", "game"}}, "game",
         "is empty: read '"},
        {"an empty home and game file before an archive member",
         {{"h/t.txt", ""}, {"g/t.txt", ""}, {"g/a.saf", archive}}, "member", "is empty: read '"},
        {"an empty home file before a member", {{"h/t.txt", ""}, {"g/a.saf", archive}}, "member",
         "is empty: read '"},
        {"an empty home file and nothing behind it", {{"h/t.txt", ""}}, nullptr, "t.txt' is empty: not read"},
        {"every file of the name empty", {{"h/t.txt", ""}, {"g/t.txt", ""}}, nullptr, "is empty: not read"},
        {"no file", {}, nullptr, nullptr},
    };
    for (const empty_case &c : cases) {
        temp_dir t;
        test_isolate_home(t);
        std::string home = t.file("xdg/ZR Simulator/"), game = t.file("game/");
        test_make_dirs(home);
        for (auto &f : c.files) test_write_file((f.first[0] == 'h' ? home : game) + f.first.substr(2), f.second);
        vfs_build_index();
        console_clear();
        file_stream *s = stream_open_unless_empty("@t.txt");
        std::string text = console_text();
        if (c.want) {
            ASSERT_NE(s, nullptr) << c.label;
            char buffer[64] = {};
            stream_read(s, buffer, sizeof buffer - 1);
            EXPECT_STREQ(buffer, c.want) << c.label;
            stream_close(s);
        } else {
            EXPECT_EQ(s, nullptr) << c.label;
        }
        if (c.warning) {
            EXPECT_EQ(text.rfind("Warning: '" + home + "t.txt' is empty", 0), 0u) << c.label << ": " << text;
            EXPECT_NE(text.find(c.warning), std::string::npos) << c.label << ": " << text;
        } else {
            EXPECT_EQ(text, "") << c.label;
        }
        vfs_shutdown();
    }
}

// A real path (no '@') has nothing behind it.
TEST(core_empty_files, AnEmptyRealPathOpensNothing) {
    temp_dir t;
    test_isolate_home(t);
    test_write_file(t.file("empty"), "");
    test_write_file(t.file("full"), "x");
    console_clear();
    EXPECT_EQ(stream_open_unless_empty(t.file("empty").c_str()), nullptr);
    EXPECT_NE(console_text().find("Warning: '" + t.file("empty") + "' is empty: not read"), std::string::npos);
    file_stream *s = stream_open_unless_empty(t.file("full").c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(stream_getc(s), 'x');
    stream_close(s);
    vfs_shutdown();
}
