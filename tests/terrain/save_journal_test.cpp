// A terrain save that fails or is cut off at any step: after the next load the track's files and
// heights are all the old ones or all the saved ones, never a mix, and the console says why; a
// save cut short is only ever finished, also in a copy of the home folder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/mem.h"
#include "core/step_hook.h"
#include "gfx/image.h"
#include "race/objects.h"
#include "race/track.h"
#include "terrain/journal.h"
#include "tests/terrain/terrain_test_support.h"

namespace {

// Every file of a folder by name ("" for a folder inside it).
std::map<std::string, std::string> folder_files(const std::string &path) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(path, ec))
        out[entry.path().filename()] = entry.is_regular_file() ? test_read_file(entry.path()) : "";
    return out;
}
// The track's files: the folder's, the new files a load kept aside apart.
std::map<std::string, std::string> track_files_of(const std::string &path) {
    std::map<std::string, std::string> out = folder_files(path);
    for (auto it = out.begin(); it != out.end();)
        it = it->first.rfind(TERRAIN_JOURNAL_KEPT_PREFIX, 0) == 0 ? out.erase(it) : std::next(it);
    return out;
}

const char *const save_order[] = {"terrain.png", "terrain.hf", "shading.ppm", "shadingx2.ppm", "tilemap"};
// Their places in the table of the track's files.
constexpr int PNG = TERRAIN_JOURNAL_FILE_TERRAIN, HF = PNG + 1, TILEMAP = PNG + 4;

// A track saved once into the home folder (heights -5 to 20 over the field), the edit a player
// makes on it (a peak of 30 ft at (7, 9), which widens the range, and a tile painted), and what
// the folder and the heights are before and after a save of that edit.
struct torn_save : ::testing::Test {
    terrain_env env;
    std::string home;
    std::map<std::string, std::string> old_files, new_files;
    std::vector<float> old_heights, new_heights;

    void SetUp() override {
        track_files files = fixture_track();
        files["terrain.hf"] = fixture_heights(6, "2.0 -5 20", [](int x, int z) { return (unsigned)((x * 509 + z * 257) % 65536); });
        write_track(env.t, "tear", files);
        track_name = "tracks/tear";
        home = env.t.file("xdg/ZR Simulator/tracks/tear");
        ASSERT_EQ(env.load("tear"), 1);
        ASSERT_EQ(terrain_save(env.f.get()), 1);
        old_files = folder_files(home);
        ASSERT_EQ(old_files.size(), 5u);
        ASSERT_EQ(env.load("tear"), 1);
        old_heights = heights();
        edit();
        ASSERT_EQ(terrain_save(env.f.get()), 1);
        new_files = folder_files(home);
        ASSERT_EQ(env.load("tear"), 1);
        new_heights = heights();
        ASSERT_NE(new_files, old_files);
        restore();
    }
    void TearDown() override {
        terrain_journal_step_hook = nullptr;
        path_step_hook = nullptr;
        path_temporaries_needed_hook = nullptr;
        terrain_journal_hold_wait = TERRAIN_JOURNAL_HOLD_WAIT;
        path_fail_rules.clear();
        path_fail_step = PATH_STEP_NONE;
        path_fail_errno = EIO;
        track_name = nullptr;
    }
    std::vector<float> heights() { return std::vector<float>(env.f->heights, env.f->heights + (size_t)env.f->n * env.f->n); }
    void edit() {
        terrain_set_height(env.f.get(), 7, 9, 30.0f);
        env.f->tile_map[0] = 2;
    }
    // The home folder as the first save left it, loaded and edited again.
    void restore() {
        std::filesystem::remove_all(home);
        for (const auto &[name, bytes] : old_files) ASSERT_TRUE(test_write_file(home + "/" + name, bytes));
        ASSERT_EQ(env.load("tear"), 1);
        edit();
        console_clear();
    }
    // The folder of new files the last load kept aside ("unsaved-<process>"), "" for none.
    std::string kept_folder() {
        for (const auto &[name, bytes] : folder_files(home))
            if (name.rfind(TERRAIN_JOURNAL_KEPT_PREFIX, 0) == 0) return name;
        return "";
    }
    // The start-up's sweep: the index built afresh, removing what dead saves left.
    void next_start() {
        vfs_shutdown();
        path_temporaries_needed_hook = terrain_journal_in_folder;   // as the game's start sets it
        vfs_build_index();
    }
    // The next start of the game, the track loaded. 1 when the files and heights are all the
    // saved ones, 0 when all the old ones; -1 for anything else.
    int next_load() {
        next_start();
        if (env.load("tear") != 1) return -1;
        std::map<std::string, std::string> files = track_files_of(home);
        std::vector<float> now = heights();
        if (files == new_files && now == new_heights) return 1;
        if (files == old_files && now == old_heights) return 0;
        return -1;
    }
};

int kill_step = -1, kill_file = -1;

void kill_hook(int step, int file) {
    if (step == kill_step && file == kill_file) _exit(0);
}

