// Demo recording: the header of the riders, a frame of their sampled states every 1/8 s, the
// file kept under a temporary name until it is finished, and the names it is kept under.
#include "race/demo.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "bike/packed_state.h"
#include "bike/rider.h"
#include "core/console.h"
#include "core/net_state.h"
#include "core/settings.h"
#include "core/stream.h"
#include "core/vfs.h"
#include "race/demo_format.h"
#include "race/history.h"
#include "race/race.h"
#include "race/track.h"

static void pack_slot(int slot, unsigned char out[39]) {
    bike_pack_state(&rider_table[slot], out);
}

demo_rider_record demo_rider[160];
demo_source_table demo_source = {pack_slot, rider_has_bike};
demo_recording_summary demo_last_recording = {};

// The open recording.
static struct {
    file_stream *stream;          // null: not recording
    std::string kept;  // the '@' name it is kept under (written as a temporary until finished)
    int backups;       // older default demos to keep once it is finished (0: none)
    uint32_t last_length;
    long long bytes;
    int frames;
    int time_trial;
    char name[1024];              // the name given by "namedemo" (empty: none)
} rec;

int demo_recording() {
    return rec.stream != nullptr;
}

// The riders a demo holds: the ones simulated here offline; online also the remote ones, and
// the local rider only when there is one.
static bool selected(int slot) {
    if (!demo_source.in_use || !demo_source.in_use(slot)) return false;
    int kind = rider_status[slot];
    if (net_client.socket < 0) return kind == 0 || kind == 2;
    if (net_client.local_slot == RIDER_NO_SLOT) return kind == 1 || kind == 2;
    return kind >= 0 && kind <= 2;
}

static std::string default_name(int k) {
    char name[64];
    snprintf(name, sizeof name, "@demos/default%02d.zrdemo", k);
    return name;
}

static const char DEFAULT_DEMO[] = "@demos/default.zrdemo";
// A normal recording with backups is finished under this name first: the old ones turn over
// only once the new demo is whole. It never ends in ".zrdemo", so no list shows it.
static const char HELD_DEMO[] = "@demos/default.zrdemo.new";

// The name the recording is finished under.
static std::string written_name() {
    return rec.backups > 0 ? HELD_DEMO : rec.kept;
}

// 1 when the '@' name is a file (or anything else) in the home folder.
static int demo_file_exists(const std::string &name) {
    char path[VFS_NAME_MAX + 1];
    struct stat st;
    return path_write_target(name.c_str(), path, sizeof path) && lstat(path, &st) == 0;
}

// One rename of the turn-over: 1, or 0 with a warning naming both files and the cause.
static int turn_over_rename(const std::string &from, const std::string &to) {
    if (path_rename_replace(from.c_str(), to.c_str())) return 1;
    console_printf("Warning: couldn't rename the demo '%.900s' to '%.900s' (%s)\n", from.c_str(), to.c_str(),
                   path_last_failure());
    return 0;
}

// Flushes the demos folder after a rename in it: 1, or 0 with a warning and the cause.
static int flush_demos(const char *name) {
    if (path_sync_folder(name)) return 1;
    console_printf("Warning: couldn't flush the demos folder (%s)\n", path_last_failure());
    return 0;
}

// Puts a recording held under HELD_DEMO in place with n backups: the default becomes
// "default00" and the backups before the first free place (the oldest when none is free) move
// one place up into it, then the held recording becomes the default, the folder flushed before
// and after. A stop at any step leaves the held recording where it is and a state the same steps
// finish from: the place just left is the first free one, and with the default gone only the
// last rename is left. 1 when nothing is held (any more), 0 with a warning when it stays held.
static int put_held_in_place(int n) {
    if (!demo_file_exists(HELD_DEMO)) return 1;
    if (n > 0 && demo_file_exists(DEFAULT_DEMO)) {
        int room = n - 1;
        for (int k = 0; k < n - 1; k++)
            if (!demo_file_exists(default_name(k))) {
                room = k;
                break;
            }
        for (int k = room - 1; k >= 0; k--)
            if (!turn_over_rename(default_name(k), default_name(k + 1))) return 0;
        if (!turn_over_rename(DEFAULT_DEMO, default_name(0))) return 0;
    }
    if (!flush_demos(HELD_DEMO)) return 0;
    if (!turn_over_rename(HELD_DEMO, DEFAULT_DEMO)) return 0;
    if (!flush_demos(DEFAULT_DEMO)) return 0;
    return 1;
}

