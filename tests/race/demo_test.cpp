// Demo recording and reading: frames and records as written, the files kept and rotated,
// "namedemo", failed writes, and the reader's handling of good and hostile headers and frames.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <climits>
#include <functional>
#include <map>

#include "core/settings.h"
#include "core/step_hook.h"
#include "core/stream.h"
#include "tests/race/demo_fixture.h"

namespace {

// One frame as read back: its decoded head, its plain length and the records it carries, decoded
// one DEMO_RECORD_BYTES block at a time.
struct parsed_frame {
    demo_frame_head head;
    // The plain length, not the head's stored one: the writer stores each length XORed with the
    // length of the frame before.
    uint32_t length;
    std::vector<demo_state_record> records;
};

// The header and frames of a demo file, parsed with the shared encoding.
struct parsed_demo {
    demo_header header;
    // Filled in by demo_header_read; the recorder test checks it against the size of the header
    // text it expects.
    int32_t header_length = 0;
    std::vector<parsed_frame> frames;
};

// Reads the header, then frame heads until a read comes up short at the end of the file; each
// stored length is XORed with the previous plain length to get this frame's length, and only whole
// records are decoded from it.
parsed_demo parse(const std::string &path) {
    parsed_demo d;
    file_stream *s = stream_open(path.c_str(), "rb");
    // EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
    // returning void; on failure the parsed_demo comes back empty.
    EXPECT_NE(s, nullptr) << path;
    if (!s) return d;
    EXPECT_EQ(demo_header_read(s, &d.header, &d.header_length), 1);
    // Starting at 0 makes the first stored length the plain one: lengths 132 then 528 are stored
    // as 132, then 132 ^ 528 = 660, and a third 528 as 0.
    uint32_t last = 0;
    unsigned char head[DEMO_FRAME_HEAD_BYTES];
    // The frame's payload is read inside the loop, so the next iteration starts at the following
    // frame head.
    while (stream_read(s, head, sizeof head) == (int)sizeof head) {
        parsed_frame f;
        f.head = demo_frame_head_decode(head);
        f.length = f.head.stored_length ^ last;
        last = f.length;
        for (uint32_t k = 0; k < f.length / DEMO_RECORD_BYTES; k++) {
            unsigned char r[DEMO_RECORD_BYTES];
            EXPECT_EQ(stream_read(s, r, sizeof r), (int)sizeof r);
            f.records.push_back(demo_record_decode(r));
        }
        d.frames.push_back(f);
    }
    stream_close(s);
    return d;
}

// Records a race of fake robots in the slots from tick 0 to end (the current tick when it ends).
void record_ticks(int end) {
    // The recording is left open: callers check or change things first, then call
    // demo_finish_recording themselves.
    race_state.current_tick = 0;
    demo_start_recording();
    // Only the first write passes 1; every later tick passes 0 and the writer decides when a frame
    // is due.
    demo_write_frame(1);
    while (race_state.current_tick < end) {
        race_state.current_tick++;
        demo_write_frame(0);
    }
}

}  // namespace