// The save in a child process that dies at the step of the file: true when it died there.
bool save_killed_at(terrain_field *f, int step, int file = -1) {
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        kill_step = step;
        kill_file = file;
        terrain_journal_step_hook = kill_hook;
        terrain_save(f);
        _exit(3);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Another game on the same home, in a child process: it saves the field and stops as its save
// reaches the step, until let go. Its exit code is 0 once the save is whole and said so.
struct held_save {
    pid_t child = -1;
    int reached[2] = {-1, -1}, go[2] = {-1, -1};
    static held_save *in_child;

    // True once the child stands at the step.
    bool start(terrain_field *f, int step, int file) {
        if (pipe(reached) != 0 || pipe(go) != 0) return false;
        child = fork();
        if (child < 0) return false;
        if (child == 0) {
            close(reached[0]);
            close(go[1]);
            in_child = this;
            kill_step = step;
            kill_file = file;
            terrain_journal_step_hook = [](int s, int f) {
                if (s != kill_step || f != kill_file) return;
                char byte = 1;
                if (write(in_child->reached[1], &byte, 1) != 1 || read(in_child->go[0], &byte, 1) != 1) _exit(4);
            };
            _exit(terrain_save(f) == 1 ? 0 : 3);
        }
        close(reached[1]);
        close(go[0]);
        char byte = 0;
        return read(reached[0], &byte, 1) == 1;   // the child's end closes should it end first
    }
    // Lets the child go on: its exit code.
    int finish() {
        char byte = 1;
        if (write(go[1], &byte, 1) != 1) return -1;
        close(go[1]);
        close(reached[0]);
        int status = 0;
        return waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};
held_save *held_save::in_child = nullptr;

}  // namespace

// The game killed before, between and after the renames: the next load finds the old track
// whole until the journal is in place, and finishes the save from then on.
TEST_F(torn_save, KilledAtEveryStepLoadsTheOldTrackOrTheSavedOne) {
    struct kill {
        int step, file;
    };
    std::vector<kill> steps;
    for (int i = PNG; i <= TILEMAP; i++) steps.push_back({TERRAIN_JOURNAL_STEP_WRITE, i});
    steps.push_back({TERRAIN_JOURNAL_STEP_JOURNAL, -1});
    steps.push_back({TERRAIN_JOURNAL_STEP_FLUSH, -1});
    for (int i = PNG; i <= TILEMAP; i++) steps.push_back({TERRAIN_JOURNAL_STEP_RENAME, i});
    steps.push_back({TERRAIN_JOURNAL_STEP_CLEAN, -1});
    for (const kill &k : steps) {
        restore();
        std::string at = std::to_string(k.step) + "/" + std::to_string(k.file);
        ASSERT_TRUE(save_killed_at(env.f.get(), k.step, k.file)) << at;
        int saved = k.step > TERRAIN_JOURNAL_STEP_JOURNAL;
        if (saved) {
            EXPECT_TRUE(test_file_exists(home + "/terrain.journal")) << at;
        }
        console_clear();
        EXPECT_EQ(next_load(), saved) << "killed before step " << at;
        int renamed = k.step == TERRAIN_JOURNAL_STEP_FLUSH || k.step == TERRAIN_JOURNAL_STEP_RENAME;
        EXPECT_EQ(test_console_count("Finished the save of '@tracks/tear' that was cut short"), renamed) << at;
        // Killed after the last rename: the save was whole, and is not said to be cut short.
        EXPECT_EQ(test_console_count("The last save of '@tracks/tear' was whole (its 5 files checked by name, size "
                                     "and checksum); its journal is removed now"),
                  k.step == TERRAIN_JOURNAL_STEP_CLEAN) << at;
    }
}

// A write, flush, journal or rename that fails: the console names the file, the step and the
// system's cause; a failure before the journal leaves the old files, one after it is finished
// by the next load.
TEST_F(torn_save, FailedStepsSayWhyAndLeaveNoMix) {
    struct failure {
        int step, file;    // where the writer's hook is set
        int kind;          // PATH_STEP_*
        int err;
        const char *said;  // on the console
        int saved;         // what the next load finds: 0 old, 1 saved
    };
    const failure cases[] = {
        {TERRAIN_JOURNAL_STEP_WRITE, PNG, PATH_STEP_OPEN, EACCES,
         "Can't write 'terrain.png' (create failed: permission denied)", 0},
        {TERRAIN_JOURNAL_STEP_WRITE, PNG + 2, PATH_STEP_WRITE, ENOSPC,
         "Can't write 'shading.ppm' (write failed: no space left)", 0},
        {TERRAIN_JOURNAL_STEP_WRITE, HF, PATH_STEP_SYNC, EIO,
         "Can't write 'terrain.hf' (flush failed: input/output error)", 0},
        {TERRAIN_JOURNAL_STEP_WRITE, HF, PATH_STEP_CLOSE, EIO,
         "Can't write 'terrain.hf' (close failed: input/output error)", 0},
        {TERRAIN_JOURNAL_STEP_WRITE, PNG + 2, PATH_STEP_CHECK, EIO,
         "Can't write 'shading.ppm' (read-back failed: input/output error)", 0},
        {TERRAIN_JOURNAL_STEP_JOURNAL, -1, PATH_STEP_RENAME, EROFS,
         "Can't write 'terrain.journal' (rename failed: read-only)", 0},
        // The journal in place but not known to be on the disk: taken back, nothing renamed.
        {TERRAIN_JOURNAL_STEP_FLUSH, -1, PATH_STEP_FOLDER, EIO,
         "Can't write 'terrain.journal' (flush failed: input/output error)", 0},
        {TERRAIN_JOURNAL_STEP_RENAME, HF, PATH_STEP_RENAME, EIO,
         "Can't replace 'terrain.hf' (rename failed: input/output error); the save is finished when the track is next "
         "loaded or saved", 1},
        {TERRAIN_JOURNAL_STEP_RENAME, TILEMAP, PATH_STEP_RENAME, EROFS,
         "Can't replace 'tilemap' (rename failed: read-only); the save is finished when the track is next loaded or "
         "saved", 1},
    };
    static int hook_step, hook_file, hook_kind;
    for (const failure &c : cases) {
        restore();
        hook_step = c.step;
        hook_file = c.file;
        hook_kind = c.kind;
        path_fail_errno = c.err;
        terrain_journal_step_hook = [](int step, int file) {
            if (step == hook_step && file == hook_file) path_fail_step = hook_kind;
        };
        EXPECT_EQ(terrain_save(env.f.get()), 0) << c.said;
        terrain_journal_step_hook = nullptr;
        EXPECT_TRUE(test_console_has(c.said)) << c.said;
        EXPECT_STREQ(path_last_error(), path_error_reason(c.err)) << c.said;
        if (!c.saved) {
            EXPECT_EQ(folder_files(home), old_files) << c.said;   // no temporary, no journal
        }
        console_clear();
        EXPECT_EQ(next_load(), c.saved) << c.said;
        EXPECT_EQ(test_console_count("Finished the save of '@tracks/tear' that was cut short"), c.saved) << c.said;
    }
    path_fail_errno = EIO;

    // A write of each file that fails (zr-drive's --fail-write): every file alike.
    for (int i = 0; i < 5; i++) {
        restore();
        path_fail_rules = {{save_order[i], PATH_STEP_WRITE}};
        EXPECT_EQ(terrain_save(env.f.get()), 0) << i;
        path_fail_rules.clear();
        EXPECT_TRUE(test_console_has((std::string("Can't write '") + save_order[i] + "' (write failed: ").c_str())) << i;
        EXPECT_EQ(next_load(), 0) << i;
    }
    // A rename of each that fails, every time it is tried (--fail-write NAME:rename): the load
    // refuses the mix the folder holds until the rename goes through.
    for (int i = 0; i < 5; i++) {
        restore();
        path_fail_rules = {{save_order[i], PATH_STEP_RENAME}};
        EXPECT_EQ(terrain_save(env.f.get()), 0) << i;
        EXPECT_TRUE(test_console_has((std::string("Can't replace '") + save_order[i] + "' (rename failed: ").c_str()))
            << i;
        console_clear();
        EXPECT_EQ(env.load("tear"), 0) << i;
        EXPECT_TRUE(test_console_has("Error: '@tracks/tear' not loaded: its last save can't be finished")) << i;
        path_fail_rules.clear();
        EXPECT_EQ(next_load(), 1) << i;
    }
}

// A folder that can't be flushed to the disk after the renames: no success is reported, and
// the journal stays for the next load to check.
TEST_F(torn_save, AFolderNotFlushedIsReported) {
    terrain_journal_step_hook = [](int step, int) {
        if (step == TERRAIN_JOURNAL_STEP_CLEAN) path_fail_step = PATH_STEP_SYNC;
    };
    EXPECT_EQ(terrain_save(env.f.get()), 0);
    terrain_journal_step_hook = nullptr;
    EXPECT_TRUE(test_console_has("Warning: the folder of '@tracks/tear' was not flushed to the disk after the save "
                                 "(flush failed: input/output error); its journal is kept for the next load to check"));
    EXPECT_TRUE(test_file_exists(home + "/terrain.journal"));
    console_clear();
    EXPECT_EQ(next_load(), 1);
    EXPECT_TRUE(test_console_has("The last save of '@tracks/tear' was whole"));
}

// The journal is on the disk before the first file is renamed: its folder is flushed after the
// journal's rename and before any other (a file system keeps no order between renames, so a power
// cut could otherwise keep a renamed file and lose the journal that finishes the rest).
TEST_F(torn_save, TheJournalIsOnTheDiskBeforeAnyFileIsRenamed) {
    static std::vector<std::string> seen;
    seen.clear();
    path_step_hook = [](int step, const char *file) {
        if (step == PATH_STEP_RENAME) seen.push_back(std::string("rename ") + file);
        if (step == PATH_STEP_FOLDER) seen.push_back(std::string("flush the folder of ") + file);
    };
    terrain_journal_step_hook = [](int step, int) {
        if (step == TERRAIN_JOURNAL_STEP_FLUSH) seen.push_back("the journal's flush");
    };
    ASSERT_EQ(terrain_save(env.f.get()), 1);
    auto journal = std::find(seen.begin(), seen.end(), "rename terrain.journal");
    ASSERT_NE(journal, seen.end());
    std::vector<std::string> next(journal, std::min(journal + 4, seen.end()));
    EXPECT_EQ(next, (std::vector<std::string>{"rename terrain.journal", "the journal's flush",
                                              "flush the folder of terrain.journal", "rename terrain.png"}));
}

// Two games on one home: while one saves the track (held at each step of its save), the other
// neither reads the folder nor saves into it, and says why; the first save then ends whole and
// removes only its own journal, and the track is the one it saved.
TEST_F(torn_save, AnotherGamesSaveIsNeverJoined) {
    terrain_journal_hold_wait = 0;
    struct at {
        int step, file;
    } const steps[] = {{TERRAIN_JOURNAL_STEP_WRITE, PNG},  {TERRAIN_JOURNAL_STEP_JOURNAL, -1},
                       {TERRAIN_JOURNAL_STEP_FLUSH, -1},   {TERRAIN_JOURNAL_STEP_RENAME, PNG},
                       {TERRAIN_JOURNAL_STEP_RENAME, TILEMAP}, {TERRAIN_JOURNAL_STEP_CLEAN, -1}};
    for (const at &a : steps) {
        std::string where = std::to_string(a.step) + "/" + std::to_string(a.file);
        restore();
        held_save other;
        ASSERT_TRUE(other.start(env.f.get(), a.step, a.file)) << where;
        std::map<std::string, std::string> during = folder_files(home);
        // This game saves its own field: refused while the other holds the folder.
        EXPECT_EQ(terrain_save(env.f.get()), 0) << where;
        EXPECT_TRUE(test_console_has("Terrain not saved: another game is saving '@tracks/tear'")) << where;
        EXPECT_EQ(folder_files(home), during) << where;
        // A load is refused while the other's save holds the folder, before its journal stands
        // as after: no file is read as that save changes them.
        console_clear();
        EXPECT_EQ(env.load("tear"), 0) << where;
        EXPECT_TRUE(test_console_has("Warning: another game is saving '@tracks/tear' and still held it after 0 s: "
                                     "the track is not read or saved now"))
            << where;
        EXPECT_TRUE(test_console_has("Try again once that game has saved.")) << where;
        EXPECT_TRUE(test_console_has("Error: '@tracks/tear' not loaded: another game is saving it")) << where;
        EXPECT_EQ(folder_files(home), during) << where;
        EXPECT_EQ(other.finish(), 0) << where;
        console_clear();
        EXPECT_EQ(next_load(), 1) << where;
        EXPECT_EQ(test_console_count("cut short"), 0) << where;
        EXPECT_EQ(test_temporaries(home), std::vector<std::string>{}) << where;
    }
}

// Where the folder can't be held (a file system without locks), another game may finish this
// very save while it renames, or start its own before this one removes its journal: the save
// still ends whole and says so, and removes only the journal it wrote. (The other game's steps
// are taken here in the same process, whose hold is shared.)
TEST_F(torn_save, ASaveFinishedOrFollowedByAnotherGameEndsWhole) {
    terrain_journal_step_hook = [](int step, int file) {
        if (step != TERRAIN_JOURNAL_STEP_RENAME || file != HF) return;
        terrain_journal_step_hook = nullptr;
        terrain_journal_settle("@tracks/tear");
    };
    EXPECT_EQ(terrain_save(env.f.get()), 1);
    EXPECT_TRUE(test_console_has("Finished the save of '@tracks/tear' that was cut short (4 of its 5 files"));
    EXPECT_EQ(test_console_count("Can't replace"), 0);
    EXPECT_EQ(test_console_count("can't remove"), 0);
    console_clear();
    EXPECT_EQ(next_load(), 1);

    restore();
    static std::string journal, other;
    journal = home + "/" + TERRAIN_JOURNAL_NAME;
    other = std::string(TERRAIN_JOURNAL_HEADER) + "\nstatues .statues.1-1.zr-tmp 4 00000001\nend\n";
    terrain_journal_step_hook = [](int step, int) {
        // The other game found this save whole and put the journal of its own in place.
        if (step == TERRAIN_JOURNAL_STEP_CLEAN) test_write_file(journal, other);
    };
    EXPECT_EQ(terrain_save(env.f.get()), 1);
    EXPECT_EQ(test_read_file(journal), other);
}

// Two saves of one track in two games, the second started while the first stands before removing
// its journal: the second waits for the first, loads what it saved, and saves over it whole.
TEST_F(torn_save, TwoGamesSavingOneTrackTakeTurns) {
    held_save first;
    ASSERT_TRUE(first.start(env.f.get(), TERRAIN_JOURNAL_STEP_CLEAN, -1));
    terrain_field *f = env.f.get();
    pid_t second = fork();
    ASSERT_GE(second, 0);
    if (second == 0) {
        terrain_journal_hold_wait = 600;
        // Loaded once the first save is done (never finished under it): its peak stands; a
        // second peak, and saved.
        console_clear();
        int good = env.load("tear") == 1 && std::fabs(env.height(7, 9) - 30.0f) < 0.01f &&
                   test_console_count("save of") == 0;
        terrain_set_height(f, 20, 20, -40.0f);
        _exit(good && terrain_save(f) == 1 ? 0 : 3);
    }
    EXPECT_EQ(first.finish(), 0);
    int status = 0;
    ASSERT_EQ(waitpid(second, &status, 0), second);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    console_clear();
    next_start();
    ASSERT_EQ(env.load("tear"), 1);
    EXPECT_NEAR(env.height(7, 9), 30.0f, 0.01f);
    EXPECT_NEAR(env.height(20, 20), -40.0f, 0.01f);
    EXPECT_EQ(test_console_count("save of"), 0);
    EXPECT_FALSE(test_file_exists(home + "/" + TERRAIN_JOURNAL_NAME));
    EXPECT_EQ(test_temporaries(home), std::vector<std::string>{});
}

namespace {
int held_at[2], go_on[2];   // the held load's pipes: "it stands at the file", "go on"
const char *held_file = "tilemap";

// Another game on the same home loading the track, in a child process held as it opens the
// file until let go: its exit code is 0 once its load read the old track whole.
pid_t load_held(terrain_env &env, const std::vector<float> &old_heights, unsigned char old_tile) {
    if (pipe(held_at) != 0 || pipe(go_on) != 0) return -1;
    pid_t child = fork();
    if (child != 0) {
        close(held_at[1]);
        close(go_on[0]);
        char byte = 0;
        return read(held_at[0], &byte, 1) == 1 ? child : -1;
    }
    terrain_open_file_hook = [](const char *, const char *name) {
        if (strcmp(name, held_file) != 0) return;
        char byte = 1;
        if (write(held_at[1], &byte, 1) != 1 || read(go_on[0], &byte, 1) != 1) _exit(4);
    };
    terrain_field *f = env.f.get();
    int whole = env.load("tear") == 1 && f->tile_map[0] == old_tile &&
                std::equal(old_heights.begin(), old_heights.end(), f->heights);
    _exit(whole ? 0 : 3);
}
int load_let_go(pid_t child) {
    char byte = 1;
    if (write(go_on[1], &byte, 1) != 1) return -1;
    close(go_on[1]);
    close(held_at[0]);
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

// Two games on one home: one loads the track, held as it opens a file, while the other saves
// it. The folder is held for the whole read, so the save waits (here refused at once) and the
// load reads the old track whole; once the read is done the save goes through.
TEST_F(torn_save, AReadHoldsTheFolderAgainstAnotherGamesSave) {
    terrain_journal_hold_wait = 0;
    for (const char *file : {"terrain.hf", "shadingx2.ppm", "tilemap"}) {
        restore();
        held_file = file;
        std::map<std::string, std::string> before = folder_files(home);
        ASSERT_EQ(env.load("tear"), 1);
        unsigned char old_tile = env.f->tile_map[0];
        edit();
        pid_t loading = load_held(env, old_heights, old_tile);
        ASSERT_GT(loading, 0) << file;
        console_clear();
        EXPECT_EQ(terrain_save(env.f.get()), 0) << file;
        EXPECT_TRUE(test_console_has("another game is saving or reading '@tracks/tear'")) << file;
        EXPECT_EQ(folder_files(home), before) << file;
        EXPECT_EQ(load_let_go(loading), 0) << file;
        EXPECT_EQ(terrain_save(env.f.get()), 1) << file;
        EXPECT_EQ(next_load(), 1) << file;
    }
}

// Every way a save, a settling or a load is refused lets the folder go: another game takes it
// exclusively at once after each.
TEST_F(torn_save, EveryRefusalLetsTheFolderGo) {
    ASSERT_TRUE(save_killed_at(env.f.get(), TERRAIN_JOURNAL_STEP_RENAME, HF));
    const std::string journal = home + "/" + TERRAIN_JOURNAL_NAME;
    struct refusal {
        const char *what;
        std::function<int()> refused;
    } const refusals[] = {
        {"a save over a journal that does not read",
         [&] {
             test_write_file(journal, "");
             return terrain_save(env.f.get()) == 0;
         }},
        {"a Save's opening over it", [&] { return terrain_journal_begin("@tracks/tear") == 0; }},
        {"a file written on its own over it", [&] { return track_write_statues() == 0; }},
        {"a load over it", [&] { return env.load("tear") == 0; }},
        {"a load whose rename fails",
         [&] {
             std::filesystem::remove(journal);
             path_fail_step = PATH_STEP_RENAME;
             return env.load("tear") == 0;
         }},
        {"a save that fails", [&] {
             path_fail_rules = {{"shading.ppm", PATH_STEP_WRITE}};
             int refused = terrain_save(env.f.get()) == 0;
             path_fail_rules.clear();
             return refused;
         }},
    };
    terrain_journal_hold_wait = 0;
    for (const refusal &r : refusals) {
        if (std::string(r.what) == "a load whose rename fails") {
            restore();
            ASSERT_TRUE(save_killed_at(env.f.get(), TERRAIN_JOURNAL_STEP_RENAME, HF));
        }
        EXPECT_TRUE(r.refused()) << r.what;
        path_fail_step = PATH_STEP_NONE;
        EXPECT_FALSE(terrain_folder_locked("@tracks/tear")) << r.what;
        pid_t other = fork();
        ASSERT_GE(other, 0);
        if (other == 0) _exit(terrain_folder_lock("@tracks/tear", TERRAIN_FOLDER_EXCLUSIVE) ? 0 : 3);
        int status = 0;
        ASSERT_EQ(waitpid(other, &status, 0), other);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << r.what;
    }
}

// A full disk (the child's files may not grow past the picture's size): the shading does not fit, the
// console says so with the system's cause, and the old files stay whole.
TEST_F(torn_save, FullDiskNamesTheCause) {
    terrain_field *f = env.f.get();
    long limit = (long)new_files["terrain.png"].size() + 100;
    ASSERT_LT(limit, (long)new_files["shading.ppm"].size());
    EXPECT_TRUE(test_in_child_with_file_limit(limit, [f] {
        console_clear();
        return terrain_save(f) == 0 && test_console_has("Can't write 'shading.ppm' (write failed: file too large)") &&
               strcmp(path_last_error(), "file too large") == 0;
    }));
    EXPECT_EQ(next_load(), 0);
}

// The picture and "terrain.hf" from two different saves: the load says they disagree and refuses
// the track, on the screen as a track whose save can't be finished. A picture saved before
// pictures named their range, or with the same range, loads without a word.
TEST_F(torn_save, PictureAndRangeThatDisagreeAreReported) {
    ASSERT_NE(new_files["terrain.hf"], old_files["terrain.hf"]);
    test_write_file(home + "/terrain.png", new_files["terrain.png"]);
    ASSERT_EQ(env.load("tear"), 0);
    EXPECT_EQ(std::string(terrain_journal_refusal).substr(0, 200).rfind(
                  "Track 'tracks/tear' is not read or saved: its terrain files disagree\n'terrain.png' was saved for "
                  "heights -5 to 30, 'terrain.hf' gives -5 to ", 0),
              0u)
        << terrain_journal_refusal;
    EXPECT_NE(std::string(terrain_journal_refusal).find("\nRestore the folder from a backup:\n" + home + "/"),
              std::string::npos)
        << terrain_journal_refusal;
    EXPECT_TRUE(test_console_has("Error: '@tracks/tear' not loaded: its terrain files disagree"));
    std::string old_range = old_files["terrain.hf"].substr(old_files["terrain.hf"].find(" -5"));
    old_range = old_range.substr(1, old_range.size() - 2);   // "-5.000000 <highest>"
    std::string said = "Warning: 'terrain.png' of '@tracks/tear' was saved for heights -5.000000 to 30.000000, but "
                       "'terrain.hf' gives " + old_range.replace(old_range.find(' '), 1, " to ") +
                       ": the picture and the range disagree";
    EXPECT_TRUE(test_console_has(said.c_str())) << said;

    console_clear();
    test_write_file(home + "/terrain.png", old_files["terrain.png"]);
    ASSERT_EQ(env.load("tear"), 1);
    EXPECT_EQ(test_console_count("disagree"), 0);

    // The same samples without the range: taken as they are.
    uint16_t *samples = nullptr;
    int w = 0, h = 0;
    char range[64] = "x";
    ASSERT_EQ(image_read_png_grey((home + "/terrain.png").c_str(), &samples, &w, &h, TERRAIN_PNG_RANGE_KEY, range,
                                  sizeof range), 1);
    EXPECT_EQ(std::string(range) + "\n", old_files["terrain.hf"].substr(old_files["terrain.hf"].find(" -5") + 1));
    ASSERT_EQ(image_write_png_grey((home + "/terrain.png").c_str(), samples, w, h), 1);
    mem_free(samples);
    console_clear();
    ASSERT_EQ(env.load("tear"), 1);
    EXPECT_EQ(test_console_count("Warning"), 0);
    EXPECT_EQ(heights(), old_heights);
}

// A save cut off between its first and second rename, the home folder then copied with
// "cp -r" (as a backup restore or a move to another disk does: every file gets a new file
// number) and the track loaded from the copy: the save is finished there, never undone.
TEST_F(torn_save, ACopiedHomeFinishesTheSave) {
    ASSERT_TRUE(save_killed_at(env.f.get(), TERRAIN_JOURNAL_STEP_RENAME, HF));
    std::string xdg = env.t.file("xdg"), copy = env.t.file("xdg-copy");
    std::string out;
    ASSERT_EQ(test_run({"cp", "-r", xdg, copy}, {}, &out), 0) << out;
    std::filesystem::remove_all(xdg);
    std::filesystem::rename(copy, xdg);
    console_clear();
    EXPECT_EQ(next_load(), 1);
    EXPECT_TRUE(test_console_has("Finished the save of '@tracks/tear' that was cut short (4 of its 5 files put in "
                                 "place now, each checked by name, size and checksum)"));
    EXPECT_EQ(test_console_count("disagree"), 0);
}

// The start-up sweep leaves the temporaries of a folder holding a save's journal, for the load to
// finish the save from them; a player's file that merely ends in ".journal" keeps none.
TEST_F(torn_save, TheSweepLeavesOnlyWhatAJournalNeeds) {
    ASSERT_TRUE(save_killed_at(env.f.get(), TERRAIN_JOURNAL_STEP_RENAME, PNG));
    std::string notes = env.t.file("xdg/ZR Simulator/tracks/notes/");
    ASSERT_TRUE(test_write_file(notes + "notes.journal", "my own notes\n"));
    ASSERT_TRUE(test_write_file(notes + ".lines_novice.2147483647-0.zr-tmp", "a dead save's"));
    std::vector<std::string> pending = test_temporaries(home);
    ASSERT_EQ(pending.size(), 5u);
    vfs_shutdown();
    path_temporaries_needed_hook = terrain_journal_in_folder;
    vfs_build_index();
    EXPECT_EQ(test_temporaries(notes), std::vector<std::string>{});
    EXPECT_EQ(test_read_file(notes + "notes.journal"), "my own notes\n");
    EXPECT_EQ(test_temporaries(home).size(), 5u);
    EXPECT_EQ(next_load(), 1);
}

// Journals the load cannot finish: a temporary gone (or not whole) before its rename keeps the
// journal and every file, and the track is refused until it is mended, never read as a mix.
TEST_F(torn_save, JournalsThatCannotBeFinishedAreKept) {
    ASSERT_TRUE(save_killed_at(env.f.get(), TERRAIN_JOURNAL_STEP_RENAME, PNG));
    std::string journal = test_read_file(home + "/terrain.journal");
    terrain_journal j;
    int bad = -1;
    ASSERT_EQ(terrain_journal_parse(journal.data(), journal.size(), &j, &bad), 1);
    ASSERT_EQ(j.count, 5);
    EXPECT_STREQ(j.entries[1].name, "terrain.hf");
    std::string hf = home + "/" + j.entries[1].temporary, hf_bytes = test_read_file(hf);
    struct damage {
        const char *what;
        std::function<void()> make;
        const char *said;
    } damages[] = {
        {"gone", [&] { std::filesystem::remove(hf); }, "'terrain.hf' is not the file it saved (checked by name, size "
                                                        "and checksum) and its new bytes are gone"},
        {"changed", [&] { test_write_file(hf, std::string(hf_bytes.size(), 'x')); },
         "its new 'terrain.hf' is not the file it saved"},
    };
    for (const damage &d : damages) {
        d.make();
        std::map<std::string, std::string> kept = folder_files(home);
        console_clear();
        EXPECT_EQ(next_load(), -1) << d.what;
        EXPECT_TRUE(test_console_has(d.said)) << d.what;
        EXPECT_TRUE(test_console_has("Error: '@tracks/tear' not loaded: its last save can't be finished")) << d.what;
        EXPECT_EQ(folder_files(home), kept) << d.what;
        test_write_file(hf, hf_bytes);
    }
    console_clear();
    EXPECT_EQ(next_load(), 1);

    // The player's way out: the journal removed, the files are taken as they are.
    restore();
    ASSERT_TRUE(save_killed_at(env.f.get(), TERRAIN_JOURNAL_STEP_RENAME, PNG));
    journal = test_read_file(home + "/terrain.journal");
    ASSERT_EQ(terrain_journal_parse(journal.data(), journal.size(), &j, &bad), 1);
    std::filesystem::remove(home + "/" + j.entries[1].temporary);
    EXPECT_EQ(env.load("tear"), 0);
    std::filesystem::remove(home + "/" + TERRAIN_JOURNAL_NAME);
    EXPECT_EQ(env.load("tear"), 1);
}

namespace {
// The journal's lines, and the text with the line of that file taken out.
std::vector<std::string> journal_lines(const std::string &text) {
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at + 1));
    return lines;
}
std::string without_line_of(const std::string &text, const char *file) {
    std::string out;
    for (const std::string &line : journal_lines(text))
        if (line.rfind(std::string(file) + " ", 0) != 0) out += line;
    return out;
}
}  // namespace

// A journal that stands but does not read (emptied, cut in half, a folder or a link in its
// place, a line of the terrain's files taken out, a size no track file has) after a Save cut off
// anywhere once its journal stood: nobody can tell which files are in place, so the save can't be
// finished. The track is refused with what to do, never read as a mix; a Save of the field still
// in memory writes nothing over it; every start keeps the journal and every temporary; once the
// player removes the journal the files are taken as they are.
TEST_F(torn_save, AJournalThatDoesNotReadKeepsTheSaveWaiting) {
    struct damage {
        const char *what;
        std::function<void(const std::string &path, const std::string &text)> make;
        const char *said;
    };
    const damage damages[] = {
        {"empty", [](const std::string &p, const std::string &) { test_write_file(p, ""); }, "(bad line 1)"},
        {"half", [](const std::string &p, const std::string &t) { test_write_file(p, t.substr(0, t.size() / 2)); },
         "(bad line 4)"},
        {"a folder",
         [](const std::string &p, const std::string &) {
             std::filesystem::remove(p);
             std::filesystem::create_directory(p);
         },
         "(not a file a save writes)"},
        {"a link to the very journal",
         [](const std::string &p, const std::string &t) {
             test_write_file(p + ".kept", t);
             std::filesystem::remove(p);
             std::filesystem::create_symlink(p + ".kept", p);
         },
         "(not a file a save writes)"},
        {"the line of terrain.hf taken out",
         [](const std::string &p, const std::string &t) { test_write_file(p, without_line_of(t, "terrain.hf")); },
         "(bad line 6)"},
        {"a picture of 64 MiB and a byte",
         [this](const std::string &p, const std::string &t) {
             std::string text;
             for (const std::string &line : journal_lines(t)) {
                 if (line.rfind("terrain.png ", 0) == 0) {
                     std::string temporary = line.substr(12, line.find(' ', 12) - 12);
                     // A sparse temporary of that size where it still waits: never read.
                     if (test_file_exists(home + "/" + temporary))
                         std::filesystem::resize_file(home + "/" + temporary, (uintmax_t)(64 << 20) + 1);
                     text += "terrain.png " + temporary + " " + std::to_string((64 << 20) + 1) + " 00000000\n";
                 } else {
                     text += line;
                 }
             }
             test_write_file(p, text);
         },
         "(bad line 2)"},
    };
    struct kill {
        int step, file;
    } const kills[] = {{TERRAIN_JOURNAL_STEP_FLUSH, -1},
                       {TERRAIN_JOURNAL_STEP_RENAME, PNG},
                       {TERRAIN_JOURNAL_STEP_RENAME, HF},
                       {TERRAIN_JOURNAL_STEP_RENAME, TILEMAP},
                       {TERRAIN_JOURNAL_STEP_CLEAN, -1}};
    const std::string journal = home + "/" + TERRAIN_JOURNAL_NAME;
    for (const kill &k : kills)
        for (const damage &d : damages) {
            std::string at = std::string(d.what) + ", killed at " + std::to_string(k.step) + "/" + std::to_string(k.file);
            restore();
            ASSERT_TRUE(save_killed_at(env.f.get(), k.step, k.file)) << at;
            d.make(journal, test_read_file(journal));
            std::map<std::string, std::string> kept = folder_files(home);
            std::vector<std::string> temporaries = test_temporaries(home);
            ASSERT_FALSE(temporaries.empty() && k.step != TERRAIN_JOURNAL_STEP_CLEAN) << at;

            // The game still holding the edited field saves it: nothing is written.
            EXPECT_EQ(terrain_save(env.f.get()), 0) << at;
            EXPECT_TRUE(test_console_has("Terrain not saved: the last save of '@tracks/tear' can't be finished")) << at;
            EXPECT_EQ(folder_files(home), kept) << at;
            // Two starts: each refuses the track and says why and what to do; nothing is swept.
            for (int start = 1; start <= 2; start++) {
                console_clear();
                next_start();
                EXPECT_EQ(env.load("tear"), 0) << at << ", start " << start;
                std::string said = "Warning: 'terrain.journal' of '@tracks/tear' " + std::string(d.said) +
                                   " does not read: the save it describes can't be finished";
                EXPECT_TRUE(test_console_has(said.c_str())) << at << ": " << said;
                std::string way_out = "Restore the folder from a backup, or remove 'terrain.journal' to take the files "
                                      "as they are, part old, part saved (its new files then kept aside): '" +
                                      journal + "'";
                EXPECT_TRUE(test_console_has(way_out.c_str())) << at;
                EXPECT_TRUE(test_console_has("Error: '@tracks/tear' not loaded: its last save can't be finished")) << at;
                EXPECT_EQ(folder_files(home), kept) << at << ", start " << start;
                EXPECT_EQ(test_temporaries(home), temporaries) << at << ", start " << start;
            }
            // The player's way out: the journal removed, the next start keeps the save's new files
            // aside, none removed, and reads the track as its files are, or refuses it while its
            // terrain files disagree, saying where the rest of the save is kept.
            std::filesystem::remove(journal);
            console_clear();
            next_start();
            int loaded = env.load("tear");
            EXPECT_EQ(test_temporaries(home), std::vector<std::string>{}) << at;
            std::string kept_in = kept_folder();
            EXPECT_EQ(kept_in.empty(), temporaries.empty()) << at;
            if (!kept_in.empty()) {
                EXPECT_EQ(folder_files(home + "/" + kept_in).size(), temporaries.size()) << at;
                EXPECT_TRUE(test_console_has(("are kept aside in '" + home + "/" + kept_in + "'").c_str())) << at;
            }
            EXPECT_EQ(loaded, test_console_count("disagree") == 0) << at;
            if (!loaded) {
                EXPECT_TRUE(test_console_has(("Move the files of '" + kept_in + "' into the folder to finish its last "
                                              "save, or restore the folder from a backup: '" + home + "/" + kept_in +
                                              "'").c_str()))
                    << at;
                // Followed: the save is whole.
                for (const auto &[name, bytes] : folder_files(home + "/" + kept_in))
                    std::filesystem::rename(home + "/" + kept_in + "/" + name, home + "/" + name);
                std::filesystem::remove(home + "/" + kept_in);
                std::filesystem::remove(journal + ".kept");
                EXPECT_EQ(next_load(), 1) << at;
            }
        }
}

// A recovery whose rename fails never loads or saves a mix: the load refuses the track, and a
// Save of the field in memory writes nothing over the journal it cannot finish; the next load
// that can finishes the save.
TEST_F(torn_save, AStuckRecoveryNeverLoadsOrSavesAMix) {
    ASSERT_TRUE(save_killed_at(env.f.get(), TERRAIN_JOURNAL_STEP_RENAME, HF));
    std::map<std::string, std::string> torn = folder_files(home);
    path_fail_rules = {{"terrain.hf", PATH_STEP_RENAME}};
    EXPECT_EQ(terrain_save(env.f.get()), 0);
    EXPECT_TRUE(test_console_has("Terrain not saved: the last save of '@tracks/tear' can't be finished"));
    EXPECT_EQ(folder_files(home), torn);
    // A file of the track written on its own waits for that save too, and says so.
    console_clear();
    EXPECT_EQ(track_write_statues(), 0);
    EXPECT_TRUE(test_console_has("Can't open 'statues' (an earlier save is unfinished)"));
    EXPECT_EQ(folder_files(home), torn);
    path_fail_rules.clear();

    // The recovery's first rename fails once (as an input/output error does).
    path_fail_step = PATH_STEP_RENAME;
    console_clear();
    EXPECT_EQ(env.load("tear"), 0);
    EXPECT_TRUE(test_console_has("can't replace 'terrain.hf' (rename failed: input/output error)"));
    EXPECT_TRUE(test_console_has("Error: '@tracks/tear' not loaded: its last save can't be finished"));
    EXPECT_EQ(test_console_count("disagree"), 0);
    EXPECT_EQ(terrain_save(env.f.get()), 0);   // nothing loaded: nothing to save
    EXPECT_EQ(folder_files(home), torn);
    console_clear();
    EXPECT_EQ(next_load(), 1);
}

// A journal of the earlier form (the terrain's files by size and file number) is still
// finished: the file number, which a copy changes, is not looked at.
TEST_F(torn_save, AJournalOfTheEarlierFormIsFinished) {
    ASSERT_TRUE(save_killed_at(env.f.get(), TERRAIN_JOURNAL_STEP_RENAME, HF));
    std::string journal = test_read_file(home + "/terrain.journal");
    terrain_journal j;
    int bad = -1;
    ASSERT_EQ(terrain_journal_parse(journal.data(), journal.size(), &j, &bad), 1);
    std::string earlier = std::string(TERRAIN_JOURNAL_EARLIER_HEADER) + "\n";
    for (int i = 0; i < j.count; i++)
        earlier += std::string(j.entries[i].name) + " " + j.entries[i].temporary + " " +
                   std::to_string(j.entries[i].size) + " 12345\n";
    ASSERT_TRUE(test_write_file(home + "/terrain.journal", earlier + "end\n"));
    console_clear();
    EXPECT_EQ(next_load(), 1);
    EXPECT_TRUE(test_console_has("(4 of its 5 files put in place now, each checked by name and size)"));
}

// The reader takes only what a save writes: known names once each, temporaries of their own
// file in the same folder, sizes a track file can have, the terrain's files all or none, a
// bounded count, the end line last; the earlier form only for the terrain's files.
TEST(terrain_journal, ReaderIsStrict) {
    const std::string head = std::string(TERRAIN_JOURNAL_HEADER) + "\n";
    const std::string earlier = std::string(TERRAIN_JOURNAL_EARLIER_HEADER) + "\n";
    const std::string png = "terrain.png .terrain.png.12-0.zr-tmp 100 0000abcd\n";
    // The terrain's other files, as a save writes them after the picture.
    auto rest = [](const char *number) {
        std::string lines;
        for (const char *name : {"terrain.hf", "shading.ppm", "shadingx2.ppm", "tilemap"})
            lines += std::string(name) + " ." + name + ".12-1.zr-tmp 40 " + number + "\n";
        return lines;
    };
    const std::string terrain = png + rest("00000007");
    const std::string statues = "statues .statues.12-1.zr-tmp 0 ffffffff\n";
    const std::string decals = "decals .decals.12-1.zr-tmp 9 00000001\n";
    auto sized = [](const char *name, int64_t size) {
        return std::string(name) + " ." + name + ".12-2.zr-tmp " + std::to_string((long long)size) + " 00000001\n";
    };
    struct {
        std::string text;
        int bad_line;   // 0: read
    } cases[] = {
        {head + terrain + "end\n", 0},
        {head + terrain + decals + statues + "end\n", 0},
        {head + statues + "end\n", 0},
        {earlier + "terrain.png .terrain.png.12-0.zr-tmp 0 18446744073709551615\n" + rest("12") + "end\n", 0},
        {head + "end\n", 2},                                               // nothing to do
        {"zr track save 3\n" + terrain + "end\n", 1},
        {head + terrain + "end", 7},                                       // cut before its end
        {head + terrain, 7},
        {head + terrain + "end\nmore\n", 7},
        {head + png + png + "end\n", 3},                                   // a file twice
        // Part of the terrain's files: no save writes that.
        {head + png + "end\n", 3},
        {head + png + statues + "end\n", 4},
        {head + without_line_of(terrain, "terrain.hf") + "end\n", 6},
        {head + without_line_of(terrain, "tilemap") + decals + "end\n", 7},
        {head + decals + statues + "end\n", 4},
        {earlier + "terrain.hf .terrain.hf.12-1.zr-tmp 0 18446744073709551615\nend\n", 3},
        // Sizes up to what each file can be, and no more.
        {head + terrain + sized("statues", terrain_journal_size_max[8]) + "end\n", 0},
        {head + terrain + sized("statues", terrain_journal_size_max[8] + 1) + "end\n", 7},
        {head + sized("edinfo", (int64_t)20 << 30) + "end\n", 2},
        {head + png + "terrain.hf .terrain.hf.12-1.zr-tmp 4097 00000001\n" + "end\n", 3},
        {head + "lighting .lighting.12-0.zr-tmp 5 00000007\nend\n", 2},     // not a track file the Save writes
        {earlier + "statues .statues.12-0.zr-tmp 5 7\nend\n", 2},          // not in the earlier form
        {earlier + png + "end\n", 2},                                      // a checksum in the earlier form
        {head + "terrain.png .terrain.png.12-0.zr-tmp 5 7\nend\n", 2},      // a file number in the present one
        {head + "terrain.png .terrain.hf.12-0.zr-tmp 5 0000abcd\nend\n", 2},      // another file's temporary
        {head + "terrain.png ../.terrain.png.12-0.zr-tmp 5 0000abcd\nend\n", 2},
        {head + "terrain.png sub/.terrain.png.12-0.zr-tmp 5 0000abcd\nend\n", 2},
        {head + "terrain.png /.terrain.png.12-0.zr-tmp 5 0000abcd\nend\n", 2},
        {head + "terrain.png .terrain.png..12-0.zr-tmp 5 0000abcd\nend\n", 2},
        {head + "terrain.png .terrain.png.12-0.zr-tmp -5 0000abcd\nend\n", 2},
        {head + "terrain.png .terrain.png.12-0.zr-tmp 99999999999999 0000abcd\nend\n", 2},   // over the size bound
        {head + "terrain.png .terrain.png.12-0.zr-tmp 5 0000ABCD\nend\n", 2},
        {head + "terrain.png .terrain.png.12-0.zr-tmp 5 000abcd\nend\n", 2},
        {head + "terrain.png .terrain.png.12-0.zr-tmp 5 00000abcd\nend\n", 2},
        {earlier + "terrain.png .terrain.png.12-0.zr-tmp 5 18446744073709551616\nend\n", 2},
        {earlier + "terrain.png .terrain.png.12-0.zr-tmp 5 0\nend\n", 2},
        {head + "terrain.png .terrain.png.12-0.zr-tmp 05 0000abcd\nend\n", 2},
        {head + "terrain.png .terrain.png.12-0.zr-tmp  5 0000abcd\nend\n", 2},
        {head + "terrain.png .terrain.png.12-0.zr-tmp 5 0000abcd \nend\n", 2},
        {head + "terrain.png .terrain.png.12-0.zr-tmp 5\nend\n", 2},
        {head + std::string("terrain.png .terrain.png.12-0.zr-tmp 5 0000abcd\0\n", 49) + "end\n", 1},
        {head + std::string(5000, 'x') + "\nend\n", 1},
    };
    for (const auto &c : cases) {
        terrain_journal j;
        int bad = -1;
        int read = terrain_journal_parse(c.text.data(), c.text.size(), &j, &bad);
        EXPECT_EQ(read, c.bad_line == 0) << c.text;
        EXPECT_EQ(bad, c.bad_line) << c.text;
        if (read && !j.earlier_form) {
            EXPECT_EQ(terrain_journal_text(&j), c.text);
        }
    }
    // Every file of the track once: as many as a Save writes, and no more.
    std::string many = head;
    for (const char *name : terrain_journal_files) many += std::string(name) + " ." + name + ".1-1.zr-tmp 1 00000002\n";
    terrain_journal j;
    int bad = -1;
    EXPECT_EQ(terrain_journal_parse((many + "end\n").data(), many.size() + 4, &j, &bad), 1);
    EXPECT_EQ(j.count, TERRAIN_JOURNAL_FILES_MAX);
    many += "decals .decals.1-2.zr-tmp 1 00000002\n";
    EXPECT_EQ(terrain_journal_parse((many + "end\n").data(), many.size() + 4, &j, &bad), 0);
    EXPECT_EQ(bad, TERRAIN_JOURNAL_FILES_MAX + 2);
}
