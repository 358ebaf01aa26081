// ride-log race's other races: a series event, a time trial, the local rider ridden by the robot
// controller, a recorded race, a played-back demo with seeks; what each prints.
#include "tools/ride-log/race_modes.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include <sys/stat.h>

#include "bike/packed_state.h"
#include "bike/physics.h"
#include "core/console.h"
#include "core/digest.h"
#include "core/folders.h"
#include "core/settings.h"
#include "core/stream.h"
#include "core/tick.h"
#include "core/widget_data.h"
#include "race/catalogue.h"
#include "race/demo.h"
#include "race/demo_format.h"
#include "race/history.h"
#include "race/race.h"
#include "race/robots.h"
#include "race/series.h"
#include "race/standings.h"
#include "race/start_gate.h"
#include "race/time_trial.h"
#include "race/timing.h"
#include "race/track.h"
#include "ui/series_event.h"

// Accepts only "TICK:SECONDS" with nothing after it. The tick must lie in 0..DEMO_TICK_MAX, and
// the seconds must be finite, nonzero and at most 3600 either way. So "120:-2.5" gives {120,
// -2.5}, while "120:0", "120:" and "-1:5" are refused.
static bool parse_seek(const char *text, std::pair<int, float> *out) {
    char *end = nullptr;
    long tick = strtol(text, &end, 10);
    if (end == text || *end != ':' || tick < 0 || tick > DEMO_TICK_MAX) return false;
    const char *s = end + 1;
    float seconds = strtof(s, &end);
    if (end == s || *end || !std::isfinite(seconds) || seconds == 0 || std::fabs(seconds) > 3600) return false;
    *out = {(int)tick, seconds};
    return true;
}

// The return value is the count of arguments used. A flag returns 1 through its assignment, a
// valued option returns 2, an unknown argument returns 0 and a missing or bad value returns -1.
int race_mode_option(race_mode_options *m, const char *a, const char *v) {
    if (strcmp(a, "--time-trial") == 0) return m->time_trial = 1;
    if (strcmp(a, "--autoplayer") == 0) return m->autoplayer = 1;
    // Valued options are recognised before their value is checked, so one given without a value
    // yields -1 rather than being passed over as unknown.
    bool valued = strcmp(a, "--series") == 0 || strcmp(a, "--record") == 0 || strcmp(a, "--play") == 0 ||
                  strcmp(a, "--seek") == 0;
    if (!valued) return 0;
    if (!v || !*v) return -1;
    if (strcmp(a, "--series") == 0) m->series = v;
    if (strcmp(a, "--play") == 0) m->play = v;
    if (strcmp(a, "--record") == 0) {
        // The demo name must be a plain file name: any slash or ".." in it is refused.
        if (strchr(v, '/') || strstr(v, "..")) return -1;
        m->record = v;
    }
    if (strcmp(a, "--seek") == 0) {
        std::pair<int, float> s;
        if (!parse_seek(v, &s)) return -1;
        m->seeks.push_back(s);
    }
    return 2;
}

int race_mode_wanted(const race_mode_options &m) {
    return !m.series.empty() || m.time_trial || m.autoplayer || !m.record.empty() || !m.play.empty() ||
           !m.seeks.empty();
}

// Times are printed from the gate drop. A rider whose entry time is 1500 with the gate dropped at
// 300 prints 1200. Laps come from the points through race_laps_of.
void race_mode_print_results() {
    if (!results_written) {
        printf("no results: the race is not complete\n");
        return;
    }
    printf("complete at tick %d\n", race_completed_tick);
    for (int k = 0; k < race_results.count; k++) {
        const running_order_entry &e = race_results.order[k];
        const char *number = rider_number_text(&rider_table[e.slot]);
        printf("result %d slot %d number %s laps %d points %d time %d%s\n", k + 1, e.slot, number ? number : "?",
               race_laps_of(e.points), e.points, e.time - race_state.gate_drop_tick,
               rider_check_finished(e.slot) ? "" : " unfinished");
    }
}

