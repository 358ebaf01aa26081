// The console commands that work on files: key frames added, deleted, written and read; the
// names the setup and key-frame commands take; writes that fail; the track information file;
// reading a setup; and sending a file to a socket standing for the race server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/net_state.h"
#include "core/settings.h"
#include "core/vfs.h"
#include "present/camera.h"
#include "present/keycam.h"
#include "race/race.h"
#include "race/track.h"
#include "race/track_hash.h"
#include "tests/net/net_fixture.h"
#include "tests/race/practice_race.h"
#include "tests/support/test_support.h"
#include "tests/ui/console_fixture.h"
#include "ui/paint_lists.h"

namespace {

// A home of its own with the console ready; the per-user folder.
struct console_home {
    temp_dir dir;
    std::string folder;
    console_home() : folder(dir.path + "/xdg/ZR Simulator/") {
        test_isolate_home(dir);
        console_test_reset();
    }
    // Every file under the per-user folder but the log, relative, sorted.
    std::set<std::string> files() const {
        namespace fs = std::filesystem;
        std::set<std::string> out;
        if (!fs::exists(folder)) return out;
        for (const auto &e : fs::recursive_directory_iterator(folder))
            if (e.is_regular_file()) {
                std::string name = fs::relative(e.path(), folder).string();
                if (name != "lastlog.txt") out.insert(name);
            }
        return out;
    }
};

std::vector<int> key_ticks() {
    std::vector<int> out;
    for (const camera_key &k : camera_keys) out.push_back(k.tick);
    return out;
}

void keys_at(std::vector<int> ticks) {
    camera_keys.clear();
    for (int t : ticks) camera_keys.push_back({(float)t, 0, 0, 0, 0, 0, 1, 90, t});
}

std::vector<int> applied_slots;

// Online on the loopback, a socket of the test standing for the race server.
class ui_console_send : public net_loopback {};

}  // namespace

// Runs each case against the console's key list. In each case, `/deletekey` removes the one key
// nearest the current tick. For example, with keys 100 and 300 at tick 180, the distances are 80
// and 120, so 100 goes and 300 is left.
TEST(ui_console_files, DeleteKeyTakesTheNearerNeighbour) {
    console_test_reset();
    // Each row gives the keys before the command, the current tick, and the ticks left after it.
    // At tick 200, 100 and 300 are equally near, and 100 goes. With two keys at 100, only one of
    // them goes. With no keys, nothing changes.
    struct {
        std::vector<int> keys;
        int tick;
        std::vector<int> left;
    } cases[] = {
        {{100, 300}, 180, {300}}, {{100, 300}, 220, {100}}, {{100, 300}, 200, {300}},
        {{100, 300}, 50, {300}},  {{100, 300}, 400, {100}}, {{100}, 500, {}},
        {{}, 0, {}},              {{100, 100, 300}, 100, {100, 300}},
        {{100, 200, 300}, 260, {100, 200}},
    };
    for (auto &c : cases) {
        keys_at(c.keys);
        // `/deletekey` measures distances from the race's current tick, so setting it here chooses
        // which key is nearest.
        race_state.current_tick = c.tick;
        console_clear();
        // The reply is the same in every case, even when the list was empty and nothing was
        // removed.
        EXPECT_EQ(console_run_line("/deletekey"), 1);
        EXPECT_EQ(key_ticks(), c.left) << "tick " << c.tick;
        EXPECT_EQ(console_test_last(), "Keyframe deleted");
    }
    keys_at({100, 300});
    race_state.current_tick = 290;
    // `/rmkey` acts as the same command. At tick 290, 300 is 10 away and 100 is 190 away, so 300
    // goes.
    EXPECT_EQ(console_run_line("/rmkey"), 1);
    EXPECT_EQ(key_ticks(), std::vector<int>{100});
}

