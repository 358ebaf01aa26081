// A track Save killed part-way (zr-drive's --kill-save: the game dies at that step, as on a crash
// or a power cut), then the game started again, run by zr-drive on the practice track with
// --editor: the start finds the track whole as it was or whole as saved, and says which; a
// recovery whose rename fails refuses the track until it goes through.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/vfs.h"
#include "terrain/journal.h"
#include "tests/editor/editor_drive.h"
#include "tests/tools/png_shot.h"

namespace {

// The track's files in the run's home folder (temporaries and the journal by name too).
std::map<std::string, std::string> track_files(const drive_run &r) {
    std::map<std::string, std::string> out;
    for (const auto &entry : std::filesystem::directory_iterator(r.folder() + "tracks/practice"))
        out[entry.path().filename()] = entry.is_regular_file() ? test_read_file(entry.path()) : "";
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

// The track's files as a whole Save of the same edit leaves them, in a home of its own.
void whole_save(std::map<std::string, std::string> &saved) {
    drive_run whole;
    whole.run(editor_drive_options(SAVE_AS_IT_IS));
    ASSERT_EQ(whole.status, 0) << whole.out;
    whole.run(raise_and_save());
    ASSERT_EQ(whole.status, 0) << whole.out;
    saved = track_files(whole);
}

// The game started again and the editor left at once.
const std::vector<std::string> START_AGAIN = {"--key", "tab@4", "--quit", "12"};
// The game started again, its first picture taken, Tab (the editor's key) and "s" (its Save)
// pressed as a player in the editor would.
const std::vector<std::string> START_AND_SAVE = {"--shot", "4", "--key", "tab@8", "--move", "700,600@12",
                                                 "--type", "s@16", "--quit", "24"};

// The share of the picture's top (above the main menu's first button) in the message's red.
double message_red(const png_shot &s) {
    return s.share(0, 8, 1024, 76, [](const unsigned char *c) { return c[0] > 200 && c[1] < 140 && c[2] < 140; });
}

// Run 1 saves the track as it is, run 2 raises the ground and saves, killed at the step; run 3
// starts again. The track's files after run 1 and after run 3.
struct killed_save {
    drive_run r;
    std::map<std::string, std::string> before, after;
    void run(const char *at) {
        r.run(editor_drive_options(SAVE_AS_IT_IS));
        ASSERT_EQ(r.status, 0) << r.out;
        before = track_files(r);
        ASSERT_GE(before.size(), 9u);
        r.run(raise_and_save({"--kill-save", at}));
        EXPECT_NE(r.status, 0) << at << ": not killed\n" << r.out;
        r.run(editor_drive_options(START_AGAIN));
        ASSERT_EQ(r.status, 0) << at << "\n" << r.out;
        after = track_files(r);
    }
    bool said(const char *text) const { return r.log().find(text) != std::string::npos; }
};

}  // namespace

// Killed once every file is written but before the journal is in place: the old track, whole.
TEST(editor_torn_save_drive, KilledBeforeTheJournalLeavesTheOldTrack) {
    killed_save k;
    k.run("terrain.journal:write");
    // The new files of the dead save, which no journal names, are kept aside, never swept.
    std::string kept;
    for (auto it = k.after.begin(); it != k.after.end();) {
        if (it->first.rfind(TERRAIN_JOURNAL_KEPT_PREFIX, 0) == 0) kept = it->first;
        it = it->first == kept ? k.after.erase(it) : std::next(it);
    }
    EXPECT_EQ(k.after, k.before);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(k.r.folder() + "tracks/practice/" + kept),
                            std::filesystem::directory_iterator()),
              10);
    EXPECT_TRUE(k.said(("are kept aside in '" + k.r.folder() + "tracks/practice/" + kept + "'").c_str())) << k.r.log();
    EXPECT_FALSE(k.said("Finished the save")) << k.r.log();
}

// Killed between the renames: the next start finishes the save, and the track is the one a
// whole Save of the same edit leaves (in a home of its own), no temporary or journal left.
TEST(editor_torn_save_drive, KilledBetweenTheRenamesFinishesTheSave) {
    std::map<std::string, std::string> saved;
    ASSERT_NO_FATAL_FAILURE(whole_save(saved));

    killed_save k;
    k.run("statues:rename");
    ASSERT_NE(saved["terrain.png"], k.before["terrain.png"]);
    EXPECT_EQ(k.after, saved);
    EXPECT_TRUE(k.said("Finished the save of '@tracks/practice' that was cut short (2 of its 10 files put in place "
                       "now, each checked by name, size and checksum)"))
        << k.r.log();
}

