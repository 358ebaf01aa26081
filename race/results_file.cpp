// The results file "@results.txt", and files written whole through a temporary name.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bike/rider.h"
#include "core/console.h"
#include "core/partial_read.h"
#include "core/stream.h"
#include "core/tick.h"
#include "core/vfs.h"
#include "race/race.h"
#include "race/standings.h"
#include "race/timing.h"
#include "race/track.h"

int race_files_unwritten = 0;
char race_files_unwritten_said[1024];

// Each file that could not be written, once, with what its first failure said.
static std::vector<std::string> unwritten_files;

// The summary again from the files: as many as fit, then how many more there are.
static void say_unwritten() {
    // Space for names leaves room for the longest tail, ", and 99999 more"; its sizeof counts the
    // terminator, so 1024 - 17 = 1007 characters go to names.
    const size_t room = sizeof race_files_unwritten_said - sizeof ", and 99999 more";
    std::string text;
    size_t shown = 0;
    for (; shown < unwritten_files.size(); shown++) {
        size_t more = (text.empty() ? 0 : 2) + unwritten_files[shown].size();
        // Stops at the first name that does not fit, even if a later one would, so the list keeps
        // failure order and everything after is counted as more.
        if (text.size() + more > room) break;
        text += (text.empty() ? "" : ", ") + unwritten_files[shown];
    }
    // When not even the first name fits, the text is only "N more", with no leading ", and ".
    if (shown < unwritten_files.size())
        text += (text.empty() ? "" : ", and ") + std::to_string(unwritten_files.size() - shown) + " more";
    snprintf(race_files_unwritten_said, sizeof race_files_unwritten_said, "%s", text.c_str());
}

static void note_unwritten(const char *name, const char *why) {
    std::string quoted = "'" + std::string(name).substr(0, 200) + "'";
    // Names are cut to 200 characters; an entry matches when it starts with the same quoted name
    // followed by its end or by the space before " (cause)", so "'a'" does not match "'a'b' (x)".
    for (const std::string &f : unwritten_files)
        if (f.compare(0, quoted.size(), quoted) == 0 && (f.size() == quoted.size() || f[quoted.size()] == ' ')) return;
    // A repeated failure returns above, so each file keeps the cause of its first failure and is
    // counted once.
    unwritten_files.push_back(quoted + (why[0] ? " (" + std::string(why) + ")" : ""));
    race_files_unwritten = (int)unwritten_files.size();
    say_unwritten();
}

void race_files_unwritten_clear() {
    unwritten_files.clear();
    race_files_unwritten = 0;
    race_files_unwritten_said[0] = 0;
}

int race_write_file(const char *name, int (*write)(file_stream *s, void *context), void *context) {
    path_note_error(0);
    // A file that did not read whole is kept aside first: what was not read stays in it.
    int kept = partial_read_set_aside(name);
    // A zero from partial_read_set_aside means the damaged file could not be kept, so nothing is
    // written and the failure is reported below; 2 means that file stays in use.
    if (kept && path_replace_file(name, write, context)) return 1;
    const char *why = path_last_failure();
    const char *in_use = kept == 2 ? "; the file that did not read whole stays in use" : "";
    note_unwritten(name, why);
    if (why[0])
        console_printf("Warning: couldn't write '%.900s' (%s)%s\n", name, why, in_use);
    else
        console_printf("Warning: couldn't write '%.900s'%s\n", name, in_use);
    return 0;
}

// Ticks as " m:ss.mmm" after "%3d:%02d.%03d" (negative times print as 0).
static int put_time(file_stream *s, long long ticks) {
    // Multiplying by 125 / 16 gives milliseconds, truncated: 7500 ticks become 58593 ms, printed "
    // 0:58.593".
    long long ms = ticks > 0 ? ticks * 125 / 16 : 0;
    return stream_printf(s, "%3d:%02d.%03d", (int)(ms / 60000), (int)(ms / 1000 % 60), (int)(ms % 1000)) > 0;
}

static int results_rows(file_stream *s, void *) {
    int good = 1;
    // Every time in the file is measured from the gate drop.
    int drop = race_state.gate_drop_tick;
    good &= stream_printf(s, "Time=%.2f|Laps=%d|Track=%s|Date=%ld\r\n", race_state.race_time * TICK_SECONDS,
                          race_state.laps, track_name ? track_name : "", (long)time(nullptr)) > 0;
    good &= stream_printf(s, "%4s | %12s | %4s | %10s | %4s | %10s\r\n", "No.", "Bike", "Laps",
                          "Total Time", "BLap", "Best Time") > 0;
    for (int k = 0; k < race_results.count; k++) {
        const running_order_entry &e = race_results.order[k];
        // Only finished riders are listed, in results order.
        if (!rider_check_finished(e.slot)) continue;
        const rider_slot *r = &rider_table[e.slot];
        const char *model = bike_model_name(r);
        int lap;
        int best = race_best_lap(e.slot, &lap);
        good &= stream_printf(s, "%4s | %12s | %4d | ", rider_number_text(r), model ? model : "",
                              race_laps_of(e.points)) > 0;
        good &= put_time(s, (long long)e.time - drop);
        good &= stream_printf(s, " | %4d | ", lap) > 0;
        // The best lap is already a duration, so it is not shifted by the gate drop.
        good &= put_time(s, best);
        good &= stream_puts(s, "\r\n") >= 0;
    }
    // A second section repeats the finished riders in the same order: a timing-point count, then
    // each point's seconds from the gate drop, -1 for one not passed.
    for (int k = 0; k < race_results.count; k++) {
        int slot = race_results.order[k].slot;
        if (!rider_check_finished(slot)) continue;
        int count = rider_timing_count(slot);
        good &= stream_printf(s, "\r\n%d\r\n", count) > 0;
        for (int i = 0; i < count; i++) {
            int t = rider_timing_tic(slot, i);
            if (t < 0)
                good &= stream_printf(s, "%8d", -1) > 0;
            else
                good &= stream_printf(s, "%8.3f", (t - drop) * TICK_SECONDS) > 0;
            // A lap's points share a line: a break follows each lap's closing point and the last
            // point.
            good &= stream_puts(s, timing_closes_lap(i) || i == count - 1 ? "\r\n" : " ") >= 0;
        }
    }
    // A failed write anywhere makes good 0, but writing goes on to the end.
    return good;
}

int race_write_results() {
    return race_write_file("@results.txt", results_rows, nullptr);
}