TEST(race_demo, RecorderWritesTheHeaderAndAFrameEvery16Ticks) {
    demo_env env;
    // Three robots in slots 0, 2 and 5, so the header lists three riders and the records carry
    // ordinals 0 to 2.
    env.robots({0, 2, 5});
    demo_fake_used[1] = 1;   // a history rider: not in an offline recording
    race_state.race_time = 0;
    race_state.laps = 2;
    // Written as the last number on the header's first line.
    race_state.gate_drop_tick = 1800;
    // Slot 2 is the second rider in the header; its null field comes out as the empty last field
    // of the looks line.
    race_slot_looks[2] = {"kx250f(2008)", "33", "body7", nullptr, "bike2", "wheels1"};
    race_rider_names[0] = "Roborider";
    record_ticks(1000);
    EXPECT_TRUE(demo_recording());
    EXPECT_FALSE(test_file_exists(env.home + "demos/default.zrdemo")) << "kept only once finished";
    demo_finish_recording();
    race_slot_looks[2] = {};
    race_rider_names[0] = nullptr;

    std::string path = env.home + "demos/default.zrdemo";
    std::string bytes = test_read_file(path);
    // First line: version, rider count, finish time, laps and gate drop tick; then the track; then
    // four lines for each rider in slot order: model|body|bike|wheels|head, number, name and a
    // fourth line, empty here. Slot 1 is left out.
    const std::string header = "ZR06 3 0 2 1800\ntracks/fake\n"
                               "||||\n\nRoborider\n\n"
                               "kx250f(2008)|body7|bike2|wheels1|\n33\n\n\n"
                               "||||\n\n\n\n";
    ASSERT_EQ(bytes.substr(0, header.size()), header);
    // Finishing leaves no temporary file behind in the home folder.
    EXPECT_EQ(test_temporaries(env.home), std::vector<std::string>{});

    parsed_demo d = parse(path);
    EXPECT_EQ(d.header_length, (int32_t)header.size());
    // At least the tick-0 frame, one 16-tick frame and the final frame.
    ASSERT_GE(d.frames.size(), 3u);
    // Tick 0 alone, then 4 records a rider every 16 ticks, then the finish writes the rest.
    EXPECT_EQ(d.frames[0].head.stored_length, 3u * 44) << "the first length plain";
    // 12 records of 44 bytes (3 riders, 4 each) after 3: stored as 132 ^ 528.
    EXPECT_EQ(d.frames[1].head.stored_length, (3u * 44) ^ (12u * 44));
    // Every frame from the third until the last has the same 528 bytes as the one before, and x ^
    // x is 0.
    EXPECT_EQ(d.frames[2].head.stored_length, 0u) << "an equal length stored as 0";
    int expected_tick = 0;
    for (size_t i = 0; i < d.frames.size(); i++) {
        const parsed_frame &f = d.frames[i];
        EXPECT_EQ(f.head.type, DEMO_FRAME_STATES);
        bool last = i + 1 == d.frames.size();
        EXPECT_EQ(f.head.tick, last ? 1000 : expected_tick);
        // One record a rider at tick 0; four in the middle frames; the final frame at 1000 holds
        // two, 996 and 1000, because the frame at 992 already covers ticks up to 992.
        int per_rider = i == 0 ? 1 : last ? 2 : 4;
        ASSERT_EQ(f.records.size(), 3u * per_rider) << i;
        const int slots[] = {0, 2, 5};
        for (int o = 0; o < 3; o++)
            for (int k = 0; k < per_rider; k++) {
                // Records are grouped by rider ordinal, and each rider's run is in rising tick
                // order.
                const demo_state_record &r = f.records[o * per_rider + k];
                // Records are 4 ticks apart, ending at the frame's tick: in the frame at 16, k = 0
                // gives 16 - 4 * 3 = 4.
                int tick = f.head.tick - 4 * (per_rider - 1 - k);
                unsigned char want[39];
                demo_fake_state(slots[o], tick, want);
                // The ordinal is the rider's place in the header (0, 1, 2), not the slot (0, 2,
                // 5).
                EXPECT_EQ(r.ordinal, o);
                EXPECT_EQ((int)r.tick, tick);
                EXPECT_EQ(memcmp(r.state, want, 39), 0) << "frame " << i << " ordinal " << o;
            }
        expected_tick += 16;
    }
    // 992 is the last multiple of 16 below 1000.
    EXPECT_EQ(d.frames[d.frames.size() - 2].head.tick, 992);
    // demo_last_recording describes the finished file: its frame count and its size in bytes.
    EXPECT_EQ(demo_last_recording.frames, (int)d.frames.size());
    EXPECT_EQ(demo_last_recording.bytes, (long long)bytes.size());
}

TEST(race_demo, ALateRecordIsWrittenOnceAndNothingTwice) {
    demo_env env;
    env.robots({0});
    record_ticks(20);   // frames at 0 and 16; tick 20 pending
    unsigned char late[39];
    demo_fake_state(0, 14, late);
    add_state_to_history(0, late, 14);   // below the newest record already written
    demo_finish_recording();
    parsed_demo d = parse(env.home + "demos/default.zrdemo");
    std::vector<int> ticks;
    for (const parsed_frame &f : d.frames)
        for (const demo_state_record &r : f.records) ticks.push_back((int)r.tick);
    // The late tick-14 record goes out once, in the final frame before 20; 0 to 16, already
    // written, are not repeated.
    EXPECT_EQ(ticks, (std::vector<int>{0, 4, 8, 12, 16, 14, 20}));
}