// A new key is placed between its neighbours by tick. It takes the free camera's position and
// angles and the current field-of-view setting.
TEST(ui_console_files, AddKeyKeepsTickOrderAndTheFreeCamerasView) {
    console_test_reset();
    keys_at({100, 300});
    race_state.current_tick = 200;
    free_camera = {};
    free_camera.x = 10;
    free_camera.y = 20;
    free_camera.z = -30;
    free_camera.yaw = 0.7f;
    free_camera.pitch = 0.3f;
    // The field of view stored in the new key comes from this setting, not from the camera.
    settings.fov.value = 75;
    EXPECT_EQ(console_run_line("/addkey"), 1);
    EXPECT_EQ(console_test_last(), "Keyframe added");
    ASSERT_EQ(key_ticks(), (std::vector<int>{100, 200, 300}));
    EXPECT_EQ(camera_keys[1].fov, 75);

    // Played back alone at its tick, the key gives the free camera's eye and matrix.
    camera_key added = camera_keys[1];
    // Leaving the added key alone in the list means `keycam_view` at tick 200 cannot blend it with
    // a neighbour. What comes back is the key's own view.
    camera_keys = {added};
    float eye[3], rotation[9], fov, expected[9];
    ASSERT_EQ(keycam_view(200, eye, rotation, &fov), 1);
    // The expected matrix is built from the same pitch and yaw the free camera was given. The key
    // holds a quaternion, so the result is compared within round-off rather than exactly.
    camera_matrix_from_angles(expected, 0.3f, 0.7f);
    for (int i = 0; i < 9; i++) EXPECT_NEAR(rotation[i], expected[i], 1e-5) << i;
    EXPECT_EQ(eye[0], 10);
    EXPECT_EQ(eye[1], 20);
    EXPECT_EQ(eye[2], -30);
    EXPECT_EQ(fov, 75);

    console_clear();
    EXPECT_EQ(console_run_line("/listkeys"), 1);
    char line[200];
    // The expected `/listkeys` line is formatted from the stored quaternion, so the test does not
    // fix its values. Position is shown with two decimals, and the time comes from the key's tick
    // of 200.
    snprintf(line, sizeof line, "pos = { 10.00, 20.00, -30.00 }, rot = { %.2f, %.2f, %.2f, %.2f }, time = 1.56",
             added.qx, added.qy, added.qz, added.qw);
    EXPECT_EQ(console_test_last(), line);
    // `/clearkeys` empties the whole list and says so.
    EXPECT_EQ(console_run_line("/clearkeys"), 1);
    EXPECT_EQ(console_test_last(), "Keyframes cleared");
    EXPECT_TRUE(camera_keys.empty());
}

// At the bound nothing is added and the console says so.
TEST(ui_console_files, AddKeyStopsAtTheBound) {
    console_test_reset();
    // The list is filled to exactly `CONSOLE_KEYS_MAX` keys, so one more `/addkey` would pass the
    // bound.
    camera_keys.assign(CONSOLE_KEYS_MAX, camera_key{0, 0, 0, 0, 0, 0, 1, 90, 0});
    EXPECT_EQ(console_run_line("/addkey"), 1);
    EXPECT_EQ(console_test_last(), "Warning: keyframe not added");
    EXPECT_EQ(camera_keys.size(), (size_t)CONSOLE_KEYS_MAX);
}