int demo_keep_held_recording() {
    if (!demo_file_exists(HELD_DEMO)) return 1;
    if (!put_held_in_place(std::clamp(settings.demo_backups, 0, DEMO_BACKUPS_MAX))) {
        console_printf("Warning: the last demo recording stays as '%s'\n", HELD_DEMO);
        return 0;
    }
    console_printf("The last demo recording, left as '%s', is now '%s'\n", HELD_DEMO, DEFAULT_DEMO);
    return 1;
}

static const char *text_or_empty(const char *t) {
    return t ? t : "";
}

// Ends the recording after a failed write: the temporary file goes, the old demo stays.
static void abandon_recording() {
    path_note_failure(PATH_STEP_WRITE, errno ? errno : EIO);
    path_replace_close(rec.stream, written_name().c_str(), 0);
    rec.stream = nullptr;
    console_printf("Warning: demo not saved: %s\n", path_last_failure());
}

static bool write_bytes(const void *data, int count) {
    if (stream_write(rec.stream, data, count) != count) {
        abandon_recording();
        return false;
    }
    rec.bytes += count;
    return true;
}

static void keep_recording();

void demo_start_recording() {
    if (rec.stream) demo_finish_recording();
    rec.time_trial = race_state.time_trial;
    rec.backups = 0;
    if (rec.time_trial) {
        if (!track_name) return;
        rec.kept = std::string("@") + track_name + "/lastlap.zrdemo";
    } else {
        rec.kept = DEFAULT_DEMO;
        rec.backups = std::clamp(settings.demo_backups, 0, DEMO_BACKUPS_MAX);
        // A recording held from before (the game stopped while it was put in place) is never
        // written over: it goes in place first, or nothing is recorded.
        if (!demo_keep_held_recording() && rec.backups > 0) {
            console_print("Warning: demo not recorded, so that the last recording is not written over\n");
            return;
        }
    }
    rec.stream = path_replace_open(written_name().c_str());
    if (!rec.stream) {
        console_printf("Warning: couldn't create '%.900s' (%s)\n", written_name().c_str(), path_last_failure());
        return;
    }
    demo_header h;
    h.version = 6;
    h.finish_time = race_state.race_time;
    h.finish_laps = race_state.laps;
    h.gate_drop_tick = race_state.gate_drop_tick;
    h.track = text_or_empty(track_name);
    for (int slot = 0; slot < RIDER_SLOTS; slot++) {
        if (!selected(slot)) continue;
        const race_slot_look &l = race_slot_looks[slot];
        demo_header_rider r;
        r.model = text_or_empty(l.model);
        r.body = text_or_empty(l.body);
        r.bike = text_or_empty(l.bike);
        r.wheels = text_or_empty(l.wheels);
        r.head = text_or_empty(l.head);
        r.number = text_or_empty(l.number);
        r.name = text_or_empty(race_rider_names[slot]);
        h.riders.push_back(r);
    }
    std::string text = demo_header_text(h);
    rec.last_length = 0;
    rec.bytes = 0;
    rec.frames = 0;
    write_bytes(text.data(), (int)text.size());
}