// ---- Starting the race ----------------------------------------------------------------------

static void select_track(const char *track) {
    // Static because settings keeps the pointer after this returns; a local array would not
    // outlive the call.
    static const char *options[1];
    options[0] = track;
    settings.track.options = options;
    settings.track.option_count = 1;
    settings.track.current = 0;
}

// The series given by its file ("series/sample.series") or its name: its index, or -1.
static int find_series(const std::string &name) {
    // A series matches either by its standings file "@NAME_standings" or by its own name; the
    // first match in list order wins.
    std::string standings = "@" + name + "_standings";
    for (int k = 0; k < series_list.count; k++) {
        const series_record &r = series_list.items[k];
        if (standings == r.standings_file || (r.name && name == r.name)) return k;
    }
    return -1;
}

static int start_series(const race_mode_options &m, int record) {
    track_scan_catalogue();
    series_read_all();
    int k = find_series(m.series);
    if (k < 0) {
        fprintf(stderr, "ride-log: no series '%s'\n", m.series.c_str());
        return 0;
    }
    const series_record &r = series_list.items[k];
    // Nothing is left to race only once the completed count reaches event_count and event_count
    // covers every listed event.
    if (r.completed >= r.event_count && r.event_count >= r.events_listed) {
        printf("series '%s': all %d events raced\n", r.name, r.event_count);
        return 0;
    }
    // The event name falls back to "" when the completed count is past the known events or that
    // event has no name.
    const char *event = r.completed < r.event_count && r.events[r.completed].name ? r.events[r.completed].name : "";
    printf("series '%s': event %d of %d, '%s'\n", r.name, r.completed + 1, r.events_listed, event);
    menu_series_chosen = k;
    settings.record_demo.current = record;
    // Success needs both the next event entered and a track name set by it.
    return menu_enter_next_event() && track_name != nullptr;
}

// Playback comes first, then a series, then a time trial, then robots with an optional autoplayer.
// Only the first of these that is asked for is started.
static int start_race(const race_run_options &o, const race_mode_options &m) {
    int record = !m.record.empty();
    race_state.current_tick = 0;
    select_track(o.track);
    if (!m.play.empty()) {
        // Static so the pointer stored in demo_chosen_file stays valid after this returns.
        static std::string file;
        file = m.play;
        demo_chosen_file = file.c_str();
        memset(race_lineup, 0, sizeof race_lineup);
        // Playback starts only when race_reset succeeds and demo_playing() then reports a demo
        // running.
        return race_reset(race_lineup, 1, record, 0, o.laps, -1) && demo_playing();
    }
    if (!m.series.empty()) return start_series(m, record);
    // As the Time Trial page starts one: --laps is the count of timed laps ridden, not the race's.
    if (m.time_trial) return race_reset(nullptr, 0, 0, 0, TIME_TRIAL_LAPS, o.level);
    int robots = o.robots;
    memset(race_lineup, 0, sizeof race_lineup);
    // With 3 robots, slots 0-2 get 2 and the autoplayer's slot 3 gets 1. When the robots fill
    // every slot, no autoplayer slot is added.
    for (int i = 0; i < robots && i < RIDER_SLOTS; i++) race_lineup[i] = 2;
    if (m.autoplayer && robots < RIDER_SLOTS) race_lineup[robots] = 1;
    return race_reset(race_lineup, 0, record, 0, o.laps, o.level);
}

// ---- What the race is watched for -----------------------------------------------------------

// The record each history rider was posed from at the ticks that hold one, first visit only.
static std::map<std::pair<int, int>, std::array<unsigned char, PACKED_STATE_BYTES>> posed;

// The riders posed from a record in the last tick run, checked once it is done (a seek runs
// ticks of its own: only the last one's poses are the riders' poses now).
static std::vector<std::pair<int, std::array<unsigned char, PACKED_STATE_BYTES>>> posed_now;
static int posed_now_tick = -1;   // the race's tick when they were posed