TEST(ui_console_files, KeyFilesRoundTripAndBadLines) {
    // Each test that touches files gets a fresh home, so files from other tests cannot change what
    // `files()` or the reads see.
    console_home home;
    camera_keys = {{1.23456f, -2.5f, 3, 0.1f, 0.2f, 0.3f, 0.9f, 70.3f, 5},
                   {4, 5, 6, 0, 0.7071f, 0, 0.7071f, 90, 900}};
    EXPECT_EQ(console_run_line("/writekeys orbit"), 1);
    EXPECT_EQ(console_test_last(), "Camera keys saved");
    std::string written = test_read_file(home.folder + "keycam/orbit");
    // Positions and quaternions are written with four decimals, the field of view with two and the
    // tick as an integer, one key per line. So 1.23456 is rounded to 1.2346 on disk.
    EXPECT_EQ(written,
              "1.2346 -2.5000 3.0000 0.1000 0.2000 0.3000 0.9000 70.30 5\n"
              "4.0000 5.0000 6.0000 0.0000 0.7071 0.0000 0.7071 90.00 900\n");
    camera_keys.clear();
    // Spaces around the name are trimmed, so this reads the "orbit" file just written.
    EXPECT_EQ(console_run_line("/readkeys  orbit "), 1);
    EXPECT_EQ(console_test_last(), "Camera keys updated");
    ASSERT_EQ(key_ticks(), (std::vector<int>{5, 900}));
    // The key read back holds the rounded value from the file, not the original 1.23456.
    EXPECT_FLOAT_EQ(camera_keys[0].x, 1.2346f);
    EXPECT_FLOAT_EQ(camera_keys[0].fov, 70.3f);
    EXPECT_FLOAT_EQ(camera_keys[1].qw, 0.7071f);

    // Each case writes a hand-made file and reads it. Reading stops at the first bad line, whether
    // short, empty, NaN or too large for a float: keys read before it replace the old list and the
    // rest are dropped. If no key at all is read, the old list stays.
    struct {
        const char *label, *text;
        std::vector<int> ticks;
        const char *reply;
        const char *warning = nullptr;   // a line before the reply
    } cases[] = {
        {"a short third line", "1 2 3 0 0 0 1 90 10\n1 2 3 0 0 0 1 90 20\n1 2 3 0 0 0 1 90\n4 5 6 0 0 0 1 90 30\n",
         {10, 20}, "Error reading camera keys"},
        {"out of tick order", "0 0 0 0 0 0 1 90 300\n0 0 0 0 0 0 1 90 100\n1 0 0 0 0 0 1 90 300\n0 0 0 0 0 0 1 90 200\n",
         {100, 200, 300, 300}, "Camera keys updated"},
        {"nan", "0 0 0 0 0 0 1 90 1\n0 nan 0 0 0 0 1 90 2\n0 0 0 0 0 0 1 90 3\n", {1}, "Error reading camera keys"},
        {"beyond a float", "0 0 0 0 0 0 1 90 1\n1e39 0 0 0 0 0 1 90 2\n", {1}, "Error reading camera keys"},
        {"line ends of both kinds", "0 0 0 0 0 0 1 90 1\r\n0 0 0 0 0 0 1 90 2\r\n", {1, 2}, "Camera keys updated"},
        {"an empty line", "0 0 0 0 0 0 1 90 1\n\n0 0 0 0 0 0 1 90 2\n", {1}, "Error reading camera keys"},
        // Many editors save without a last line end: the last line is read all the same.
        {"a last line without its end", "0 0 0 0 0 0 1 90 1\n0 0 0 0 0 0 1 90 2", {1, 2}, "Camera keys updated"},
        {"only a line without its end", "0 0 0 0 0 0 1 90 2", {2}, "Camera keys updated"},
        {"a last line without its end after carriage returns", "0 0 0 0 0 0 1 90 1\r\n0 0 0 0 0 0 1 90 2\r",
         {1, 2}, "Camera keys updated"},
        // Nothing to read: the keys stay and the console says so.
        {"empty file", "", {7, 8, 9}, "Camera keys not changed: 'hand made' holds no key frame",
         "' is empty: not read"},
        {"no key on its first line", "keys\n0 0 0 0 0 0 1 90 2\n", {7, 8, 9},
         "Camera keys not changed: 'hand made' holds no key frame"},
    };
    // The same file is rewritten for each case. Keys are reset to 7, 8, 9 so that a list left
    // unchanged can be told apart from one that was replaced.
    for (auto &c : cases) {
        ASSERT_TRUE(test_write_file(home.folder + "keycam/hand made", c.text));
        keys_at({7, 8, 9});
        console_clear();
        // A name with a space inside is taken whole.
        EXPECT_EQ(console_run_line("/readkeys hand made"), 1);
        EXPECT_EQ(console_test_last(), c.reply) << c.label;
        EXPECT_EQ(key_ticks(), c.ticks) << c.label;
        std::vector<std::string> lines = console_test_lines();
        // Only the empty file prints a line before the reply. Every other case prints exactly the
        // reply.
        if (c.warning) {
            ASSERT_EQ(lines.size(), 2u) << c.label;
            EXPECT_NE(lines[0].find(c.warning), std::string::npos) << c.label << ": " << lines[0];
        } else {
            EXPECT_EQ(lines.size(), 1u) << c.label;
        }
    }
    // Equal ticks keep the file's order.
    ASSERT_TRUE(test_write_file(home.folder + "keycam/hand made", "1 0 0 0 0 0 1 90 300\n0 0 0 0 0 0 1 90 100\n"
                                                                   "2 0 0 0 0 0 1 90 300\n"));
    // Ticks 300, 100, 300 read as 100, 300, 300. The two keys at 300 keep their file order, x=1
    // before x=2.
    console_run_line("/readkeys hand made");
    ASSERT_EQ(camera_keys.size(), 3u);
    EXPECT_EQ(camera_keys[1].x, 1);
    EXPECT_EQ(camera_keys[2].x, 2);
    // A missing file changes nothing.
    keys_at({7});
    // A missing file gives the same error reply as a bad line. Unlike a bad line, though, it
    // leaves the old list alone.
    EXPECT_EQ(console_run_line("/readkeys nothing here"), 1);
    EXPECT_EQ(console_test_last(), "Error reading camera keys");
    EXPECT_EQ(key_ticks(), std::vector<int>{7});
}