void demo_write_frame(int force) {
    if (!rec.stream) return;
    int t = race_state.current_tick;
    if (force || t % 4 == 0) {
        for (int slot = 0; slot < RIDER_SLOTS; slot++) {
            int kind = rider_status[slot];
            if ((kind != 0 && kind != 2) || !selected(slot)) continue;
            unsigned char state[PACKED_STATE_BYTES];
            demo_source.pack(slot, state);
            add_state_to_history(slot, state, t);
        }
    }
    if (!force && t % 16 != 0) return;
    long long d = 0;
    for (int slot = 0; slot < RIDER_SLOTS; slot++)
        if (selected(slot)) d += rider_history[slot].pending;
    if (d == 0) return;
    long long length = d * DEMO_RECORD_BYTES;
    if (rec.bytes + DEMO_FRAME_HEAD_BYTES + length > DEMO_FILE_MAX) {
        console_print("Warning: demo too long; recording stopped\n");
        keep_recording();
        return;
    }
    unsigned char head[DEMO_FRAME_HEAD_BYTES];
    demo_frame_head_encode({(uint32_t)length ^ rec.last_length, t, DEMO_FRAME_STATES}, head);
    if (!write_bytes(head, sizeof head)) return;
    rec.last_length = (uint32_t)length;
    int ordinal = 0;
    for (int slot = 0; slot < RIDER_SLOTS; slot++) {
        if (!selected(slot)) continue;
        rider_history_record &h = rider_history[slot];
        // The unsent records, oldest first: from the entry after the head round to the head.
        for (int k = 1; k <= HISTORY_RECORDS && h.pending > 0; k++) {
            int i = (h.head + k) % HISTORY_RECORDS;
            if (!h.unsent[i]) continue;
            h.unsent[i] = 0;
            if (h.ticks[i] < 0) continue;
            demo_state_record r;
            r.ordinal = ordinal;
            r.tick = (uint32_t)h.ticks[i];
            memcpy(r.state, h.states[i], PACKED_STATE_BYTES);
            unsigned char bytes[DEMO_RECORD_BYTES];
            demo_record_encode(r, bytes);
            if (!write_bytes(bytes, sizeof bytes)) return;
        }
        h.pending = 0;
        memset(h.unsent, 0, sizeof h.unsent);
        ordinal++;
    }
    rec.frames++;
    if (stream_flush(rec.stream) != 0) abandon_recording();
}

void demo_write_record(int type, const void *bytes, int length) {
    if (!rec.stream || length < 0) return;
    if (rec.bytes + DEMO_FRAME_HEAD_BYTES + length > DEMO_FILE_MAX) return;
    unsigned char head[DEMO_FRAME_HEAD_BYTES];
    demo_frame_head_encode({(uint32_t)length ^ rec.last_length, race_state.current_tick, type}, head);
    if (!write_bytes(head, sizeof head)) return;
    rec.last_length = (uint32_t)length;
    if (length > 0) write_bytes(bytes, length);
}

void demo_finish_recording() {
    if (!rec.stream) return;
    demo_write_frame(1);   // the states still pending: a finish in them replays as raced
    keep_recording();
}

static void keep_recording() {
    if (!rec.stream) return;
    file_stream *s = rec.stream;
    rec.stream = nullptr;
    if (!path_replace_close(s, written_name().c_str(), 1)) {
        console_printf("Warning: demo not saved: %s\n", path_last_failure());
        return;
    }
    std::string kept = rec.kept;
    if (rec.backups > 0 && !put_held_in_place(rec.backups)) {
        console_printf("Warning: the demo is kept as '%s'\n", HELD_DEMO);
        kept = HELD_DEMO;
    }
    if (rec.name[0] && !rec.time_trial) {
        std::string named = std::string("@demos/") + rec.name;
        if (path_rename_replace(kept.c_str(), named.c_str()))
            kept = named;
        else
            console_printf("Warning: couldn't rename the demo to '%.900s'\n", named.c_str());
    }
    rec.name[0] = 0;
    snprintf(demo_last_recording.path, sizeof demo_last_recording.path, "%s", kept.c_str());
    demo_last_recording.frames = rec.frames;
    demo_last_recording.bytes = rec.bytes;
}

void console_cmd_namedemo(const char *text) {
    if (!rec.stream) {
        console_print("Not currently recording a demo");
        return;
    }
    if (!text) text = "";
    while (*text == ' ' || *text == '\t') text++;
    size_t n = strcspn(text, " \t\r\n");
    if (n + 8 > sizeof rec.name) {
        console_print("Name too long");
        return;
    }
    std::string name(text, n);
    // The name is a file in the demos folder: nothing that climbs out of it.
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos ||
        name.find('\\') != std::string::npos) {
        console_print("Warning: bad demo name");
        return;
    }
    const std::string ext = ".zrdemo";
    if (name.size() < ext.size() || name.compare(name.size() - ext.size(), ext.size(), ext) != 0) name += ext;
    snprintf(rec.name, sizeof rec.name, "%s", name.c_str());
    console_print("Demo name updated");
}