// A pose is kept only when its exact history index lies on the viewed tick. The std::map emplace
// leaves an earlier entry for the same tick and slot unchanged.
static void pose_spy(int slot, int view_tick, const history_pose_record *pose) {
    if (pose->exact < 0 || rider_history[slot].ticks[pose->exact] != view_tick) return;
    std::array<unsigned char, PACKED_STATE_BYTES> state;
    memcpy(state.data(), pose->current, PACKED_STATE_BYTES);
    posed.emplace(std::make_pair(view_tick, slot), state);
    // A new race tick empties the list, so it only ever holds poses from one tick.
    if (race_state.current_tick != posed_now_tick) posed_now.clear();
    posed_now_tick = race_state.current_tick;
    posed_now.push_back({slot, state});
}

// The stored height of a packed state (bytes 3-5): it rises with the height.
static uint32_t height_code(const unsigned char *state) {
    // Little-endian 24-bit value: bytes 0x10, 0x02, 0x00 give 0x000210 = 528.
    return state[3] | (uint32_t)state[4] << 8 | (uint32_t)state[5] << 16;
}

// Each rider posed from a record this tick, packed again: its position bytes as recorded? A
// record may put the rear tyre under the ground (a swingarm pressed past its stop on a hard
// landing is stored at the stop), and posing lifts such a bike onto the ground: its height may
// come out higher, never lower.
static void check_positions(int *checked, int *differ) {
    // The poses count only when they were taken one tick before now, that is, in the race_tick
    // just run. Older ones are dropped unchecked.
    if (posed_now_tick != race_state.current_tick - 1) posed_now.clear();
    for (const auto &p : posed_now) {
        unsigned char again[PACKED_STATE_BYTES];
        const unsigned char *recorded = p.second.data();
        bike_pack_state(&rider_table[p.first], again);
        (*checked)++;
        *differ += memcmp(again, recorded, 3) != 0 || memcmp(again + 6, recorded + 6, 3) != 0 ||
                   height_code(again) < height_code(recorded);
    }
    posed_now.clear();
}

// Hashes the states in key order, tick then rider. The keys themselves do not enter the digest,
// only the state bytes.
static std::string digest_of(const std::map<std::pair<int, int>, std::array<unsigned char, PACKED_STATE_BYTES>> &m) {
    ripemd160_state d;
    ripemd160_init(&d);
    for (const auto &e : m) ripemd160_update(&d, e.second.data(), e.second.size());
    ripemd160_final(&d);
    char hex[41];
    ripemd160_hex(&d, hex);
    return hex;
}

// Every state record of a demo file, by tick and then rider; false when it cannot be read.
static bool recorded_states(const char *name,
                            std::map<std::pair<int, int>, std::array<unsigned char, PACKED_STATE_BYTES>> *out) {
    // Frame lengths are stored XORed with the previous frame's length. A previous 40 and a stored
    // 56 give 16. A header that cannot be read in full ends the loop without clearing good.
    file_stream *s = stream_open(name, "rb");
    if (!s) return false;
    demo_header h;
    int32_t length = 0;
    bool good = demo_header_read(s, &h, &length) != 0;
    uint32_t last = 0;
    unsigned char head[DEMO_FRAME_HEAD_BYTES];
    while (good && stream_read(s, head, sizeof head) == (int)sizeof head) {
        demo_frame_head f = demo_frame_head_decode(head);
        uint32_t n = f.stored_length ^ last;
        last = n;
        // Frames that are not state frames, or whose length is not a whole count of records, are
        // skipped by seeking past their body.
        if (f.type != DEMO_FRAME_STATES || n % DEMO_RECORD_BYTES != 0) {
            good = stream_seek(s, s->position + (int32_t)n) != 0;
            continue;
        }
        for (uint32_t k = 0; good && k < n / DEMO_RECORD_BYTES; k++) {
            unsigned char bytes[DEMO_RECORD_BYTES];
            good = stream_read(s, bytes, sizeof bytes) == (int)sizeof bytes;
            demo_state_record r = demo_record_decode(bytes);
            std::array<unsigned char, PACKED_STATE_BYTES> state;
            memcpy(state.data(), r.state, PACKED_STATE_BYTES);
            // A record is decoded even after a short read, but it is stored only when the read
            // succeeded.
            if (good) out->emplace(std::make_pair((int)r.tick, r.ordinal), state);
        }
    }
    stream_close(s);
    return good;
}