// A file in any tick order reads to the keys in tick order, keys of one tick in the file's order:
// the order inserting them one by one gives. Rising, falling and shuffled files of the same keys.
TEST(ui_console_files, KeysInAnyFileOrderReadSorted) {
    console_home home;
    std::vector<camera_key> rising;
    // Tick i/3*7 gives every three keys one tick (0, 0, 0, 7, 7, 7 and so on). x is the key's
    // index, so keys with equal ticks can be told apart.
    for (int i = 0; i < 3000; i++) rising.push_back({(float)i, 0, 0, 0, 0, 0, 1, 90, i / 3 * 7});
    std::vector<camera_key> falling(rising.rbegin(), rising.rend()), shuffled = rising;
    // Swapping each slot with the one at i*7919 modulo 3000 gives the same scrambled order on
    // every run.
    for (size_t i = 0; i < shuffled.size(); i++) std::swap(shuffled[i], shuffled[(i * 7919) % shuffled.size()]);
    for (const auto *order : {&rising, &falling, &shuffled}) {
        std::string text;
        char line[200];
        for (const camera_key &k : *order) {
            // x is written with four decimals and is a whole number, so it reads back exactly and
            // the pairs compare equal.
            snprintf(line, sizeof line, "%.4f 0 0 0 0 0 1 90 %d\n", k.x, k.tick);
            text += line;
        }
        ASSERT_TRUE(test_write_file(home.folder + "keycam/order", text));
        camera_keys.clear();
        // Inserting the keys one by one in file order builds the expected list. Each insert
        // returns 1, so all 3000 keys fit under the bound.
        for (const camera_key &k : *order) ASSERT_EQ(camera_keys_insert(k), 1);
        std::vector<std::pair<int, float>> inserted;
        for (const camera_key &k : camera_keys) inserted.push_back({k.tick, k.x});
        // A one-key list before reading shows that the read replaces the list and does not append
        // to it.
        keys_at({1});
        EXPECT_EQ(console_run_line("/readkeys order"), 1);
        EXPECT_EQ(console_test_last(), "Camera keys updated");
        std::vector<std::pair<int, float>> read;
        for (const camera_key &k : camera_keys) read.push_back({k.tick, k.x});
        EXPECT_EQ(read, inserted);
        EXPECT_TRUE(std::is_sorted(read.begin(), read.end(),
                                   [](const auto &a, const auto &b) { return a.first < b.first; }));
        // Read from the falling file, the last key carries the highest tick, that of index 2999:
        // 999*7 = 6993.
        if (order == &falling) {
            EXPECT_EQ(key_ticks().back(), rising.back().tick);
        }
    }
}

TEST(ui_console_files, ReadingStopsPastTheMostKeys) {
    console_home home;
    std::string text;
    // Writes `CONSOLE_KEYS_MAX` + 1 valid lines, ticks 0 to `CONSOLE_KEYS_MAX`.
    for (int i = 0; i <= CONSOLE_KEYS_MAX; i++) text += "0 0 0 0 0 0 1 90 " + std::to_string(i) + "\n";
    ASSERT_TRUE(test_write_file(home.folder + "keycam/many", text));
    // Reading keeps the first `CONSOLE_KEYS_MAX` keys and still reports an error for the line past
    // them.
    EXPECT_EQ(console_run_line("/readkeys many"), 1);
    EXPECT_EQ(console_test_last(), "Error reading camera keys");
    EXPECT_EQ(camera_keys.size(), (size_t)CONSOLE_KEYS_MAX);
}

TEST(ui_console_files, FileNamesStayInTheirFolders) {
    console_home home;
    camera_keys = {{0, 0, 0, 0, 0, 0, 1, 90, 0}};
    struct {
        // Accepted names have whitespace, including tab and CR LF, trimmed at both ends. Names
        // with a slash, backslash, leading dot, control byte or DEL byte are refused, as are names
        // that are empty or blank.
        const char *argument, *file;   // file: null when the name is refused
    } cases[] = {
        {"fast", "fast"}, {"my setup", "my setup"}, {" fast ", "fast"}, {"\tfast\r\n", "fast"},
        {"../x", nullptr}, {"a/b", nullptr},          {"a\\b", nullptr},   {".x", nullptr},
        {"", nullptr},     {"   ", nullptr},         {"a\x01z", nullptr},  {"..", nullptr},
        {"a\x7f", nullptr},
    };
    const std::string long_name(255, 'n');
    for (auto &c : cases) {
        // The order of commands puts each write before its read, so every read finds the file just
        // written under the same name.
        for (const char *command : {"writesetup", "readsetup", "writekeys", "readkeys"}) {
            console_clear();
            std::string line = std::string("/") + command + " " + c.argument;
            EXPECT_EQ(console_run_line(line.c_str()), 1) << line;
            if (!c.file) {
                EXPECT_EQ(console_test_lines(), std::vector<std::string>{"Warning: bad file name"}) << line;
                continue;
            }
            // The reply is picked from the command's letters. "writesetup"[5] is 's' but
            // "writekeys"[5] is 'k'; "readsetup"[4] is 's' and "readkeys"[4] is 'k'.
            const char *reply = command[0] == 'w' ? (command[5] == 's' ? "Setup written" : "Camera keys saved")
                                                  : (command[4] == 's' ? "Setup updated" : "Camera keys updated");
            EXPECT_EQ(console_test_last(), reply) << line;
        }
    }
    // 255 characters is a name (its temporary's name keeps only a part of it); 256 are not.
    EXPECT_EQ(console_run_line(("/writesetup " + long_name).c_str()), 1);
    EXPECT_EQ(console_test_last(), "Setup written");
    EXPECT_EQ(console_run_line(("/writesetup " + long_name + "n").c_str()), 1);
    EXPECT_EQ(console_test_last(), "Warning: bad file name");
    // Only accepted names reach the disk, in setups and keycam, and no temporary is left beside
    // them.
    EXPECT_EQ(home.files(), (std::set<std::string>{"setups/fast", "setups/my setup", "setups/" + long_name,
                                                   "keycam/fast", "keycam/my setup"}));
    // The setup file holds the setup block, the bike first.
    std::string setup = test_read_file(home.folder + "setups/fast");
    // `rfind` at position 0 is a starts-with test: the file must begin with the bike line.
    EXPECT_EQ(setup.rfind("bike=yz250f(2017)\n", 0), 0u) << setup.substr(0, 100);
    EXPECT_NE(setup.find("\nstability="), std::string::npos);
    // The field of view is not part of the setup block, so it must not appear in the file.
    EXPECT_EQ(setup.find("fov="), std::string::npos);
}

