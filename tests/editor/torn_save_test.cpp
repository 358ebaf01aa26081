// The editor's Save of the practice track cut off or failing at any of its steps: every file of
// the track ("billboards" to "edinfo") changes with the others, so what the next start finds is
// the track as it was or as saved, never a mix; and the status says what happened.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "race/objects.h"
#include "race/timing.h"
#include "race/track.h"
#include "race/track_hash.h"
#include "terrain/journal.h"
#include "tests/editor/editor_fixture.h"
#include "ui/menu.h"
#include "ui/menu_pages.h"

namespace {

// The track's files in the home folder by name (temporaries apart: the start-up sweep's).
std::map<std::string, std::string> track_files(const std::string &folder) {
    std::map<std::string, std::string> out;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        std::string name = entry.path().filename();
        // The new files of a save no journal names, which a load keeps aside, are no track file.
        if (!path_is_temporary(name.c_str()) && name.rfind(TERRAIN_JOURNAL_KEPT_PREFIX, 0) != 0)
            out[name] = test_read_file(entry.path());
    }
    return out;
}

// Puts the folder back as the map has it: every other file removed; this game takes the files
// put back for the ones it read (a Save then writes over them unasked).
void put_back(const std::string &folder, const std::map<std::string, std::string> &files) {
    std::filesystem::remove_all(folder);
    for (const auto &[name, bytes] : files) ASSERT_TRUE(test_write_file(folder + name, bytes)) << name;
    terrain_journal_noted = terrain_journal_marks("@tracks/practice");
}

// An edit of every file: a billboard moved, the ground raised, a statue turned, a checkpoint
// moved and a gradient added.
void edit_everything() {
    ((billboard *)track_billboards.items)[track_first_file_billboard].file.x += 5;
    terrain_current->heights[0] += 100;
    terrain_current->modified_flags = TERRAIN_CHANGED_ALL;
    ((statue *)track_statues.items)[track_first_file_statue].file.yaw += 1;
    timing_file().checkpoints[0].a[0] += 1;
    editor_new_gradient();
}

std::vector<std::pair<int, int>> steps_seen;
int kill_step, kill_file;

// Save in a child process that dies at the step (-1: at none): true when it ended as planned.
bool save_in_child(int step, int file) {
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        kill_step = step;
        kill_file = file;
        terrain_journal_step_hook = [](int s, int f) {
            if (s == kill_step && f == kill_file) _exit(0);
        };
        int saved = editor_save();
        _exit(step < 0 && saved ? 0 : 3);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct editor_torn_save : ::testing::Test {
    editor_track t;
    std::map<std::string, std::string> old_files, new_files;

    void SetUp() override {
        ASSERT_TRUE(t.ready());
        steps_seen.clear();
        terrain_journal_step_hook = [](int step, int file) { steps_seen.push_back({step, file}); };
        ASSERT_EQ(editor_save(), 1);
        terrain_journal_step_hook = nullptr;
        old_files = track_files(t.saved);
        edit_everything();
        ASSERT_TRUE(save_in_child(-1, -1));
        new_files = track_files(t.saved);
        put_back(t.saved, old_files);
        console_clear();
    }
    void TearDown() override {
        terrain_journal_step_hook = nullptr;
        path_fail_rules.clear();
        path_fail_step = PATH_STEP_NONE;
        path_fail_errno = EIO;
    }
    // What the next start finds once it has settled the folder: 0 the old track, 1 the saved
    // one, -1 anything else.
    int next_start() {
        terrain_journal_settle("@tracks/practice");
        std::map<std::string, std::string> files = track_files(t.saved);
        return files == new_files ? 1 : files == old_files ? 0 : -1;
    }
};

}  // namespace

// Killed at every step of the Save, of every one of its files: the next start finds the track
// whole as it was until the journal is in place, and whole as saved from then on.
TEST_F(editor_torn_save, KilledAtEveryStepLeavesTheTrackOldOrSaved) {
    for (const char *name : {"billboards", "timing_gates", "terrain.png", "terrain.hf", "statues", "edinfo"}) {
        ASSERT_NE(old_files[name], new_files[name]) << name;
    }
    ASSERT_EQ(new_files.count(TERRAIN_JOURNAL_NAME), 0u);
    int files = 0, journal = 0;
    for (auto [step, file] : steps_seen) {
        files += step == TERRAIN_JOURNAL_STEP_WRITE;
        journal += step == TERRAIN_JOURNAL_STEP_JOURNAL;
    }
    EXPECT_GE(files, 9);
    ASSERT_EQ(journal, 1);
    for (auto [step, file] : steps_seen) {
        std::string at = std::to_string(step) + " of " + (file >= 0 ? terrain_journal_files[file] : "the journal");
        put_back(t.saved, old_files);
        ASSERT_TRUE(save_in_child(step, file)) << at;
        console_clear();
        EXPECT_EQ(next_start(), step > TERRAIN_JOURNAL_STEP_JOURNAL) << "killed at step " << at;
        if (step == TERRAIN_JOURNAL_STEP_RENAME) {
            EXPECT_NE(editor_console_text().find("Finished the save of '@tracks/practice' that was cut short"),
                      std::string::npos) << at;
            EXPECT_EQ(test_temporaries(t.saved), std::vector<std::string>{}) << at;
        }
    }
}