// What a revisited tick is compared by: every rider's packed state, timing list and down flag,
// and the running order.
static std::string race_snapshot() {
    // The slot number goes in before each rider's data, so the digest also depends on which slots
    // hold a bike, not only on their states.
    ripemd160_state d;
    ripemd160_init(&d);
    for (int slot = 0; slot < RIDER_SLOTS; slot++) {
        if (!rider_has_bike(slot)) continue;
        unsigned char state[PACKED_STATE_BYTES];
        bike_pack_state(&rider_table[slot], state);
        int count = rider_timing_count(slot);
        ripemd160_update(&d, &slot, sizeof slot);
        ripemd160_update(&d, state, sizeof state);
        ripemd160_update(&d, &count, sizeof count);
        ripemd160_update(&d, &rider_table[slot].down_flag, sizeof rider_table[slot].down_flag);
        for (int i = 0; i < count; i++) {
            int t = rider_timing_tic(slot, i);
            ripemd160_update(&d, &t, sizeof t);
        }
    }
    ripemd160_update(&d, &race_state.running_count, sizeof race_state.running_count);
    ripemd160_update(&d, race_state.running_order, sizeof(running_order_entry) * (size_t)race_state.running_count);
    ripemd160_final(&d);
    char hex[41];
    ripemd160_hex(&d, hex);
    return hex;
}

// The fast lap file's digest, or "" when there is none.
static std::string fast_lap_digest() {
    // The file is read in 4096-byte blocks until a read returns nothing more.
    file_stream *s = stream_open(time_trial_file("fastlap.zrdemo").c_str(), "rb");
    if (!s) return "";
    ripemd160_state d;
    ripemd160_init(&d);
    char block[4096];
    int n;
    while ((n = stream_read(s, block, sizeof block)) > 0) ripemd160_update(&d, block, (size_t)n);
    stream_close(s);
    ripemd160_final(&d);
    char hex[41];
    ripemd160_hex(&d, hex);
    return hex;
}

// The race clock's bound in ticks after now.
static long long bound_ticks(const race_run_options &o, const race_mode_options &m) {
    // A lap is allowed three times the planned normal lap, at least 240 seconds. With a normal lap
    // of 50, lap becomes 240, and 3 race laps give (3+1)*240+120 = 1080 seconds. Playback gets
    // 3600 seconds, a time trial counts its own --laps, and the ticks still before the gate drop
    // are added.
    float first = 0, normal = 0;
    race_run_plan_laps(race_state.robot_level, &first, &normal);
    float lap = normal > 0 ? 3 * normal : 0;
    if (lap < 240) lap = 240;
    float seconds = m.play.empty() ? (race_state.laps + 1) * lap + 120 : 3600;
    if (m.time_trial) seconds = (o.laps + 1) * lap + 120;
    return (long long)(seconds * TICKS_PER_SECOND) + (race_state.current_tick < race_state.gate_drop_tick
                                                                ? race_state.gate_drop_tick - race_state.current_tick
                                                                : 0);
}