// A player's own file named like a temporary once was is a file like any other: "keep.tmp" stays
// through a write of "keep", for key frames and setups alike.
TEST(ui_console_files, AFileNamedLikeATemporaryIsLeftAlone) {
    console_home home;
    camera_keys = {{1, 2, 3, 0, 0, 0, 1, 90, 7}};
    // Writes real files named "keep.tmp" in both folders first.
    EXPECT_EQ(console_run_line("/writekeys keep.tmp"), 1);
    EXPECT_EQ(console_test_last(), "Camera keys saved");
    EXPECT_EQ(console_run_line("/writesetup keep.tmp"), 1);
    EXPECT_EQ(console_test_last(), "Setup written");
    // `keys` is the content of the key file; `setup` is only the setup file's path.
    std::string keys = test_read_file(home.folder + "keycam/keep.tmp"), setup = home.folder + "setups/keep.tmp";
    ASSERT_FALSE(keys.empty());
    // The setup file is overwritten with text no setup write produces, so any change by the later
    // write would show.
    ASSERT_TRUE(test_write_file(setup, "the player's own\n"));
    camera_keys = {{4, 5, 6, 0, 0, 0, 1, 90, 9}};
    EXPECT_EQ(console_run_line("/writekeys keep"), 1);
    EXPECT_EQ(console_test_last(), "Camera keys saved");
    EXPECT_EQ(console_run_line("/writesetup keep"), 1);
    EXPECT_EQ(console_test_last(), "Setup written");
    // Writing "keep" must not touch "keep.tmp", whose bytes stay as first written.
    EXPECT_EQ(test_read_file(home.folder + "keycam/keep.tmp"), keys);
    EXPECT_NE(test_read_file(home.folder + "keycam/keep"), keys);
    EXPECT_EQ(test_read_file(setup), "the player's own\n");
    EXPECT_EQ(home.files(),
              (std::set<std::string>{"keycam/keep", "keycam/keep.tmp", "setups/keep", "setups/keep.tmp"}));
    camera_keys.clear();
}

// Under a file size limit every write fails: the old files stay byte for byte, the console says
// so, and no temporary file is left.
TEST(ui_console_files, FailedWritesKeepTheOldFiles) {
    console_home home;
    // These paths match where the three commands write, so each command would replace a known old
    // file.
    const std::string setup = home.folder + "setups/fast", keys = home.folder + "keycam/orbit",
                      info = home.folder + "tracks/practice.trackinfo";
    const std::string old_setup = "bike=yz250f(2017)\nstability=40\n", old_keys = "1 2 3 0 0 0 1 90 7\n",
                      old_info = "dir=tracks/practice\nlongname=old\n";
    ASSERT_TRUE(test_write_file(setup, old_setup) && test_write_file(keys, old_keys) &&
                test_write_file(info, old_info));
    // Forty keys make the key file far longer than 40 bytes, so the limited write cannot succeed.
    for (int i = 0; i < 40; i++) camera_keys.push_back({1, 2, 3, 0, 0, 0, 1, 90, i});
    // `/savetrackinfo` writes under the path built from `track_name`. It is set here and cleared
    // at the end because it is shared by all tests.
    track_name = "tracks/practice";
    // The lambda's own comparison of the console lines is what `EXPECT_TRUE` checks. All three
    // commands must report "file too large" in order.
    EXPECT_TRUE(test_in_child_with_file_limit(40, [] {
        console_run_line("/writesetup fast");
        console_run_line("/writekeys orbit");
        console_run_line("/savetrackinfo");
        return console_test_lines() ==
               std::vector<std::string>{"Error writing setup (write failed: file too large)",
                                        "Error saving camera keys (write failed: file too large)",
                                        "Warning: couldn't write track info (write failed: file too large)"};
    }));
    // Back in the test, each old file must be byte for byte what was written before.
    EXPECT_EQ(test_read_file(setup), old_setup);
    EXPECT_EQ(test_read_file(keys), old_keys);
    EXPECT_EQ(test_read_file(info), old_info);
    // The set shows that no temporary was left by any failed write.
    EXPECT_EQ(home.files(), (std::set<std::string>{"setups/fast", "keycam/orbit", "tracks/practice.trackinfo"}));
    track_name = nullptr;
}