TEST(race_demo, RecordAndReadBackEveryRecordToItsSlot) {
    demo_env env;
    // Recorded from slots 1, 3 and 4, but read back into slots 0, 1 and 2.
    env.robots({1, 3, 4});
    record_ticks(300);
    demo_finish_recording();
    // Played back into slots 0, 1, 2 in header order.
    for (int &k : rider_status) k = 1;
    // Cleared so that no slot counts as a history rider from the recording left behind.
    memset(demo_fake_used, 0, sizeof demo_fake_used);
    history_clear_all();
    race_state.current_tick = 0;
    // The '@' form of the path, the one demo_last_recording.path reports for the home demos
    // folder.
    demo_chosen_file = "@demos/default.zrdemo";
    ASSERT_EQ(demo_open_playback(), 1);
    EXPECT_STREQ(demo_playback_track, "tracks/fake");
    ASSERT_EQ(demo_rider_count, 3);
    for (int i = 0; i < 3; i++) EXPECT_EQ(demo_place_next_rider(i), i);
    // Only three riders are in the header, so a fourth placement returns -1.
    EXPECT_EQ(demo_place_next_rider(3), -1);
    // Frames are read as their ticks come, so every tick from 0 to 300 is visited.
    for (int c = 0; c <= 300; c++) {
        race_state.current_tick = c;
        demo_read_frames();
    }
    const int recorded[] = {1, 3, 4};
    for (int slot = 0; slot < 3; slot++) {
        std::vector<int> ticks = demo_history_ticks(slot);
        // One record every 4 ticks from 0 to 300 is 300 / 4 + 1 = 76, newest first.
        ASSERT_EQ(ticks.size(), 76u);
        EXPECT_EQ(ticks.front(), 300);
        const rider_history_record &h = rider_history[slot];
        for (int k = 0; k < HISTORY_RECORDS; k++) {
            if (h.ticks[k] < 0) continue;
            unsigned char want[39];
            // Slot i holds what was recorded from slot recorded[i].
            demo_fake_state(recorded[slot], h.ticks[k], want);
            EXPECT_EQ(memcmp(h.states[k], want, 39), 0) << slot << " at " << h.ticks[k];
        }
    }
}

TEST(race_demo, TimeTrialRecordsTheLapAndItsFirstFrameSetsTheOffset) {
    demo_env env;
    env.robots({0});
    race_state.time_trial = 1;
    race_state.current_tick = 38400;
    demo_start_recording();
    for (int t = 38400; t <= 38500; t++) {
        race_state.current_tick = t;
        demo_write_frame(t == 38400);
    }
    demo_finish_recording();
    // A time-trial lap is kept in the track's folder as lastlap.zrdemo.
    EXPECT_TRUE(test_file_exists(env.home + "tracks/fake/lastlap.zrdemo"));

    demo_builder b(1);
    b.states(100, {100});
    b.states(116, {104, 108, 112, 116});
    // Playback starts at 50000 while the first frame is at 100, so every record is moved by 49900:
    // 100 becomes 50000 and 116 becomes 50016.
    race_state.current_tick = 50000;
    history_clear_all();
    ASSERT_TRUE(demo_play_bytes(env, b.bytes()));
    demo_read_frames();
    EXPECT_EQ(demo_history_ticks(0), (std::vector<int>{50016, 50012, 50008, 50004, 50000}));
    // Applying the offset moves the records, not the race's current tick.
    EXPECT_EQ(race_state.current_tick, 50000);
}

// The files of the demos folder, name and bytes.
static std::map<std::string, std::string> demo_files(const std::string &folder) {
    std::map<std::string, std::string> files;
    // A folder that can't be opened gives an empty map.
    if (DIR *d = opendir(folder.c_str())) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.') files[e->d_name] = test_read_file(folder + e->d_name);
        closedir(d);
    }
    return files;
}

static void empty_folder(const std::string &folder) {
    // Only used to reset the demos folder between cases.
    for (auto &f : demo_files(folder)) unlink((folder + f.first).c_str());
}

// The backups turn over only once the new demo is kept: while it records every old demo stays
// in place, and a finished recording turns them over (up to the first free place, else the
// oldest dropped) and becomes the default.
TEST(race_demo, BackupsRotateAndTheDefaultIsReplacedOnlyWhenFinished) {
    demo_env env;
    env.robots({0});
    std::string demos = env.home + "demos/";
    using files = std::map<std::string, std::string>;
    struct {
        int backups;
        files before, after;   // "default.zrdemo" after: the new demo
    } cases[] = {
        {3,
         {{"default.zrdemo", "D"}, {"default00.zrdemo", "0"}, {"default01.zrdemo", "1"}, {"default02.zrdemo", "2"}},
         {{"default00.zrdemo", "D"}, {"default01.zrdemo", "0"}, {"default02.zrdemo", "1"}}},
        // A free place takes the backups before it, and nothing is dropped.
        {3, {{"default.zrdemo", "D"}, {"default00.zrdemo", "0"}, {"default02.zrdemo", "2"}},
         {{"default00.zrdemo", "D"}, {"default01.zrdemo", "0"}, {"default02.zrdemo", "2"}}},
        // No default demo: nothing to keep, nothing moves.
        {2, {{"default00.zrdemo", "0"}}, {{"default00.zrdemo", "0"}}},
        {0, {{"default.zrdemo", "D"}, {"default00.zrdemo", "0"}}, {{"default00.zrdemo", "0"}}},
    };
    // Tracing the cases: with three backups and all taken, D moves to 00, 0 to 01, 1 to 02 and 2
    // is dropped; with 01 free, D and 0 move up and 2 stays; without a default nothing moves; with
    // no backups D is dropped and default00 is untouched.
    for (auto &c : cases) {
        empty_folder(demos);
        for (auto &f : c.before) test_write_file(demos + f.first, f.second);
        settings.demo_backups = c.backups;
        record_ticks(20);
        // Checked before demo_finish_recording: while recording, every old file keeps its bytes.
        for (auto &f : c.before) EXPECT_EQ(test_read_file(demos + f.first), f.second) << c.backups << f.first;
        demo_finish_recording();
        files left = demo_files(demos);
        // The new default is a real demo, starting with its version tag.
        EXPECT_EQ(left["default.zrdemo"].substr(0, 4), "ZR06") << c.backups;
        left.erase("default.zrdemo");
        EXPECT_EQ(left, c.after) << c.backups;
        EXPECT_STREQ(demo_last_recording.path, "@demos/default.zrdemo");
    }
    settings.demo_backups = 0;
}

