// A track Save cut off between its renames (the game killed after "terrain.png" was put in place),
// then the game started again, run by zr-drive on the practice track with --editor: the start
// finishes the save, says so in the log, and the track's files are all the saved ones.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "terrain/journal.h"
#include "tests/editor/editor_drive.h"

namespace {

const char *const TERRAIN_FILES[] = {"terrain.png", "terrain.hf", "shading.ppm", "shadingx2.ppm", "tilemap", "decals"};

std::map<std::string, std::string> terrain_files(const drive_run &r) {
    std::map<std::string, std::string> out;
    for (const char *name : TERRAIN_FILES)
        if (test_file_exists(editor_track_file(r, name))) out[name] = test_read_file(editor_track_file(r, name));
    return out;
}

}  // namespace

TEST(editor_torn_save_drive, TheNextStartFinishesASaveCutOff) {
    drive_run r;
    // Run 1: Save of the track as it is. Run 2: the ground raised under the pointer, Save.
    r.run(editor_drive_options({"--key", "tab@4", "--move", "700,600@8", "--type", "s@12", "--quit", "20"}));
    ASSERT_EQ(r.status, 0) << r.out;
    std::map<std::string, std::string> before = terrain_files(r);
    ASSERT_GE(before.size(), 5u);
    r.run(editor_drive_options({"--key", "tab@4", "--move", "600,400@8", "--press", "left@12-44", "--move",
                                "700,600@50", "--type", "s@56", "--quit", "64"}));
    ASSERT_EQ(r.status, 0) << r.out;
    std::map<std::string, std::string> saved = terrain_files(r);
    ASSERT_EQ(saved.size(), before.size());
    ASSERT_NE(saved["terrain.png"], before["terrain.png"]);

    // The folder as a save of run 2 leaves it when the game dies after its first rename: the new
    // picture in place, every other new file still in its temporary (of a process long gone),
    // the old files beside them, and the journal.
    terrain_journal j = {};
    for (const auto &[name, bytes] : saved) {
        terrain_journal_entry &e = j.entries[j.count++];
        snprintf(e.name, sizeof e.name, "%s", name.c_str());
        snprintf(e.temporary, sizeof e.temporary, ".%s.2000000000-%d.zr-tmp", name.c_str(), j.count);
        std::string at = editor_track_file(r, name == "terrain.png" ? name.c_str() : e.temporary);
        ASSERT_TRUE(test_write_file(at, bytes));
        if (name != "terrain.png") {
            ASSERT_TRUE(test_write_file(editor_track_file(r, name.c_str()), before[name]));
        }
        struct stat st;
        ASSERT_EQ(stat(at.c_str(), &st), 0);
        e.size = (int64_t)st.st_size;
        e.inode = (uint64_t)st.st_ino;
    }
    ASSERT_TRUE(test_write_file(editor_track_file(r, TERRAIN_JOURNAL_NAME), terrain_journal_text(&j)));

    // Run 3: the game started again, the editor left at once.
    r.run(editor_drive_options({"--key", "tab@4", "--quit", "12"}));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.log().find("Finished the save of '@tracks/practice' that was cut short"), std::string::npos) << r.log();
    EXPECT_EQ(terrain_files(r), saved);
    for (const auto &entry : std::filesystem::directory_iterator(r.folder() + "tracks/practice")) {
        std::string name = entry.path().filename();
        EXPECT_TRUE(name.find("zr-tmp") == std::string::npos && name != TERRAIN_JOURNAL_NAME) << name;
    }
}