// Files put in place whose folder cannot be flushed to the disk: each reply says so after its
// "saved", never a plain one.
TEST(ui_console_files, SavesNotFlushedSaySo) {
    console_home home;
    camera_keys = {{1, 2, 3, 0, 0, 0, 1, 90, 7}};
    track_name = "tracks/practice";
    // With these rules, the folder-flush step fails with `EIO` for each of the three names. The
    // file itself is still put in place.
    path_fail_errno = EIO;
    path_fail_rules = {{"fast", PATH_STEP_FOLDER}, {"orbit", PATH_STEP_FOLDER}, {"practice.trackinfo", PATH_STEP_FOLDER}};
    const struct {
        const char *line, *reply;
    } cases[] = {
        {"/writesetup fast", "Setup written, not flushed: see the log"},
        {"/writekeys orbit", "Camera keys saved, not flushed: see the log"},
        {"/savetrackinfo", "Track info saved to tracks/practice.trackinfo, not flushed: see the log"},
    };
    for (const auto &c : cases) {
        console_clear();
        EXPECT_EQ(console_run_line(c.line), 1);
        EXPECT_EQ(console_test_last(), c.reply);
    }
    // The rules are cleared before the check so nothing after this test is failed by them.
    path_fail_rules.clear();
    // Despite the failed flushes, all three files exist.
    EXPECT_EQ(home.files(), (std::set<std::string>{"setups/fast", "keycam/orbit", "tracks/practice.trackinfo"}));
    track_name = nullptr;
}

TEST(ui_console_files, TrackInfoOfThePracticeTrack) {
    practice_race_fixture race;
    console_test_reset();
    std::string folder = race.home.path + "/xdg/ZR Simulator/";
    // With no track loaded, `/savetrackinfo` prints nothing at all: the log head stays 0.
    track_name = nullptr;
    EXPECT_EQ(console_run_line("/savetrackinfo"), 1);
    EXPECT_EQ(console_log.head, 0);
    // Every lineup role is cleared and slot 0 is given role 1 before the race is reset on the
    // practice track.
    for (int &role : race_lineup) role = 0;
    race_lineup[0] = 1;
    ASSERT_TRUE(race.physics && race_reset(race_lineup, 0, 0, 0, 5, 0));
    ASSERT_STREQ(track_name, "tracks/practice");
    EXPECT_EQ(console_run_line("/savetrackinfo"), 1);
    EXPECT_EQ(console_test_last(), "Track info saved to tracks/practice.trackinfo");
    char hash[41];
    // Each of the 20 hash bytes becomes two hex digits. The size of 3 leaves room for the
    // terminator, which the next digit pair overwrites, so the 41-byte buffer ends with one.
    for (int i = 0; i < 20; i++) snprintf(hash + 2 * i, 3, "%02x", track_hash[i]);
    EXPECT_NE(std::string(hash), std::string(40, '0'));
    // The expected file is built from the live race state and track description, with lines in
    // this order and each ending in a newline.
    std::string expected = "dir=tracks/practice\nlongname=" + std::string(track_describe("tracks/practice")) +
                           "\nfirstlap=" + std::to_string(race_state.first_lap_points) +
                           "\nnormallap=" + std::to_string(race_state.lap_points) +
                           "\ngatecount=" + std::to_string(race_state.gate_count) + "\nhash=" + hash + "\n";
    EXPECT_EQ(test_read_file(folder + "tracks/practice.trackinfo"), expected);
}

