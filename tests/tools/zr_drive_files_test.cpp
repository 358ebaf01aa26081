// The home folder as hostile files leave it, run by zr-drive in a fresh home: an archive whose
// member names climb out of the home folder, a link planted at the log's name, a demo recording a
// stopped game left held, and save temporaries inside and outside the home. Judged by the files left
// inside and beside the home folder, and the log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/tools/drive_run.h"
#include "tools/zrdatagen/datagen.h"

namespace {

// Every name directly in the folder, sorted.
std::vector<std::string> names_in(const std::string &folder) {
    std::vector<std::string> out;
    for (const auto &e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// A ".saf" in the home holding a whole track under "../escape/evil/": its members are refused
// with one warning, so the track is never offered, and a race asked for on it writes its track
// information nowhere; nothing appears beside the home folder.
TEST(tools_zr_drive_files, ArchiveNamesThatClimbOutOfTheHomeAreRefused) {
    drive_run r;
    datagen_archive hostile;
    for (int i = 0; i < datagen_member_count; i++) {
        std::string name = datagen_members[i].name;
        if (name.rfind("tracks/practice/", 0) != 0) continue;
        hostile.names.push_back("../escape/evil/" + name.substr(16));
        hostile.data.push_back(datagen_members[i].make());
    }
    ASSERT_FALSE(hostile.names.empty());
    std::string archive = r.folder() + "evil.saf";
    ASSERT_TRUE(test_write_file(archive, datagen_archive_bytes(hostile)));
    r.run({"--key", "t@256", "--type", "/savetrackinfo@264", "--key", "enter@272", "--quit", "280", "--",
           "--track", "evil"});
    std::string log = r.log();
    EXPECT_NE(log.find("Warning: bad name in '" + archive + "'"), std::string::npos) << log << r.out;
    EXPECT_NE(r.out.find("No track named 'evil'"), std::string::npos) << r.out;
    EXPECT_EQ(names_in(r.home.path), std::vector<std::string>{"ZR Simulator"});
    EXPECT_FALSE(test_file_exists(r.folder() + "tracks"));
}

// A link planted at "lastlog.txt" is not written through: it still points where it did, and
// what it points to keeps its bytes; the game runs on without its log and says so.
TEST(tools_zr_drive_files, ALinkAtTheLogIsNotFollowed) {
    drive_run r;
    std::string victim = r.home.path + "/victim";
    ASSERT_TRUE(test_write_file(victim, "the player's own file\n"));
    test_make_dirs(r.folder());
    ASSERT_EQ(symlink(victim.c_str(), (r.folder() + "lastlog.txt").c_str()), 0);
    r.run({"--quit", "16"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(test_read_file(victim), "the player's own file\n");
    char target[4096] = {};
    ASSERT_GT(readlink((r.folder() + "lastlog.txt").c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), victim);
    EXPECT_TRUE(test_file_exists(r.folder() + "config"));   // the run went on to its shutdown
    EXPECT_NE(r.out.find("Can't open the log '" + r.folder() + "lastlog.txt' (a link in the way): the game runs "
                         "without a log"),
              std::string::npos)
        << r.out;
}

// A config that cannot be written at shutdown is said on standard error too (the log may be on
// the same full disk), with the step and its cause; the old file stays byte for byte.
TEST(tools_zr_drive_files, AConfigLostAtShutdownIsSaidOnStandardError) {
    drive_run r;
    ASSERT_TRUE(test_write_file(r.folder() + "config", "fov=42.000000\n"));
    r.run({"--fail-write", "config:rename", "--quit", "16"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Warning: couldn't write config (rename failed: no space left)"), std::string::npos) << r.out;
    EXPECT_EQ(r.config(), "fov=42.000000\n");
    std::vector<std::string> none;
    EXPECT_EQ(test_temporaries(r.folder()), none);
}

// A demo recording left as "default.zrdemo.new" by a game stopped while the backups turned over
// is put in place at the next start, the backups turned over once, and the log says so.
TEST(tools_zr_drive_files, ARecordingLeftHeldIsPutInPlaceAtTheNextStart) {
    drive_run r;
    std::string demos = r.folder() + "demos/";
    ASSERT_TRUE(test_write_file(r.folder() + "config", "demo_backups=2\n"));
    ASSERT_TRUE(test_write_file(demos + "default.zrdemo", "old default"));
    ASSERT_TRUE(test_write_file(demos + "default00.zrdemo", "backup 0"));
    ASSERT_TRUE(test_write_file(demos + "default.zrdemo.new", "the new recording"));
    r.run({"--quit", "16"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(test_read_file(demos + "default.zrdemo"), "the new recording");
    EXPECT_EQ(test_read_file(demos + "default00.zrdemo"), "old default");
    EXPECT_EQ(test_read_file(demos + "default01.zrdemo"), "backup 0");
    EXPECT_FALSE(test_file_exists(demos + "default.zrdemo.new"));
    std::string log = r.log();
    EXPECT_NE(log.find("The last demo recording, left as '@demos/default.zrdemo.new', is now "
                       "'@demos/default.zrdemo'"),
              std::string::npos) << log;
}

// The start-up sweep tidies the home folder's own tree only: a folder outside it linked in as
// "tracks/shared" keeps every name, even of a save temporary's form. In the home a dead save's
// temporary goes, whatever process its name numbers (here the test's own, running), while one a
// live writer holds locked, and a player's file of another form, stay.
TEST(tools_zr_drive_files, TheStartSweepsOnlyDeadTemporariesOfTheHomesOwnTree) {
    drive_run r;
    const std::string shared = r.home.path + "/shared/", pid = std::to_string(getpid());
    const std::string outside[] = {shared + ".notes.zr-tmp", shared + ".report.pdf.99999999-1.zr-tmp"};
    const std::string dead = r.folder() + ".config." + pid + "-0.zr-tmp";
    const std::string held = r.folder() + ".setup." + pid + "-1.zr-tmp", notes = r.folder() + ".notes.zr-tmp";
    for (const std::string &path : {outside[0], outside[1], dead, held, notes})
        ASSERT_TRUE(test_write_file(path, "bytes\n")) << path;
    test_make_dirs(r.folder() + "tracks");
    ASSERT_EQ(symlink(shared.c_str(), (r.folder() + "tracks/shared").c_str()), 0);
    int lock = open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
    r.run({"--quit", "16"});
    close(lock);
    EXPECT_EQ(r.status, 0) << r.out;
    for (const std::string &path : {outside[0], outside[1], held, notes})
        EXPECT_EQ(test_read_file(path), "bytes\n") << path;
    EXPECT_FALSE(test_file_exists(dead));
}
