// A track Save killed part-way (zr-drive's --kill-save: the game dies at that step, as on a crash
// or a power cut), then the game started again, run by zr-drive on the practice track with
// --editor: the start finds the track whole as it was or whole as saved, and says which; a
// recovery whose rename fails refuses the track until it goes through.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/vfs.h"
#include "terrain/journal.h"
#include "tests/editor/editor_drive.h"

namespace {

// The track's files in the run's home folder (temporaries and the journal by name too).
std::map<std::string, std::string> track_files(const drive_run &r) {
    std::map<std::string, std::string> out;
    for (const auto &entry : std::filesystem::directory_iterator(r.folder() + "tracks/practice"))
        out[entry.path().filename()] = test_read_file(entry.path());
    return out;
}

// Run 1: Save of the track as it is. Run 2: the ground raised under the pointer, then Save,
// with zr-drive's options before the game's.
const std::vector<std::string> SAVE_AS_IT_IS = {"--key", "tab@4", "--move", "700,600@8", "--type", "s@12", "--quit",
                                                "20"};
std::vector<std::string> raise_and_save(std::vector<std::string> more = {}) {
    std::vector<std::string> o = {"--key",  "tab@4",      "--move", "600,400@8", "--press", "left@12-44",
                                  "--move", "700,600@50", "--type", "s@56",      "--quit",  "64"};
    o.insert(o.end(), more.begin(), more.end());
    return editor_drive_options(o);
}
// The game started again and the editor left at once.
const std::vector<std::string> START_AGAIN = {"--key", "tab@4", "--quit", "12"};

}  // namespace

TEST(editor_torn_save_drive, TheNextStartFindsTheTrackOldOrSaved) {
    // The track as a whole Save of run 2 leaves it, in a home of its own.
    drive_run whole;
    whole.run(editor_drive_options(SAVE_AS_IT_IS));
    ASSERT_EQ(whole.status, 0) << whole.out;
    std::map<std::string, std::string> before = track_files(whole);
    ASSERT_GE(before.size(), 9u);
    whole.run(raise_and_save());
    ASSERT_EQ(whole.status, 0) << whole.out;
    std::map<std::string, std::string> saved = track_files(whole);
    ASSERT_EQ(saved.size(), before.size());
    ASSERT_NE(saved["terrain.png"], before["terrain.png"]);

    struct kill {
        const char *at;
        bool finished;   // the next start finds the saved track, else the old one
    } kills[] = {{"terrain.png:write", false}, {"terrain.journal:write", false}, {"terrain.hf:rename", true},
                 {"statues:rename", true}, {"terrain.journal:remove", true}};
    for (const kill &k : kills) {
        drive_run r;
        r.run(editor_drive_options(SAVE_AS_IT_IS));
        ASSERT_EQ(r.status, 0) << r.out;
        r.run(raise_and_save({"--kill-save", k.at}));
        EXPECT_NE(r.status, 0) << k.at << ": not killed\n" << r.out;
        r.run(editor_drive_options(START_AGAIN));
        ASSERT_EQ(r.status, 0) << k.at << "\n" << r.out;
        std::map<std::string, std::string> files = track_files(r);
        if (k.finished) {
            EXPECT_EQ(files, saved) << k.at;   // no temporary, no journal left
        } else {
            // The temporaries of the dead save are left to the start-up sweep.
            for (auto it = files.begin(); it != files.end();)
                it = path_is_temporary(it->first.c_str()) ? files.erase(it) : std::next(it);
            EXPECT_EQ(files, before) << k.at;
        }
        bool renamed = std::string(k.at).find(":rename") != std::string::npos;
        EXPECT_EQ(r.log().find("Finished the save of '@tracks/practice' that was cut short") != std::string::npos,
                  renamed)
            << k.at << "\n" << r.log();
        EXPECT_EQ(r.log().find("The last save of '@tracks/practice' was whole") != std::string::npos,
                  std::string(k.at) == "terrain.journal:remove")
            << k.at << "\n" << r.log();
    }
}

// The game killed on entering the rename of "terrain.hf" ("terrain.png" new beside the old
// "terrain.hf"), then started again while that rename fails: the track is refused, never loaded
// as the mixed pair; the start after that finishes the save.
TEST(editor_torn_save_drive, AStuckRecoveryRefusesTheTrack) {
    drive_run r;
    r.run(editor_drive_options(SAVE_AS_IT_IS));
    ASSERT_EQ(r.status, 0) << r.out;
    r.run(raise_and_save({"--kill-save", "terrain.hf:rename"}));
    EXPECT_NE(r.status, 0) << r.out;
    std::map<std::string, std::string> torn = track_files(r);
    ASSERT_EQ(torn.count(TERRAIN_JOURNAL_NAME), 1u);

    std::vector<std::string> failing = START_AGAIN;
    for (const char *o : {"--fail-write", "terrain.hf:rename", "--fail-cause", "read-only"}) failing.push_back(o);
    r.run(editor_drive_options(failing));
    std::string log = r.log();
    EXPECT_NE(log.find("can't replace 'terrain.hf' (rename failed: read-only)"), std::string::npos) << log;
    EXPECT_NE(log.find("Error: '@tracks/practice' not loaded: its last save can't be finished"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("disagree"), std::string::npos) << log;
    EXPECT_EQ(track_files(r), torn);

    r.run(editor_drive_options(START_AGAIN));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.log().find("Finished the save of '@tracks/practice' that was cut short (7 of its 10 files put in place "
                           "now, each checked by name, size and checksum)"),
              std::string::npos)
        << r.log();
    std::map<std::string, std::string> files = track_files(r);
    EXPECT_EQ(files.count(TERRAIN_JOURNAL_NAME), 0u);
    for (const auto &[name, bytes] : files) EXPECT_FALSE(path_is_temporary(name.c_str())) << name;
}