// before is the completed count taken when the race started. No increase means this race scored
// nothing.
static void print_series_places(int series, int before) {
    if (series < 0 || series >= series_list.count) return;
    const series_record &r = series_list.items[series];
    if (r.completed <= before) {
        printf("series '%s': event not scored\n", r.name);
        return;
    }
    const series_event &e = r.events[r.completed - 1];
    printf("series '%s' event %d '%s' places:", r.name, r.completed, e.name ? e.name : "");
    // Entrants come first, then the player at index entrant_count; places are printed 1-based.
    for (int i = 0; i <= r.entrant_count; i++) {
        if (i < r.entrant_count)
            printf(" %d:%d", r.entrant_numbers[i], e.places[i] + 1);
        else
            printf(" player:%d", e.places[i] + 1);
    }
    // The first character of the standings file, the '@' find_series matches on, is replaced by
    // the first search folder.
    if (r.standings_unwritten)
        printf("\nstandings not written; '%s%s' left as it was\n", path_search_dir(0), r.standings_file + 1);
    else
        printf("\nstandings in '%s%s'\n", path_search_dir(0), r.standings_file + 1);
}

// The results file as it is now: its inode and size (0 when there is none).
static std::pair<long long, long long> results_file_id() {
    // A change of inode or size is what marks a new write, so a rewrite keeping both unchanged
    // goes unnoticed.
    struct stat st;
    std::string name = std::string(path_search_dir(0)) + "results.txt";
    if (stat(name.c_str(), &st) != 0) return {0, 0};
    return {(long long)st.st_ino, (long long)st.st_size};
}