// Killed once the journal is in place, as its folder is flushed: nothing renamed yet, and the
// next start puts every file in place.
TEST(editor_torn_save_drive, KilledAtTheJournalsFlushFinishesTheSave) {
    killed_save k;
    k.run("terrain.journal:flush");
    EXPECT_EQ(k.after.count(TERRAIN_JOURNAL_NAME), 0u);
    EXPECT_NE(k.after["terrain.png"], k.before["terrain.png"]);
    EXPECT_TRUE(k.said("Finished the save of '@tracks/practice' that was cut short (10 of its 10 files put in place "
                       "now, each checked by name, size and checksum)"))
        << k.r.log();
}

// Killed after the last rename, before the journal was removed: the save was whole, and the
// next start says so rather than that it was cut short.
TEST(editor_torn_save_drive, KilledAfterTheRenamesSaysTheSaveWasWhole) {
    killed_save k;
    k.run("terrain.journal:remove");
    EXPECT_EQ(k.after.count(TERRAIN_JOURNAL_NAME), 0u);
    EXPECT_NE(k.after["terrain.png"], k.before["terrain.png"]);
    EXPECT_TRUE(k.said("The last save of '@tracks/practice' was whole (its 10 files checked by name, size and "
                       "checksum); its journal is removed now"))
        << k.r.log();
    EXPECT_FALSE(k.said("cut short")) << k.r.log();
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

namespace {

// The README's Save cut off as it puts "terrain.hf" in place (the run's home then holds the
// journal and seven temporaries), with a plain main menu's picture to compare with.
struct damaged_journal : ::testing::Test {
    drive_run r;
    std::string journal, text;
    int shots = 0;   // the run's screenshots so far
    void SetUp() override {
        r.run({"--shot", "4", "--quit", "8", "--", "--editor", "--hidden-hud"});   // the main menu, no track
        ASSERT_EQ(r.status, 0) << r.out;
        shots = 1;
        r.run(editor_drive_options(SAVE_AS_IT_IS));
        ASSERT_EQ(r.status, 0) << r.out;
        r.run(raise_and_save({"--kill-save", "terrain.hf:rename"}));
        ASSERT_NE(r.status, 0) << "not killed\n" << r.out;
        journal = editor_track_file(r, TERRAIN_JOURNAL_NAME);
        text = test_read_file(journal);
        ASSERT_EQ(test_temporaries(r.folder() + "tracks/practice").size(), 7u);
    }
    // A start as the player makes it, Tab and "s" pressed: the track refused for the cause, the
    // main menu saying why and what to do in red above its buttons, nothing saved or swept.
    void start_refused(const std::string &cause, const std::string &at) {
        std::map<std::string, std::string> torn = track_files(r);
        std::vector<std::string> temporaries = test_temporaries(r.folder() + "tracks/practice");
        r.run(editor_drive_options(START_AND_SAVE));
        ASSERT_EQ(r.status, 0) << at << "\n" << r.out;
        std::string log = r.log();
        std::string said = "Warning: 'terrain.journal' of '@tracks/practice' " + cause +
                           " does not read: the save it describes can't be finished";
        EXPECT_NE(log.find(said), std::string::npos) << at << "\n" << log;
        EXPECT_NE(log.find("Main menu: Track 'tracks/practice' is not read or saved: its last save can't be "
                           "finished\n'terrain.journal' does not read " + cause +
                           ".\nRestore the folder from a backup, or remove 'terrain.journal' to take the files as "
                           "they are, part old, part saved (its new files then kept aside):\n" + journal),
                  std::string::npos)
            << at << "\n" << log;
        png_shot plain(r.file(1)), shot(r.file(++shots));
        ASSERT_TRUE(editor_screen_size(shot) && editor_screen_size(plain)) << at;
        EXPECT_GT(message_red(shot), 0.01) << at;
        EXPECT_EQ(message_red(plain), 0) << at;
        EXPECT_EQ(track_files(r), torn) << at;
        EXPECT_EQ(test_temporaries(r.folder() + "tracks/practice"), temporaries) << at;
    }
};

}  // namespace

// The journal emptied (as a disk error or a backup tool may leave it), as the README shows: two
// starts refuse the track and say so. The player removes the journal as the message says: the
// next start keeps the save's new files aside (none swept), and refuses the track, whose terrain
// files disagree, on the screen, saying where they are; the player moves them into the folder
// as it says, and the next start loads the track whole as saved, as a whole Save leaves it.
TEST_F(damaged_journal, AnEmptyJournalsWayOutKeepsTheSave) {
    std::map<std::string, std::string> saved;
    ASSERT_NO_FATAL_FAILURE(whole_save(saved));

    test_write_file(journal, "");
    start_refused("(bad line 1)", "start 1");
    start_refused("(bad line 1)", "start 2");
    std::filesystem::remove(journal);
    r.run(editor_drive_options(START_AND_SAVE));
    ASSERT_EQ(r.status, 0) << r.out;
    std::string log = r.log();
    EXPECT_EQ(test_temporaries(r.folder() + "tracks/practice"), std::vector<std::string>{});
    std::string kept;
    for (const auto &[name, bytes] : track_files(r))
        if (name.rfind(TERRAIN_JOURNAL_KEPT_PREFIX, 0) == 0) kept = name;
    ASSERT_FALSE(kept.empty()) << log;
    std::string kept_path = r.folder() + "tracks/practice/" + kept;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(kept_path), std::filesystem::directory_iterator()), 7);
    EXPECT_NE(log.find("are kept aside in '" + kept_path + "'"), std::string::npos) << log;
    EXPECT_NE(log.find("Main menu: Track 'tracks/practice' is not read or saved: its terrain files disagree\n"
                       "'terrain.png' was saved for heights "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\nMove the files of '" + kept + "' into the folder to finish its last save, or restore the "
                       "folder from a backup:\n" + kept_path),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Saved!"), std::string::npos) << log;
    png_shot shot(r.file(++shots));
    ASSERT_TRUE(editor_screen_size(shot));
    EXPECT_GT(message_red(shot), 0.01);

    for (const auto &entry : std::filesystem::directory_iterator(kept_path))
        std::filesystem::rename(entry.path(), r.folder() + "tracks/practice/" + entry.path().filename().string());
    std::filesystem::remove(kept_path);
    r.run(editor_drive_options(START_AGAIN));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.log().find("not loaded"), std::string::npos) << r.log();
    EXPECT_EQ(r.log().find("disagree"), std::string::npos) << r.log();
    EXPECT_EQ(track_files(r), saved);
}

