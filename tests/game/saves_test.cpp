// Every file a player cannot make again, saved under every fault a save meets: a temporary that
// cannot be made, writes, the flush to the disk or the rename failing, a full disk, and links
// planted at the temporary's name or at the name temporaries once had. Each save leaves the old
// file byte for byte (or, past the links, the new one with the links and their targets as they
// were), no temporary, and a message naming the failed step and its cause.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/settings.h"
#include "core/vfs.h"
#include "editor/editor_pov.h"
#include "game/config.h"
#include "game/setup.h"
#include "gfx/image.h"
#include "present/keycam.h"
#include "race/demo.h"
#include "race/race.h"
#include "race/robots.h"
#include "race/series.h"
#include "race/standings.h"
#include "race/track.h"
#include "tests/race/timing_fixture.h"
#include "tests/support/home_folders.h"
#include "tests/support/test_support.h"
#include "tests/support/write_faults.h"
#include "ui/console_page.h"
#include "ui/menu.h"

namespace {

// Matches by substring, so a cause such as an errno text counts when it appears anywhere inside a
// longer console line.
bool console_holds(const std::string &text) {
    for (const auto &line : console_log.lines)
        if (strstr(line, text.c_str())) return true;
    return false;
}

// Joins the non-empty console lines one per line, and is streamed after a failed check so the run
// shows what the save actually printed.
std::string console_dump() {
    std::string out;
    for (const auto &line : console_log.lines)
        if (line[0]) out += std::string(line) + "\n";
    return out;
}

// lstat does not follow the link, so this tests the name itself; a missing path gives false.
bool is_link(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// One save routine and the home-relative file it is expected to produce; says is false where only
// path_last_failure is checked for the cause, as for the screenshot.
struct writer {
    const char *label;
    const char *file;                  // in the home folder
    std::function<void()> save;
    bool says;                         // the console names the cause (else path_last_failure only)
};

// Kept at namespace scope so the capture-less standings lambda can reach them.
series_event standings_event;
series_record standings_record;

}  // namespace

TEST(game_saves, EveryWriterAgainstEveryFault) {
    test_home_folders folders;
    const temp_dir &t = folders.t;
    const std::string &home = folders.home;
    vfs_shutdown();
    track_name = "tracks/t";
    settings.demo_backups = 0;
    game_settings.autopilot_learning = 1;
    fixture_gates({{0, 0, 1, 0, 5}, {10, 0, 1, 0, 5}, {20, 0, 1, 0, 5}}, 3, {0, 1, 2, 0, 1, 2});
    camera_keys = {{1, 2, 3, 0, 0, 0, 1, 90, 7}};
    menu_hooks.write_setup_file = setup_write_file;
    // Static so the pointer stored in standings_record stays valid for every later call of the
    // lambda.
    static char standings_file[] = "@series/cup.series_standings";
    standings_event = {};
    standings_record = {};
    standings_record.standings_file = standings_file;
    standings_record.events = &standings_event;
    standings_record.event_count = standings_record.completed = 1;
    // A 2 by 2 RGB image of 12 zero bytes.
    static const unsigned char pixels[2 * 2 * 3] = {};
    const writer writers[] = {
        {"config", "config", [] { config_write(); }, true},
        {"setup", "setups/fast", [] { console_cmd_writesetup("fast"); }, true},
        {"key frames", "keycam/orbit", [] { console_cmd_writekeys("orbit"); }, true},
        {"standings", "series/cup.series_standings", [] { series_write_standings(&standings_record); }, true},
        {"results", "results.txt", [] { race_write_results(); }, true},
        {"demo", "demos/default.zrdemo", [] {
             // With time_trial 0 the recording is expected at demos/default.zrdemo.
             race_state.time_trial = 0;
             demo_start_recording();
             demo_finish_recording();
         }, true},
        {"lap demo", "tracks/t/lastlap.zrdemo", [] {
             // With time_trial 1 the recording is expected at tracks/t/lastlap.zrdemo; it is set
             // back to 0 afterwards so the next run of the plain demo writer is not affected.
             race_state.time_trial = 1;
             demo_start_recording();
             demo_finish_recording();
             race_state.time_trial = 0;
         }, true},
        {"learned lines", "tracks/t/lines_amateur", [] { autopilot_write_lines(1); }, true},
        {"scene export", "tracks/t/track.pov", [] { editor_export_pov(); }, true},
        {"screenshot", "screenshot000.png", [] { image_write_png_rgb("@screenshot000.png", pixels, 2, 2); }, false},
    };
    // Adds the two link cases to the shared fault record so one loop covers both kinds.
    struct fault : test_write_fault {
        bool link_at_temporary, link_at_old_name;
    };
    std::vector<fault> faults;
    // The shared faults plant no links.
    for (const test_write_fault &f : test_write_faults()) faults.push_back({f, false, false});
    // The links: the save succeeds ("" for the cause).
    faults.push_back({{"link at the temporary's name", PATH_STEP_NONE, 0, "", false}, true, false});
    faults.push_back({{"link at \"<name>.tmp\"", PATH_STEP_NONE, 0, "", false}, false, true});
    // The links point at outside, which sits outside home; it must still read "outside" after any
    // save.
    const std::string outside = t.file("outside"), old = "old bytes\n";
    for (const writer &w : writers) {
        for (const fault &f : faults) {
            SCOPED_TRACE(std::string(w.label) + ": " + f.label);
            std::string target = home + w.file;
            // Rewritten before every pair so each save starts from the same old bytes.
            ASSERT_TRUE(test_write_file(target, old));
            ASSERT_TRUE(test_write_file(outside, "outside"));
            std::vector<std::string> links;
            if (f.link_at_temporary) {
                char next[VFS_NAME_MAX + 1];
                // Asks for the exact name the next save would pick for its temporary, so the link
                // is planted where that save will write.
                ASSERT_TRUE(path_next_temporary_name(target.c_str(), next, sizeof next));
                links.push_back(next);
            }
            if (f.link_at_old_name) links.push_back(target + ".tmp");
            // symlink fails if the name already exists, which would leave the case without its
            // link, so it asserts.
            for (const std::string &l : links) ASSERT_EQ(symlink(outside.c_str(), l.c_str()), 0) << l;
            console_clear();
            path_note_error(0);
            // The save runs under a file size limit of 1, so its checks are folded into the
            // lambda's returned bool rather than made with EXPECT.
            if (f.full_disk) {
                EXPECT_TRUE(test_in_child_with_file_limit(1, [&] {
                    w.save();
                    return strcmp(path_last_failure(), f.cause) == 0 && (!w.says || console_holds(f.cause));
                })) << console_dump();
            } else {
                // The injected step and errno are reset straight after the save so the reads and
                // checks below run without faults.
                path_fail_step = f.step;
                path_fail_errno = f.err;
                w.save();
                path_fail_step = PATH_STEP_NONE;
                if (f.cause[0]) {
                    EXPECT_STREQ(path_last_failure(), f.cause);
                    if (w.says) { EXPECT_TRUE(console_holds(f.cause)) << console_dump(); }
                }
            }
            // A failed save must leave the old bytes. A successful one must replace them with a
            // real file, leave every link as a link, and leave its target unwritten.
            if (f.cause[0]) {
                EXPECT_EQ(test_read_file(target), old);
            } else {
                EXPECT_NE(test_read_file(target), old);
                EXPECT_FALSE(is_link(target));
                for (const std::string &l : links) EXPECT_TRUE(is_link(l)) << l;
                EXPECT_EQ(test_read_file(outside), "outside");
            }
            // Links are removed so the next pair starts without them, and no temporary may remain
            // in home.
            for (const std::string &l : links) unlink(l.c_str());
            EXPECT_EQ(test_temporaries(home), std::vector<std::string>{});
        }
    }
    // Restores the shared state set at the top so later tests start from it.
    fixture_free_gates();
    camera_keys.clear();
    menu_hooks.write_setup_file = nullptr;
    game_settings.autopilot_learning = 0;
    track_name = nullptr;
}