int race_mode_run(const race_run_options &o, const race_mode_options &m) {
    if (!start_race(o, m)) {
        // What the game said of the files it read and of why nothing started, oldest first.
        for (int k = 0; k < CONSOLE_LINES; k++) {
            // The console is a ring of CONSOLE_LINES, so starting at head prints the oldest line
            // first. Each line is cut at 255 characters, and a newline is added when the line
            // lacks one.
            const char *line = console_log.lines[(console_log.head + k) % CONSOLE_LINES];
            if (line[0]) printf("%.255s%s", line, line[strlen(line) - 1] == '\n' ? "" : "\n");
        }
        fprintf(stderr, "ride-log: can't start the race\n");
        return 1;
    }
    // The series and its completed count are taken before racing, so print_series_places can tell
    // whether this event was scored.
    int series = series_list.current, series_done = series >= 0 ? series_list.items[series].completed : 0;
    int player = -1;
    // The local rider is the first slot with status 0 that holds a bike, or -1 when none does.
    for (int i = 0; i < RIDER_SLOTS && player < 0; i++)
        if (rider_status[i] == 0 && rider_has_bike(i)) player = i;
    if (m.autoplayer && player >= 0) rider_set_personality(&rider_table[player], autopilot_personalities[1].name);
    if (!m.record.empty()) console_cmd_namedemo(m.record.c_str());
    posed.clear();
    // The pose spy is set only for playback and is removed again after the loop.
    if (!m.play.empty()) history_pose_spy = pose_spy;

    std::vector<int> seek_done(m.seeks.size(), 0);
    std::map<int, std::string> visits;
    int seeks = 0, revisited = 0, differ = 0;
    int crossings = 0, timed_laps = 0;
    int positions = 0, positions_differ = 0;
    posed_now.clear();
    // This baseline digest lets the first lap report tell a newly written fast lap from a kept
    // one.
    std::string fast = m.time_trial ? fast_lap_digest() : "";
    long long end = race_state.current_tick + bound_ticks(o, m);
    // f is the timing list's length at a completed first lap; 0 turns lap counting off.
    int f = timing_gates.first_lap_length;
    std::pair<long long, long long> results_file = results_file_id();
    int results_writes = 0;
    console_clear();
    while (race_state.current_tick < end) {
        bool seek_due = false;
        for (int done : seek_done) seek_due = seek_due || !done;
        // A time trial stops after o.laps timed laps. Any other race stops once results are
        // written and every seek has run. The bound from bound_ticks stops both.
        if (m.time_trial ? timed_laps >= o.laps : results_written != 0 && !seek_due) break;
        for (size_t k = 0; k < m.seeks.size(); k++) {
            // Each seek runs once, on the first pass at or after its tick. Several due in the same
            // pass run in list order.
            if (seek_done[k] || race_state.current_tick < m.seeks[k].first) continue;
            seek_done[k] = 1;
            demo_seek(m.seeks[k].second);
            seeks++;
        }
        // The controller sets the rider's inputs before the tick that uses them.
        if (m.autoplayer && player >= 0 && rider_has_bike(player)) autopilot_drive(&rider_table[player]);
        race_tick();
        check_positions(&positions, &positions_differ);
        if (results_file_id() != results_file) {
            results_file = results_file_id();
            results_writes++;
        }
        // The first visit to a tick stores its snapshot, and each later visit after a seek is
        // compared with it.
        if (!m.seeks.empty()) {
            std::string now = race_snapshot();
            auto at = visits.find(race_state.current_tick);
            if (at == visits.end()) {
                visits.emplace(race_state.current_tick, now);
            } else {
                revisited++;
                differ += at->second != now;
            }
        }
        // A lap line crossing: the cycle cut the list and passed the line again in this tick.
        if (m.time_trial && f > 0 && rider_timing_count(0) == f && rider_timing_tic(0, f - 1) == race_state.current_tick) {
            crossings++;
            std::string now = fast_lap_digest();
            if (crossings > 1) {
                timed_laps++;
                printf("lap %d last %d best %d fast %s\n", timed_laps, last_lap_ticks, best_lap_ticks,
                       now.empty() ? "none" : now != fast ? "new" : "kept");
            }
            fast = now;
            printf("ghost riders %d, slot 1 %s\n", demo_rider_count,
                   rider_has_bike(1) && rider_status[1] == 1 ? "ridden" : "empty");
            fflush(stdout);
        }
    }
    history_pose_spy = nullptr;
    int code = 0;
    if (m.time_trial) {
        printf("time trial: %d timed laps, best %d ticks\n", timed_laps, best_lap_ticks);
        // The exit code is 0 only when every asked-for timed lap was ridden.
        code = timed_laps >= o.laps ? 0 : 1;
        demo_close_playback();
        demo_finish_recording();
    } else {
        race_mode_print_results();
        printf("results file written %d time%s\n", results_writes, results_writes == 1 ? "" : "s");
        code = results_written ? 0 : 1;
    }
    print_series_places(series, series_done);
    if (!m.record.empty()) {
        demo_finish_recording();
        const demo_recording_summary &s = demo_last_recording;
        std::map<std::pair<int, int>, std::array<unsigned char, PACKED_STATE_BYTES>> states;
        // A recording counts as missing when no path was kept or its file cannot be read back in
        // full.
        if (!s.path[0] || !recorded_states(s.path, &states)) {
            printf("not recorded\n");
            code = 1;
        } else {
            // As with the standings, the path's first character is replaced by the first search
            // folder.
            printf("recorded to '%s%s' (%d frames, %lld bytes)\n", path_search_dir(0), s.path + 1, s.frames,
                   s.bytes);
            printf("states %s\n", digest_of(states).c_str());
        }
    }
    if (!m.play.empty()) {
        // Same digest form as the "states" line of a recorded run, here over the first pose of
        // each tick and slot.
        printf("states %s\n", digest_of(posed).c_str());
        printf("positions packed again: %d of %d differ\n", positions_differ, positions);
    }
    if (!m.seeks.empty()) printf("seeks %d: revisited %d ticks, %d differ\n", seeks, revisited, differ);
    if (physics_split_steps) printf("%d steps with an island stepped iteratively\n", physics_split_steps);
    // The warnings are scanned in the ring's storage order, from index 0, not oldest first.
    for (int i = 0; i < CONSOLE_LINES; i++)
        if (strncmp(console_log.lines[i], "Warning", 7) == 0) printf("%.255s\n", console_log.lines[i]);
    return code;
}
