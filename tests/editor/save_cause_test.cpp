// Save on the practice track when the disk is full: the log names the terrain file, the step and
// the system's cause, the status names the terrain, and no terrain file is left half-written.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "terrain/journal.h"
#include "tests/editor/editor_fixture.h"

namespace {

bool has_terrain_file(const std::string &folder) {
    for (const char *name : {"terrain.hf", "terrain.png", "shading.ppm", "shadingx2.ppm", "tilemap", "decals",
                             "terrain.journal"})
        if (test_file_exists(folder + name)) return true;
    return false;
}

}  // namespace

TEST(editor_save_cause, AFullDiskIsNamedWithItsStep) {
    editor_track t;
    ASSERT_TRUE(t.ready());
    terrain_current->modified_flags = TERRAIN_CHANGED_ALL;

    // The shading's write runs out of space.
    path_fail_errno = ENOSPC;
    terrain_journal_step_hook = [](int step, int file) {
        if (step == TERRAIN_JOURNAL_STEP_WRITE && file == TERRAIN_JOURNAL_FILE_TERRAIN + 2)
            path_fail_step = PATH_STEP_WRITE;
    };
    console_clear();
    EXPECT_EQ(editor_save(), 0);
    terrain_journal_step_hook = nullptr;
    path_fail_errno = EIO;
    EXPECT_STREQ(editor_state.status, "Save failed: terrain");
    std::string console = editor_console_text();
    size_t cause = console.find("Can't write 'shading.ppm' (write failed: no space left)");
    EXPECT_NE(cause, std::string::npos) << console;
    EXPECT_NE(console.find("Warning: save failed: terrain (no space left)", cause), std::string::npos) << console;
    EXPECT_EQ(console.find("Can't open"), std::string::npos) << console;
    EXPECT_FALSE(has_terrain_file(t.saved));

    // Files that may not grow past 30,000 bytes: the objects' fit, the shading does not.
    EXPECT_TRUE(test_in_child_with_file_limit(30000, [] {
        console_clear();
        return editor_save() == 0 && std::string(editor_state.status) == "Save failed: terrain" &&
               editor_console_text().find("Can't write 'shading.ppm' (write failed: file too large)") != std::string::npos &&
               editor_console_text().find("Warning: save failed: terrain (file too large)") != std::string::npos;
    }));
    EXPECT_FALSE(has_terrain_file(t.saved));
    EXPECT_TRUE(test_file_exists(t.saved + "statues"));
}