// A rename that fails: the status says the next load finishes the save, and it does; a Save
// while it can't be finished writes nothing and says why.
TEST_F(editor_torn_save, ARenameThatFailsIsFinishedLater) {
    path_fail_rules = {{"statues", PATH_STEP_RENAME}};
    EXPECT_EQ(editor_save(), 0);
    EXPECT_STREQ(editor_state.status, "Save unfinished: next load ends it");
    EXPECT_NE(editor_console_text().find("Can't replace 'statues' (rename failed: input/output error); the save is "
                                         "finished when the track is next loaded or saved"),
              std::string::npos)
        << editor_console_text();
    EXPECT_EQ(terrain_current->modified_flags & TERRAIN_CHANGED_UNSAVED, TERRAIN_CHANGED_UNSAVED);
    std::map<std::string, std::string> torn = track_files(t.saved);
    ASSERT_EQ(torn.count(TERRAIN_JOURNAL_NAME), 1u);

    // Saved again while the rename still fails: nothing is written over the unfinished save.
    console_clear();
    EXPECT_EQ(editor_save(), 0);
    EXPECT_STREQ(editor_state.status, "Not saved: last save unfinished");
    EXPECT_NE(editor_console_text().find("Warning: the track was not saved: its last save can't be finished"),
              std::string::npos)
        << editor_console_text();
    EXPECT_EQ(track_files(t.saved), torn);

    path_fail_rules.clear();
    EXPECT_EQ(next_start(), 1);
    EXPECT_EQ(editor_save(), 1);
    EXPECT_STREQ(editor_state.status, "Saved!");
}

// A journal that can't be written leaves every file as it was, and the status names them all;
// a folder not flushed after the renames is said, never "Saved!".
TEST_F(editor_torn_save, FailuresAroundTheRenamesAreSaid) {
    path_fail_rules = {{TERRAIN_JOURNAL_NAME, PATH_STEP_OPEN}};
    EXPECT_EQ(editor_save(), 0);
    path_fail_rules.clear();
    EXPECT_STREQ(editor_state.status, "Save failed: 5 files, see the log");
    std::string console = editor_console_text();
    EXPECT_NE(console.find("Can't write 'terrain.journal' (create failed: input/output error)"), std::string::npos)
        << console;
    EXPECT_NE(console.find("Warning: save failed: edinfo (input/output error)"), std::string::npos) << console;
    EXPECT_EQ(track_files(t.saved), old_files);
    EXPECT_EQ(test_temporaries(t.saved), std::vector<std::string>{});

    terrain_journal_step_hook = [](int step, int) {
        if (step == TERRAIN_JOURNAL_STEP_CLEAN) path_fail_step = PATH_STEP_SYNC;
    };
    console_clear();
    EXPECT_EQ(editor_save(), 0);
    terrain_journal_step_hook = nullptr;
    EXPECT_STREQ(editor_state.status, "Save not flushed: see the log");
    EXPECT_NE(editor_console_text().find("(flush failed: input/output error); its journal is kept"), std::string::npos)
        << editor_console_text();
    EXPECT_EQ(next_start(), 1);
}

// The track's hash (which a race server compares) describes the files the race runs on: a load
// after a Save cut off before its terrain was renamed hashes the saved track, not the mix it found.
TEST_F(editor_torn_save, TheHashIsTakenAfterTheSaveIsFinished) {
    auto reload = [] {
        track_unload();
        track_name = util_intern("tracks/practice");
        return track_load();
    };
    ASSERT_TRUE(save_in_child(TERRAIN_JOURNAL_STEP_RENAME, TERRAIN_JOURNAL_FILE_TERRAIN));
    ASSERT_EQ(reload(), 1);
    unsigned char first[sizeof track_hash];
    memcpy(first, track_hash, sizeof track_hash);
    EXPECT_EQ(track_files(t.saved), new_files);
    ASSERT_EQ(reload(), 1);
    EXPECT_EQ(memcmp(first, track_hash, sizeof track_hash), 0);
}

// Another game saves the track after this one loaded it: this game's Save writes nothing over
// that save unasked. It asks on the save-over page; Esc keeps editing with nothing written, a
// key there saves over it, and the next Save goes through without asking.
TEST_F(editor_torn_save, ASaveOverAnotherGamesSaveIsAsked) {
    ASSERT_TRUE(save_in_child(-1, -1));   // the other game's Save
    terrain_track_marks theirs = terrain_journal_marks("@tracks/practice");
    for (int asked = 1; asked <= 2; asked++) {
        console_clear();
        EXPECT_EQ(editor_save(), 0) << asked;
        EXPECT_STREQ(editor_state.status, "Not saved: saved elsewhere since");
        EXPECT_EQ(menu_page, MENU_SAVE_OVER) << asked;
        EXPECT_NE(editor_console_text().find("another game has saved it since it was loaded here"), std::string::npos);
        EXPECT_TRUE(terrain_journal_marks("@tracks/practice") == theirs) << asked;
        EXPECT_EQ(test_temporaries(t.saved), std::vector<std::string>{});
        menu_page = MENU_NONE;   // Esc: back to the editor
    }
    EXPECT_EQ(editor_save(), 0);
    ASSERT_EQ(menu_page, MENU_SAVE_OVER);
    menu_pages[MENU_SAVE_OVER].keys('y');
    EXPECT_EQ(menu_page, MENU_NONE);
    EXPECT_STREQ(editor_state.status, "Saved!");
    EXPECT_FALSE(terrain_journal_marks("@tracks/practice") == theirs);
    EXPECT_EQ(editor_save(), 1);
    EXPECT_EQ(menu_page, MENU_NONE);
}
