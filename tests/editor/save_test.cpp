// Save on the practice track: every file the editor changes, written in order and each on its
// own; "Saved!" and the unsaved bit cleared only when all of them were written; a failed file
// leaves its old self whole, and a track whose heights could not be read writes nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "core/vfs.h"
#include "race/objects.h"
#include "terrain/journal.h"
#include "tests/editor/editor_fixture.h"

namespace {

const char *const SAVED_FILES[] = {"billboards", "timing_gates", "terrain.hf", "terrain.png", "shading.ppm",
                                   "shadingx2.ppm", "tilemap", "decals", "statues"};

}  // namespace

TEST(editor_save, WritesEveryFileAndClearsTheUnsavedBit) {
    editor_track t;
    ASSERT_TRUE(t.ready());
    terrain_current->modified_flags = TERRAIN_CHANGED_ALL;
    EXPECT_EQ(editor_save(), 1);
    EXPECT_STREQ(editor_state.status, "Saved!");
    EXPECT_EQ(terrain_current->modified_flags, TERRAIN_CHANGED_ALL & ~TERRAIN_CHANGED_UNSAVED);
    for (const char *name : SAVED_FILES) EXPECT_TRUE(test_file_exists(t.saved + name)) << name;
    EXPECT_EQ(test_temporaries(t.saved), std::vector<std::string>{});
}

// With every writer but "edinfo" failing, each still runs, in order; the status, too short for
// their names, counts them and points to the log, which names each.
TEST(editor_save, WritersRunInOrderEachOnItsOwn) {
    editor_track t;
    ASSERT_TRUE(t.ready());
    path_fail_errno = ENOSPC;
    for (const char *name : {"billboards", "timing_gates", "statues"}) path_fail_rules.push_back({name, PATH_STEP_OPEN});
    path_fail_rules.push_back({"terrain.png", PATH_STEP_WRITE});
    terrain_current->modified_flags = TERRAIN_CHANGED_ALL;
    console_clear();
    EXPECT_EQ(editor_save(), 0);
    path_fail_rules.clear();
    EXPECT_EQ(test_temporaries(t.saved), std::vector<std::string>{});
    EXPECT_STREQ(editor_state.status, "Save failed: 4 files, see the log");
    EXPECT_EQ(terrain_current->modified_flags, TERRAIN_CHANGED_ALL);
    std::string console = editor_console_text();
    size_t at = 0;
    for (const char *line : {"Can't open 'billboards' (create failed: no space left)", "Can't open 'timing_gates'",
                             "Can't write 'terrain.png'", "Can't open 'statues'",
                             "Warning: save failed: billboards (no space left)", "Warning: save failed: timing_gates",
                             "Warning: save failed: terrain", "Warning: save failed: statues"}) {
        size_t found = console.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " after " << at << " in " << console;
        at = found;
    }
}

TEST(editor_save, AFailedFileLeavesItsOldOneWhole) {
    editor_track t;
    ASSERT_TRUE(t.ready());
    ASSERT_EQ(editor_save(), 1);
    std::string billboards = test_read_file(t.saved + "billboards");
    std::string header = test_read_file(t.saved + "terrain.hf");
    std::string statues = test_read_file(t.saved + "statues");
    // A billboard moved, the ground raised, a statue turned; then the billboards' temporary
    // cannot be made and the terrain's third file fails.
    ((billboard *)track_billboards.items)[track_first_file_billboard].file.x += 5;
    terrain_current->heights[0] += 100;
    ((statue *)track_statues.items)[track_first_file_statue].file.yaw += 1;
    terrain_current->modified_flags = TERRAIN_CHANGED_ALL;
    path_fail_step = PATH_STEP_OPEN;
    path_fail_rules = {{"shading.ppm", PATH_STEP_WRITE}};
    EXPECT_EQ(editor_save(), 0);
    path_fail_rules.clear();
    EXPECT_EQ(path_fail_step, PATH_STEP_NONE);
    EXPECT_STREQ(editor_state.status, "Save failed: billboards, terrain");
    EXPECT_EQ(terrain_current->modified_flags & TERRAIN_CHANGED_UNSAVED, TERRAIN_CHANGED_UNSAVED);
    EXPECT_EQ(test_read_file(t.saved + "billboards"), billboards);
    EXPECT_EQ(test_read_file(t.saved + "terrain.hf"), header);
    // The statues' writer ran after both failures.
    EXPECT_NE(test_read_file(t.saved + "statues"), statues);
    EXPECT_EQ(test_temporaries(t.saved), std::vector<std::string>{});
    // The next Save writes them all.
    EXPECT_EQ(editor_save(), 1);
    EXPECT_STREQ(editor_state.status, "Saved!");
    EXPECT_NE(test_read_file(t.saved + "billboards"), billboards);
    EXPECT_NE(test_read_file(t.saved + "terrain.hf"), header);
}

TEST(editor_save, ATrackWithoutItsHeightsIsNotSaved) {
    editor_track t;
    ASSERT_TRUE(t.ready());
    terrain_current->no_save = 1;
    terrain_current->modified_flags = TERRAIN_CHANGED_ALL;
    console_clear();
    EXPECT_EQ(editor_save(), 0);
    EXPECT_STREQ(editor_state.status, "Not saved: terrain.png unreadable");
    EXPECT_NE(editor_console_text().find("Warning: the track was not saved: its heights could not be read from "
                                         "'terrain.png'"),
              std::string::npos)
        << editor_console_text();
    EXPECT_EQ(terrain_current->modified_flags, TERRAIN_CHANGED_ALL);
    EXPECT_FALSE(test_file_exists(t.saved));
    terrain_current->no_save = 0;
}

// A "statues" whose reading stopped at a bad line is left as it is while the other files are
// written; the status names it with its line, and beside a file that failed it is counted among
// the files not saved.
TEST(editor_save, AFileReadInPartIsLeftAsItIs) {
    editor_track t;
    ASSERT_TRUE(t.ready());
    const std::string damaged = "[1 0 1] 0 null null null\n[1 0 2] 0 null null null\n\n[1 0 O] 0 null null null\n";
    ASSERT_TRUE(test_write_file(t.saved + "statues", damaged));
    file_stream *s = stream_open("@tracks/practice/statues", "rb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(track_read_statues(s, "@tracks/practice/statues"), 2);
    stream_close(s);
    terrain_journal_noted = terrain_journal_marks("@tracks/practice");   // the file as this game read it
    terrain_current->modified_flags = TERRAIN_CHANGED_ALL;
    console_clear();
    EXPECT_EQ(editor_save(), 0);
    EXPECT_STREQ(editor_state.status, "Not saved: statues has a bad line 4");
    EXPECT_EQ(terrain_current->modified_flags, TERRAIN_CHANGED_ALL);
    EXPECT_EQ(test_read_file(t.saved + "statues"), damaged);
    for (const char *name : SAVED_FILES) {
        if (std::string(name) != "statues") {
            EXPECT_TRUE(test_file_exists(t.saved + name)) << name;
        }
    }
    std::string console = editor_console_text();
    EXPECT_NE(console.find("Warning: 'statues' not saved: it has a bad line 4"), std::string::npos) << console;
    EXPECT_EQ(console.find("save failed"), std::string::npos) << console;

    path_fail_rules.push_back({"billboards", PATH_STEP_OPEN});
    EXPECT_EQ(editor_save(), 0);
    path_fail_rules.clear();
    EXPECT_STREQ(editor_state.status, "Save failed: billboards, statues");
    EXPECT_EQ(test_read_file(t.saved + "statues"), damaged);
}
