// An empty file in front of another of its name (a save cut short in the home folder, say) is
// said and passed over for the one behind it: the next search path, a ".gz" copy or an archive.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/empty_files.h"
#include "core/vfs.h"
#include "tests/support/home_folders.h"
#include "tests/support/test_support.h"

namespace {

struct empty_case {
    const char *label;
    std::vector<std::pair<std::string, std::string>> files;   // under the folder given by "h/" or "g/"
    const char *want;                                        // what is read; null: nothing opens
    const char *warning;                                     // the warning's end; null: none
};

// "home gz" as gzip -n9 writes it.
const unsigned char HOME_GZ[] = {0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03, 0xcb, 0xc8, 0xcf, 0x4d,
                                 0x55, 0x48, 0xaf, 0x02, 0x00, 0x1c, 0xf7, 0xec, 0x13, 0x07, 0x00, 0x00, 0x00};
const std::string home_gz((const char *)HOME_GZ, sizeof HOME_GZ);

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
        // The resolver reads a ".gz" copy where the plain file is missing before it looks in
        // the next folder: an empty plain file stands in front of the copy beside it.
        {"an empty home file before its \".gz\" copy", {{"h/t.txt", ""}, {"h/t.txt.gz", home_gz}, {"g/t.txt", "game"}},
         "home gz", "t.txt.gz' instead"},
        {"an empty home file and nothing behind it", {{"h/t.txt", ""}}, nullptr, "t.txt' is empty: not read"},
        {"every file of the name empty", {{"h/t.txt", ""}, {"g/t.txt", ""}}, nullptr, "is empty: not read"},
        {"no file", {}, nullptr, nullptr},
    };
    for (const empty_case &c : cases) {
        test_home_folders folders;
        const std::string &home = folders.home, &game = folders.game;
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
    }
}

// A real path (no '@') has only its ".gz" copy behind it.
TEST(core_empty_files, AnEmptyRealPathOpensOnlyItsCopy) {
    temp_dir t;
    test_isolate_home(t);
    test_write_file(t.file("empty"), "");
    test_write_file(t.file("full"), "x");
    test_write_file(t.file("zipped"), "");
    test_write_file(t.file("zipped.gz"), home_gz);
    console_clear();
    EXPECT_EQ(stream_open_unless_empty(t.file("empty").c_str()), nullptr);
    EXPECT_NE(console_text().find("Warning: '" + t.file("empty") + "' is empty: not read"), std::string::npos);
    file_stream *s = stream_open_unless_empty(t.file("full").c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(stream_getc(s), 'x');
    stream_close(s);
    console_clear();
    s = stream_open_unless_empty(t.file("zipped").c_str());
    ASSERT_NE(s, nullptr);
    char buffer[16] = {};
    stream_read(s, buffer, sizeof buffer - 1);
    EXPECT_STREQ(buffer, "home gz");
    stream_close(s);
    EXPECT_NE(console_text().find("Warning: '" + t.file("zipped") + "' is empty: read '" + t.file("zipped.gz") + "' instead"),
              std::string::npos)
        << console_text();
    vfs_shutdown();
}