// The journal cut in half, a folder or a link in its place, or the line of "terrain.hf" taken
// out: each is refused alike, never read as no save.
TEST_F(damaged_journal, EveryDamageIsRefusedAlike) {
    // The journal without its line of that file.
    auto line_out = [&](const std::string &file) {
        size_t at = text.find("\n" + file + " ") + 1;
        test_write_file(journal, text.substr(0, at) + text.substr(text.find('\n', at) + 1));
    };
    struct damage {
        const char *what;
        std::function<void()> make;
        const char *cause;
    } const damages[] = {
        {"half", [&] { test_write_file(journal, text.substr(0, text.size() / 2)); }, "(bad line 6)"},
        {"a folder",
         [&] {
             std::filesystem::remove(journal);
             std::filesystem::create_directory(journal);
         },
         "(not a file a save writes)"},
        {"a link to the very journal",
         [&] {
             test_write_file(journal + ".copy", text);
             std::filesystem::remove(journal);
             std::filesystem::create_symlink(journal + ".copy", journal);
         },
         "(not a file a save writes)"},
        {"the line of terrain.hf taken out", [&] { line_out("terrain.hf"); }, "(bad line 11)"},
        // A save's own file that its journal leaves out: the new decals, or statues, never put in place.
        {"the line of decals taken out", [&] { line_out("decals"); }, "(it leaves out the new 'decals')"},
        {"the line of statues taken out", [&] { line_out("statues"); }, "(it leaves out the new 'statues')"},
    };
    for (const damage &d : damages) {
        std::filesystem::remove_all(journal);
        std::filesystem::remove(journal + ".copy");
        d.make();
        start_refused(d.cause, d.what);
    }
}