// Setup files read line by line: each line not taken, or taken changed to fit its setting, is
// named with its number and why (a line longer than the reader takes is not used cut short), a
// last line without its end is taken as any other, and a file that gives no setting at all
// changes nothing and says so.
TEST(ui_console_files, SetupLinesNotTakenAreNamed) {
    console_home home;
    struct {
        const char *label;
        std::string text;
        double stability;
        const char *number;
        // `lines` is the console's output, the reply last.
        std::vector<std::string> lines;   // the console's, the reply last
    } cases[] = {
        {"good lines", "stability=40\nnumber=7\n", 40, "7", {"Setup updated"}},
        {"bad lines among good ones", "stability=abc\n\nnumber=7\r\nfov=20\nsome words\n \t\r\n", 100, "7",
         {"Warning: setup line 1: stability=abc: not a number",
          "Warning: setup line 4: fov=20: not a setup setting", "Warning: setup line 5: \"some words\": no '='",
          "Setup updated"}},
        {"a last line without its end", "number=7\nstability=4", 4, "7", {"Setup updated"}},
        {"only a line without its end", "stability=4\r", 4, "1", {"Setup updated"}},
        {"values changed to fit", "stability=-5\nnumber=12345\n", 0, "123",
         {"Warning: setup line 1: stability=-5: outside 0 to 100: 0 used",
          "Warning: setup line 2: number=12345: longer than 3 characters: cut", "Setup updated"}},
        {"a line longer than the reader takes", "number=" + std::string(3000, '7') + "\nstability=40\n", 40, "1",
         {"Warning: setup line 1: \"number=" + std::string(33, '7') + "...\": longer than 2048 bytes: not read",
          "Setup updated"}},
        {"no setting", "fov=20\n", 100, "1",
         {"Warning: setup line 1: fov=20: not a setup setting", "Setup not changed: 'mine' holds no setting"}},
        {"empty", "", 100, "1",
         {"Warning: '" + home.folder + "setups/mine' is empty: not read", "Setup not changed: 'mine' holds no setting"}},
    };
    for (auto &c : cases) {
        ASSERT_TRUE(test_write_file(home.folder + "setups/mine", c.text));
        // Stability and rider number are reset before each case so every change is the file's
        // doing.
        settings.stability.value = 100;
        // The size is the field's length plus one for the terminator.
        snprintf(settings.rider_number.text, (size_t)settings.rider_number.max_length + 1, "1");
        console_clear();
        EXPECT_EQ(console_run_line("/readsetup mine"), 1);
        EXPECT_EQ(settings.stability.value, c.stability) << c.label;
        EXPECT_STREQ(settings.rider_number.text, c.number) << c.label;
        std::vector<std::string> lines;
        for (std::string line : console_test_lines()) {
            // A trailing newline is dropped so the lines compare with the table's text.
            if (!line.empty() && line.back() == '\n') line.pop_back();
            lines.push_back(line);
        }
        EXPECT_EQ(lines, c.lines) << c.label;
    }
    // Releases the paint lists at the end of the test, as the other setup-reading test also does.
    menu_free_paint_lists();
}

TEST(ui_console_files, ReadSetupSetsTheSetupAndTheViewedLocalRiderOnly) {
    practice_race_fixture race;
    // Lineup slot 0 gets role 1 and slot 1 gets role 2; every other slot keeps role 0.
    for (int &role : race_lineup) role = 0;
    race_lineup[0] = 1;
    race_lineup[1] = 2;
    ASSERT_TRUE(race.physics && race_reset(race_lineup, 0, 0, 0, 5, 0));
    console_test_reset();
    // The lambda cannot capture, so it records each slot in the global `applied_slots`.
    race_hooks.apply_setup = [](int slot) { applied_slots.push_back(slot); };
    std::string folder = race.home.path + "/xdg/ZR Simulator/";
    // The file mixes a line ending in CR LF, a line with no '=' and `fov`, which is not a setup
    // key. Each such line must leave the rest of the file readable.
    ASSERT_TRUE(test_write_file(folder + "setups/mine",
                                "bike=yz250f(2017)\nstability=40\nnumber=7\nfov=20\n"
                                "rider_texture=@paint/rider_body-red.png\r\nno equals sign\n"
                                "bike_texture=@paint/yz250f(2017)-green.png\n"
                                "wheel_texture=@paint/wheels-blue.png\n"));
    struct {
        int slot;
        bool applied;
    } cases[] = {{0, true}, {1, false}, {7, false}};
    // The file sets no head texture; with the setting empty, the head paint choice stays at option
    // 0.
    settings.head_texture[0] = 0;
    for (auto &c : cases) {
        settings.stability.value = 100;
        settings.fov.value = 110;
        // Cleared before each read so that each read's own setting of the flag is seen.
        net_client.client_info_changed = 0;
        applied_slots.clear();
        viewed_slot = c.slot;
        EXPECT_EQ(console_run_line("/readsetup mine"), 1);
        EXPECT_EQ(console_test_last(), "Setup updated");
        EXPECT_EQ(settings.stability.value, 40);
        EXPECT_STREQ(settings.rider_number.text, "7");
        EXPECT_STREQ(settings.rider_texture, "@paint/rider_body-red.png");
        EXPECT_STREQ(settings.wheel_texture, "@paint/wheels-blue.png");
        // The paint choices show what was read; a paint the data lacks by its file's name.
        EXPECT_STREQ(menu_paint_value(&paint_lists[PAINT_RIDER_BODY], paint_rider_body.current),
                     "@paint/rider_body-red.png");
        EXPECT_STREQ(menu_paint_value(&paint_lists[PAINT_BIKE], paint_bike.current),
                     "@paint/yz250f(2017)-green.png");
        EXPECT_STREQ(menu_paint_value(&paint_lists[PAINT_WHEELS], paint_wheels.current), "@paint/wheels-blue.png");
        // The option shown is the paint's file name without the "@paint/" prefix.
        EXPECT_STREQ(paint_wheels.options[paint_wheels.current], "wheels-blue.png");
        EXPECT_EQ(paint_rider_head.current, 0);
        EXPECT_EQ(settings.fov.value, 110);   // not a setup key
        EXPECT_EQ(net_client.client_info_changed, 1);
        EXPECT_EQ(applied_slots, c.applied ? std::vector<int>{c.slot} : std::vector<int>{}) << c.slot;
    }
    net_client.client_info_changed = 0;
    viewed_slot = 0;
    applied_slots.clear();
    // A missing setup file gives an error, yet the client info is still marked changed and the
    // setup is applied to the viewed slot 0.
    EXPECT_EQ(console_run_line("/readsetup missing"), 1);
    EXPECT_EQ(console_test_last(), "Error reading setup");
    EXPECT_EQ(net_client.client_info_changed, 1);
    EXPECT_EQ(applied_slots, std::vector<int>{0});
    menu_free_paint_lists();
}