namespace {

using demo_folder = std::map<std::string, std::string>;

// A default demo and three backups, every place taken.
const demo_folder full_backups = {{"default.zrdemo", "D"}, {"default00.zrdemo", "0"}, {"default01.zrdemo", "1"},
                                  {"default02.zrdemo", "2"}};

// The folder after recordings put in place over full_backups, newest first.
demo_folder turned_over(const std::vector<std::string> &recordings) {
    // The recordings, newest first, go in front of the old D, 0, 1, 2 and only the first four keep
    // a name: {"R"} gives R, D, 0, 1 with 2 dropped; {"S", "R"} gives S, R, D, 0.
    std::vector<std::string> order = recordings;
    for (const char *old : {"D", "0", "1", "2"}) order.push_back(old);
    return {{"default.zrdemo", order[0]}, {"default00.zrdemo", order[1]}, {"default01.zrdemo", order[2]},
            {"default02.zrdemo", order[3]}};
}

void fill_folder(const std::string &demos, const demo_folder &files) {
    empty_folder(demos);
    // An ASSERT here only leaves this helper; the caller carries on.
    for (auto &f : files) ASSERT_TRUE(test_write_file(demos + f.first, f.second));
}

// Globals because the step hook's lambda captures nothing; the forked child gets its own copies.
int kill_at_step, steps_taken;

// A recording of the given ticks, its histories cleared first, so that it is the same each time.
void record_afresh(int ticks) {
    history_clear_all();
    record_ticks(ticks);
    demo_finish_recording();
}

// A recording in a child process killed at its finish's step kill_at (counted by the writer's
// test hook; 0: never): true when it was killed.
bool record_killed_at(int kill_at) {
    kill_at_step = kill_at;
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        history_clear_all();
        record_ticks(20);
        // Reset after recording so that only the steps of the finish are counted.
        steps_taken = 0;
        path_step_hook = [](int, const char *) {
            // kill_at 0 never matches, since the count is at least 1 here.
            if (++steps_taken == kill_at_step) _exit(0);
        };
        demo_finish_recording();
        _exit(3);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// A recording killed at each step of its finish (with three backups): until it is whole under
// its held name the old demos stay as they were; from then on the next start puts it in place
// with the backups turned over once, and the next recording never writes over it.
TEST(race_demo, ARecordingKilledWhileTheBackupsTurnOverIsKept) {
    demo_env env;
    env.robots({0});
    std::string demos = env.home + "demos/";
    settings.demo_backups = 3;
    fill_folder(demos, full_backups);
    // Not killed: this run shows what the turned-over folder looks like after a whole finish.
    ASSERT_FALSE(record_killed_at(0));
    // The same each run, since each child clears its histories and records the same 20 ticks.
    const std::string recording = test_read_file(demos + "default.zrdemo");
    ASSERT_EQ(demo_files(demos), turned_over({recording}));
    fill_folder(demos, full_backups);
    record_afresh(40);
    const std::string second = test_read_file(demos + "default.zrdemo");
    // A 40-tick recording, so it can be told apart from the 20-tick one.
    ASSERT_NE(second, recording);
    bool kept_before = false;
    int step = 1;
    // Steps go up until the child's finish runs through without reaching the kill step.
    for (;; step++) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        bool killed = false, kept = false;
        // Each step is tried twice: once followed by a start that keeps the held recording, once
        // by a new recording.
        for (bool next_recording : {false, true}) {
            fill_folder(demos, full_backups);
            killed = record_killed_at(step);
            // The next start, or the next recording.
            vfs_shutdown();
            vfs_build_index();
            if (!next_recording) {
                demo_keep_held_recording();
                demo_folder now = demo_files(demos);
                // After the start the folder is either fully turned over with the recording on top
                // or exactly as it was.
                kept = now == turned_over({recording});
                EXPECT_TRUE(kept || now == full_backups) << testing::PrintToString(now);
                // Once some kill step keeps the recording, no later kill step may lose it.
                EXPECT_TRUE(kept || !kept_before) << "a later kill lost a recording an earlier one kept";
                kept_before = kept;
            } else {
                record_afresh(40);
                // A kept recording is pushed down by the new one; otherwise the new one goes over
                // the untouched backups.
                EXPECT_EQ(demo_files(demos), kept ? turned_over({second, recording}) : turned_over({second}));
            }
        }
        if (!killed) break;
    }
    // The last pass ran through unkilled, so at least that one kept the recording.
    EXPECT_TRUE(kept_before);
    EXPECT_GT(step, 8);   // the recording's rename, the turn-over's four and their flushes
    settings.demo_backups = 0;
}

// A rename of the turn-over that fails says so and keeps the recording under its held name; the
// next start finishes the turn-over.
TEST(race_demo, AFailedTurnOverKeepsTheRecordingForTheNextStart) {
    demo_env env;
    env.robots({0});
    std::string demos = env.home + "demos/";
    settings.demo_backups = 3;
    fill_folder(demos, full_backups);
    record_ticks(20);
    // Only the rename onto default00.zrdemo fails.
    path_fail_rules = {{"default00.zrdemo", PATH_STEP_RENAME}};
    demo_finish_recording();
    path_fail_rules.clear();
    EXPECT_TRUE(demo_console_has("Warning: couldn't rename the demo '@demos/default.zrdemo' to "
                                 "'@demos/default00.zrdemo' (rename failed: input/output error)"));
    EXPECT_TRUE(demo_console_has("Warning: the demo is kept as '@demos/default.zrdemo.new'"));
    EXPECT_STREQ(demo_last_recording.path, "@demos/default.zrdemo.new");
    const std::string recording = test_read_file(demos + "default.zrdemo.new");
    // The turn-over stops before the old default is moved, so it keeps its bytes.
    EXPECT_EQ(test_read_file(demos + "default.zrdemo"), "D");
    console_clear();
    // The next start finishes the turn-over and reports where the recording went.
    EXPECT_EQ(demo_keep_held_recording(), 1);
    EXPECT_TRUE(demo_console_has("The last demo recording, left as '@demos/default.zrdemo.new', is now "
                                 "'@demos/default.zrdemo'"));
    EXPECT_EQ(demo_files(demos), turned_over({recording}));
    settings.demo_backups = 0;
}

// A recording that fails (a full disk at the first write or part-way) turns nothing over: every
// backup and the default stay byte for byte, and no half demo is left under any name.
TEST(race_demo, AFailedRecordingKeepsEveryBackup) {
    demo_env env;
    env.robots({0, 1, 2, 3});
    std::string demos = env.home + "demos/";
    const std::map<std::string, std::string> before = {{"default.zrdemo", "ZR06 0 0 0 0\ntracks/fake\n"},
                                                       {"default00.zrdemo", "zero"},
                                                       {"default01.zrdemo", "one"}};
    // A file size limit of 0 fails the first write; 20000 fails part-way through 2000 ticks.
    for (long limit : {0L, 20000L}) {
        empty_folder(demos);
        for (auto &f : before) ASSERT_TRUE(test_write_file(demos + f.first, f.second));
        settings.demo_backups = 2;
        EXPECT_TRUE(test_in_child_with_file_limit(limit, [] {
            record_ticks(2000);
            // The recorder stops by itself once a write fails.
            bool stopped = !demo_recording();
            demo_finish_recording();
            return stopped && demo_console_has("Warning: demo not saved: write failed");
        })) << limit;
        // Backups and default are the same bytes, and no other file is left.
        EXPECT_EQ(demo_files(demos), before) << limit;
    }
    settings.demo_backups = 0;
}

TEST(race_demo, NameDemoRenamesTheFinishedRecording) {
    demo_env env;
    env.robots({0});
    // With no recording open the command only replies.
    console_cmd_namedemo("race1");
    EXPECT_STREQ(console_log.lines[0], "Not currently recording a demo");
    struct {
        const char *argument, *reply, *kept;
    } cases[] = {
        {"  race1 extra", "Demo name updated", "race1.zrdemo"},
        {"race2.zrdemo", "Demo name updated", "race2.zrdemo"},
        {"../escape", "Warning: bad demo name", "default.zrdemo"},
    };
    for (auto &c : cases) {
        record_ticks(20);
        console_clear();
        console_cmd_namedemo(c.argument);
        EXPECT_STREQ(console_log.lines[0], c.reply);
        demo_finish_recording();
        EXPECT_TRUE(test_file_exists(env.home + "demos/" + c.kept)) << c.argument;
        EXPECT_STREQ(demo_last_recording.path, ("@demos/" + std::string(c.kept)).c_str());
    }
    record_ticks(20);
    console_clear();
    // 1020 characters is refused outright.
    console_cmd_namedemo(std::string(1020, 'n').c_str());
    EXPECT_STREQ(console_log.lines[0], "Name too long");
}

TEST(race_demo, AFailedWriteKeepsTheOldDemoWhole) {
    demo_env env;
    env.robots({0, 1, 2, 3});
    std::string path = env.home + "demos/default.zrdemo";
    std::string old = "ZR06 0 0 0 0\ntracks/fake\n";
    ASSERT_TRUE(test_write_file(path, old));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ignoring SIGXFSZ makes a write past the size limit fail with an error instead of ending
        // the process.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit = {20000, 20000};
        setrlimit(RLIMIT_FSIZE, &limit);
        record_ticks(2000);
        bool stopped = !demo_recording();
        demo_finish_recording();
        // The child's exit status carries the result back: 0 only if the recorder stopped and
        // warned.
        _exit(stopped && demo_console_has("Warning: demo not saved: write failed") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The old default is untouched and no temporary file is left.
    EXPECT_EQ(test_read_file(path), old);
    EXPECT_EQ(test_temporaries(env.home), std::vector<std::string>{});
}

// Each case gives the header text, whether it must be accepted, and for accepted ones the laps and
// gate drop tick it must set.
TEST(race_demo, HeaderTable) {
    demo_env env;
    const std::string rider6 = "yz250f|b|k|w|h\n21\nAnna\n\n";
    struct {
        const char *label;
        std::string text;
        int ok;
        // Version 4 carries neither and the "no gate drop" case lacks the last one; those come
        // back as 0 laps and a gate drop of 1792.
        int laps, gate_drop;
    } cases[] = {
        {"version 6", "ZR06 1 0 3 1800\ntracks/fake\n" + rider6, 1, 3, 1800},
        {"version 5", "ZR05 1 0 2 1700\ntracks/fake\nyz250f||||\n21\n", 1, 2, 1700},
        {"version 4", "ZR04 1 0\ntracks/fake\nyz250f||||\n21\n", 1, 0, 1792},
        {"no gate drop", "ZR06 1 0 4\ntracks/fake\n" + rider6, 1, 4, 1792},
        {"extra line", "ZR06 1 0 3 1800\ntracks/fake\nyz250f||||\n21\nAnna\nmore\n\n", 1, 3, 1800},
        {"version 7", "ZR07 1 0 3 1800\ntracks/fake\n" + rider6, 0, 0, 0},
        {"two numbers", "ZR06 1\ntracks/fake\n" + rider6, 0, 0, 0},
        {"count -1", "ZR06 -1 0 3 1800\ntracks/fake\n", 0, 0, 0},
        {"count 161", "ZR06 161 0 3 1800\ntracks/fake\n", 0, 0, 0},
        {"finish time", "ZR06 1 16777217 3 1800\ntracks/fake\n" + rider6, 0, 0, 0},
        {"laps", "ZR06 1 0 1001 1800\ntracks/fake\n" + rider6, 0, 0, 0},
        {"gate drop", "ZR06 1 0 3 -1\ntracks/fake\n" + rider6, 0, 0, 0},
        {"huge number", "ZR06 1 0 3 99999999999999999999\ntracks/fake\n" + rider6, 0, 0, 0},
        {"no line end", "ZR06 1 0 3 1800\ntracks/fake\nyz250f||||\n21\nAnna\n", 0, 0, 0},
        {"long line", "ZR06 1 0 3 1800\ntracks/fake\n" + std::string(5000, 'x') + "\n21\nAnna\n\n", 0, 0, 0},
        {"missing block", "ZR06 2 0 3 1800\ntracks/fake\n" + rider6, 0, 0, 0},
        {"not installed", "ZR06 1 0 3 1800\ntracks/elsewhere\n" + rider6, 0, 0, 0},
        {"climbing", "ZR06 1 0 3 1800\n../fake\n" + rider6, 0, 0, 0},
    };
    for (auto &c : cases) {
        console_clear();
        // An impossible value, so an accepted header has to set laps itself.
        race_state.laps = -5;
        int ok = demo_play_bytes(env, c.text);
        EXPECT_EQ(ok, c.ok) << c.label;
        if (ok) {
            EXPECT_EQ(race_state.laps, c.laps) << c.label;
            EXPECT_EQ(race_state.gate_drop_tick, c.gate_drop) << c.label;
            EXPECT_STREQ(demo_rider[0].model, "yz250f") << c.label;
            EXPECT_STREQ(demo_rider[0].number, "21") << c.label;
        } else {
            // A refused header leaves no riders and warns, either about the header or about the
            // track.
            EXPECT_EQ(demo_rider_count, 0) << c.label;
            EXPECT_TRUE(demo_console_has("Warning: bad demo header in") ||
                        demo_console_has("Warning: demo track"))
                << c.label;
        }
        demo_close_playback();
    }
    // Names that climb out of the data folders become none; the number keeps 3 characters.
    ASSERT_TRUE(demo_play_bytes(env, "ZR06 1 0 3 1800\ntracks/fake\nyz250f|../../etc/x|/abs|ok|h\x01\n12345\nAnna\n\n"));
    EXPECT_EQ(demo_rider[0].body, nullptr);
    EXPECT_EQ(demo_rider[0].bike, nullptr);
    EXPECT_STREQ(demo_rider[0].wheels, "ok");
    EXPECT_EQ(demo_rider[0].head, nullptr);
    EXPECT_STREQ(demo_rider[0].number, "123");
    EXPECT_STREQ(demo_rider[0].name, "Anna");
}

static std::vector<std::pair<int, int>> erosion_seen;   // (length, first byte)
static void erosion_spy(const unsigned char *bytes, int length) {
    erosion_seen.push_back({length, bytes[0]});
}

TEST(race_demo, FrameTable) {
    demo_env env;
    demo_queue_erosion = erosion_spy;
    // A record for the given ordinal and tick, with the fake state for that rider and tick.
    auto record_at = [](int ordinal, uint32_t tick) {
        demo_state_record r;
        r.ordinal = ordinal;
        r.tick = tick;
        demo_fake_state(ordinal, (int)tick, r.state);
        return r;
    };
    struct frame_case {
        const char *label;
        std::function<void(demo_builder &)> build;
        std::vector<int> ticks;   // rider 0's history after reading up to tick 200
        const char *console;      // a text the console shows
        int erode = 7;            // the race's erosion level after
    };
    // Tracing the cases: a 45-byte frame and a record for ordinal 200 or for a far tick are
    // skipped silently; a tick of -5, INT_MAX or one going back warns and stops reading, so
    // nothing later shows; type 9 is skipped; text is shown with control bytes in caret form;
    // "erode 99999999" is ignored while 512 applies; the 2000-byte erosion data is skipped.
    std::vector<frame_case> cases = {
        {"good", [](demo_builder &b) { b.states(0, {0}); b.states(16, {4, 8, 12, 16}); }, {16, 12, 8, 4, 0}, nullptr},
        {"length not a multiple of 44",
         [](demo_builder &b) { b.frame(0, 1, std::string(45, 'x')); b.states(16, {16}); }, {16}, nullptr},
        {"ordinal 200",
         [&](demo_builder &b) { b.frame(0, 1, demo_states_payload({record_at(200, 0), record_at(0, 0)})); },
         {0}, nullptr},
        {"far record tick",
         [&](demo_builder &b) { b.frame(100, 1, demo_states_payload({record_at(0, 3000), record_at(0, 90)})); },
         {90}, nullptr},
        {"tick -5", [](demo_builder &b) { b.states(0, {0}); b.states(-5, {1}); b.states(16, {16}); }, {0},
         "Warning: bad demo frame"},
        {"tick 2^31-1", [](demo_builder &b) { b.states(0, {0}); b.states(INT_MAX, {1}); }, {0},
         "Warning: bad demo frame"},
        {"tick going back", [](demo_builder &b) { b.states(32, {32}); b.states(16, {16}); b.states(48, {48}); },
         {32}, "Warning: bad demo frame"},
        {"type 9 skipped", [](demo_builder &b) { b.frame(0, 9, "abc"); b.states(0, {0}); }, {0}, nullptr},
        {"long text", [](demo_builder &b) { b.frame(0, 2, std::string(5000, 'T')); b.states(0, {0}); }, {0},
         "TTTTTTTTTTTTTTTT"},
        {"a server's text with control bytes is shown, not sent on",
         [](demo_builder &b) { b.frame(0, 2, "\x1b[2Jchat\x07\x7f"); b.states(0, {0}); }, {0},
         "^[[2Jchat^G^?"},
        {"erode commands",
         [](demo_builder &b) { b.frame(0, 3, "erode 99999999"); b.frame(0, 3, "erode 512"); b.states(0, {0}); },
         {0}, nullptr, 512},
        {"erosion data",
         [](demo_builder &b) { b.frame(0, 5, std::string(2000, '\x02')); b.frame(0, 5, std::string(30, '\x01')); b.states(0, {0}); },
         {0}, nullptr},
    };
    for (auto &c : cases) {
        console_clear();
        history_clear_all();
        erosion_seen.clear();
        // Set to 7 so that a case that changes the erosion level shows up.
        race_state.erode_amount = 7;
        demo_builder b(1);
        c.build(b);
        ASSERT_TRUE(demo_play_bytes(env, b.bytes())) << c.label;
        // Read tick by tick up to 200, as playback would.
        for (int t = 0; t <= 200; t++) {
            race_state.current_tick = t;
            demo_read_frames();
        }
        EXPECT_EQ(demo_history_ticks(0), c.ticks) << c.label;
        if (c.console) { EXPECT_TRUE(demo_console_has(c.console)) << c.label; }
        // A case without a warning text must produce no warning at all.
        if (!c.console || !strstr(c.console, "Warning")) { EXPECT_FALSE(demo_console_has("Warning")) << c.label; }
        EXPECT_EQ(race_state.erode_amount, c.erode) << c.label;
        demo_close_playback();
    }
    // The last case: the 2000-byte message is skipped, the short one queued once.
    EXPECT_EQ(erosion_seen, (std::vector<std::pair<int, int>>{{30, 1}}));
    // Puts back the queue the spy replaced.
    demo_queue_erosion = erode_queue_message;
}

TEST(race_demo, AHugeLengthEndsTheDemoWithoutAllocating) {
    demo_env env;
    demo_builder b(1);
    b.states(0, {0});
    unsigned char head[DEMO_FRAME_HEAD_BYTES];
    // b.last is the plain length of the builder's last frame, so this stored value decodes to
    // 0xFFFFFFF0 bytes while only 100 bytes follow.
    demo_frame_head_encode({0xFFFFFFF0u ^ b.last, 16, DEMO_FRAME_TEXT}, head);
    std::string bytes = b.bytes() + std::string((const char *)head, sizeof head) + std::string(100, 'x');
    // When allocations can't be watched, only the reading is checked.
    bool watched = test_watch_allocations();
    ASSERT_TRUE(demo_play_bytes(env, bytes));
    for (int t = 0; t < 100; t++) {
        race_state.current_tick = t;
        demo_read_frames();
    }
    EXPECT_TRUE(demo_console_has("Warning: bad demo frame"));
    // Reading stops at the bad frame, leaving the tick-0 record.
    EXPECT_EQ(demo_history_ticks(0), std::vector<int>{0});
    // The reader never allocated anywhere near the stated length: nothing reached 1 MiB.
    if (watched) { EXPECT_LT(test_largest_allocation(), (size_t)1 << 20); }
}

TEST(race_demo, AFileCutInsideAFrameReadsOnOnceItGrows) {
    demo_env env;
    demo_builder b(2);
    b.states(0, {0});
    b.states(16, {4, 8, 12, 16});
    b.states(32, {20, 24, 28, 32});
    std::string whole = b.bytes();
    // Cutting 100 bytes off the end leaves the frame at 32 unfinished.
    std::string cut = whole.substr(0, whole.size() - 100);
    ASSERT_TRUE(demo_play_bytes(env, cut));
    for (int t = 0; t <= 20; t++) {
        race_state.current_tick = t;
        demo_read_frames();
    }
    // Only the frames that are whole are read, so slot 1 ends at 16.
    EXPECT_EQ(demo_history_ticks(1).front(), 16);
    // Rewriting the played file whole lets the reader finish the frame it stopped in.
    test_write_file(env.home + "demos/t.zrdemo", whole);
    race_state.current_tick = 21;
    demo_read_frames();
    // Both riders reach 32 and no warning was given.
    EXPECT_EQ(demo_history_ticks(0).front(), 32);
    EXPECT_EQ(demo_history_ticks(1).front(), 32);
    EXPECT_FALSE(demo_console_has("Warning"));
}

TEST(race_demo, OldVersionsGiveOneRecordPerRiderAndTick) {
    demo_env env;
    for (int version : {4, 5}) {
        history_clear_all();
        // The size of one state block in that version; only that many bytes of each fake state are
        // written.
        int size = bike_state_record_size(version);
        // Old versions have no frames: after the header, one block per rider per tick follows, in
        // rider order.
        std::string text = "ZR0" + std::to_string(version) + " 2 0 1\ntracks/fake\nyz250f||||\n1\nyz250f||||\n2\n";
        for (int t = 0; t < 40; t++)
            for (int r = 0; r < 2; r++) {
                unsigned char s[39];
                demo_fake_state(r, t, s);
                text.append((const char *)s, (size_t)size);
            }
        // The first block is taken as tick 10, so source tick t lands on tick 10 + t.
        race_state.current_tick = 10;
        ASSERT_TRUE(demo_play_bytes(env, text)) << version;
        EXPECT_EQ(demo_playback_version(), version);
        demo_read_frames();
        // The first block belongs to the tick playback starts at; 8 ticks are read ahead.
        EXPECT_EQ(demo_history_ticks(1), (std::vector<int>{18, 17, 16, 15, 14, 13, 12, 11, 10}));
        const rider_history_record &h = rider_history[1];
        // Zeroed, since only the version's block size is compared.
        unsigned char want[39] = {};
        demo_fake_state(1, 8, want);
        // The newest record, tick 18, holds the block written for source tick 8.
        EXPECT_EQ(memcmp(h.states[h.head], want, (size_t)size), 0) << "the ninth block";
        demo_close_playback();
    }
    // Version 6 has no fixed block size: it is read in frames.
    EXPECT_EQ(bike_state_record_size(6), 0);
}