TEST_F(ui_console_send, FileOfferedInParts) {
    console_home home;
    std::string bytes;
    // 300 bytes, each i*13+1 cast to char, so the parts can be checked in order against the file.
    for (int i = 0; i < 300; i++) bytes += (char)(i * 13 + 1);
    ASSERT_TRUE(test_write_file(home.folder + "outgoing/lap.txt", bytes));
    online(NET_STATE_RACING);
    // A '-' in the name, a trailing space and a path are all refused with the same message. Unlike
    // setup names, these names are not trimmed.
    for (const char *bad : {"/sendfile a-b", "/sendfile lap.txt ", "/sendfile ../lap.txt"}) {
        console_clear();
        EXPECT_EQ(console_run_line(bad), 1);
        EXPECT_EQ(console_test_lines(),
                  std::vector<std::string>{"Filename may only contain alphanumeric characters, '_' or '.'"})
            << bad;
    }
    console_clear();
    // A 1014-character name is refused as too long.
    EXPECT_EQ(console_run_line(("/sendfile " + std::string(1014, 'n')).c_str()), 1);
    EXPECT_EQ(console_test_last(), "Filename too long");
    EXPECT_EQ(console_run_line("/sendfile nothing.txt"), 1);
    EXPECT_EQ(console_test_last(), "Can't open file");
    // Neither refusal nor the missing file queues anything to send.
    EXPECT_EQ(net_reliable.queue_count, 0);

    console_clear();
    // A space after the slash and two spaces before the name are still accepted.
    EXPECT_EQ(console_run_line("/ sendfile  lap.txt"), 1);
    EXPECT_EQ(console_test_lines(), std::vector<std::string>{"Sending file"});
    net_reliable_resend();
    std::vector<std::string> out = sent();
    ASSERT_EQ(out.size(), 1u);
    // The first 13 bytes of the datagram are skipped to reach the message that asks the server to
    // take a file.
    EXPECT_EQ(out[0].substr(13), bytes_of({24}) + "sendfile");
    // The socket answers as the server: first the reply to the request, then a message saying it
    // is ready.
    from_server(bytes_of({18}) + le32(0));
    from_server(bytes_of({17}) + le32(0) + bytes_of({24}) + "sendready");
    std::string got, name;
    // Advances the test clock a quarter second per step, for at most 40 steps, and stops once the
    // name message is seen.
    for (int step = 0; step < 40 && name.empty(); step++) {
        net_test_clock += 0.25;
        net_transfer_step();
        net_reliable_resend();
        for (const std::string &d : sent()) {
            // Only datagrams starting with 17 carry messages that need a reply.
            if (d[0] != 17) continue;
            std::string m = d.substr(14);
            // The ten-character "sendpart -" prefix is stripped, and the data after it is appended
            // in order.
            if (m.rfind("sendpart -", 0) == 0) got += m.substr(10);
            if (m.rfind("namefile ", 0) == 0) name = m;
            // The four bytes at offset 9 are sent back after a byte 18, as the server's reply to
            // that datagram, so the transfer moves on.
            from_server(bytes_of({18}) + d.substr(9, 4));
        }
    }
    // The joined parts equal the whole file, and the name message comes after all of them.
    EXPECT_EQ(got, bytes);
    EXPECT_EQ(name, "namefile lap.txt");

    // A second file while one is being sent: the first stops.
    EXPECT_EQ(console_run_line("/sendfile lap.txt"), 1);
    console_clear();
    EXPECT_EQ(console_run_line("/sendfile lap.txt"), 1);
    EXPECT_EQ(console_test_lines(), (std::vector<std::string>{"Stopping previous transfer", "Sending file"}));

    // Offline: only that it is not connected, and no file left open.
    net_reset_connection();
    console_clear();
    EXPECT_EQ(console_run_line("/sendfile lap.txt"), 1);
    EXPECT_EQ(console_test_lines(), std::vector<std::string>{"Not connected to server"});
    // No file handle is left open after the refusal.
    EXPECT_EQ(net_transfer.file, nullptr);
}
