// The timing gates file: starting gates with their arm statues, checkpoints, lap lists; the
// timed-segment count and the segment-to-row map of the line store.
#include "race/timing.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/console.h"
#include "core/empty_files.h"
#include "core/partial_read.h"
#include "core/settings.h"
#include "core/stream.h"
#include "core/util.h"
#include "core/vfs.h"
#include "race/objects.h"
#include "race/race.h"
#include "race/robots.h"
#include "race/statue.h"
#include "race/track.h"
#include "race/track_hash.h"
#include "terrain/terrain.h"

timing_gates_record timing_gates = {0, {}, {nullptr, 0, 0, sizeof(int)}, 0, 0, 0, 0};
starting_gate starting_gates[TIMING_GATES_MAX];

// The timing part of a file the race could not accept (no checkpoint, or a lap list of two entries
// or fewer): its checkpoints and lap entries as read, so that writing the file back keeps them.
static struct {
    std::vector<checkpoint> checkpoints;
    std::vector<int> laps[2];   // first lap, normal lap
} timing_kept;

static const char DEFAULT_GATE_MODEL[] = "@startgate.jm";
static const char DEFAULT_GATE_TEXTURE[] = "@startgate.ppm";
static const char DEFAULT_GATE_SHAPE[] = "@startgate.shp";

void timing_gates_clear() {
    timing_gates.count = 0;
    timing_gates.first_lap_length = 0;
    timing_gates.lap_length = 0;
    timing_gates.first_lap_timed = 0;
    timing_gates.lap_timed = 0;
    timing_gates.lap_list.count = 0;
    race_state.gate_count = 0;
    timing_kept.checkpoints.clear();
    for (std::vector<int> &lap : timing_kept.laps) lap.clear();
}

timing_file_view timing_file() {
    timing_file_view v = {};
    if (timing_gates.count > 0) {
        int *entries = (int *)timing_gates.lap_list.items;
        int first = timing_gates.first_lap_length, normal = timing_gates.lap_length;
        if (!entries || first + normal > timing_gates.lap_list.count) first = normal = 0;
        v.checkpoints = timing_gates.checkpoints;
        v.count = timing_gates.count;
        v.laps[0] = entries;
        v.laps[1] = entries ? entries + first : nullptr;
        v.lengths[0] = first;
        v.lengths[1] = normal;
        return v;
    }
    v.checkpoints = timing_kept.checkpoints.data();
    v.count = (int)timing_kept.checkpoints.size();
    for (int part = 0; part < 2; part++) {
        v.laps[part] = timing_kept.laps[part].data();
        v.lengths[part] = (int)timing_kept.laps[part].size();
    }
    return v;
}

// Fewer entries or switch points than this in a lap and the race refuses the timing.
static const int LAP_ENTRIES_MIN = 3;

const char *timing_refusal(int checkpoints, const int *const laps[2], const int lengths[2]) {
    static const char *const short_lap[2] = {"the first lap has fewer than 3 checkpoints",
                                             "a normal lap has fewer than 3 checkpoints"};
    static const char *const few_points[2] = {"the first lap has fewer than 3 switch points",
                                              "a normal lap has fewer than 3 switch points"};
    if (checkpoints < 1) return "no checkpoint";
    for (int part = 0; part < 2; part++) {
        if (lengths[part] < LAP_ENTRIES_MIN || !laps[part]) return short_lap[part];
        int timed = 0;
        for (int i = 0; i < lengths[part]; i++) timed += laps[part][i] < TIMING_NO_SEGMENT;
        if (timed < LAP_ENTRIES_MIN) return few_points[part];
    }
    return nullptr;
}

static int lap_entry(int i) {
    return ((const int *)timing_gates.lap_list.items)[i];
}

// True when the text (after blanks) starts with the word followed by a blank or the end.
static int starts_with_word(const char *text, const char *word) {
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') text++;
    size_t n = strlen(word);
    if (strncmp(text, word, n) != 0) return 0;
    char c = text[n];
    return c == 0 || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Reads one line; the rest of a line longer than the buffer is dropped. Null at the end.
static char *read_whole_line(file_stream *s, char *line) {
    if (!stream_read_line(s, line, TIMING_LINE_MAX)) return nullptr;
    size_t n = strlen(line);
    if (n > 0 && line[n - 1] != '\n' && n == (size_t)TIMING_LINE_MAX - 1) {
        int c;
        while ((c = stream_getc(s)) >= 0 && c != '\n') {
        }
    }
    return line;
}

static const char *gate_name(const char *text, int given, const char *fallback) {
    if (!given) return fallback;
    if (strcmp(text, "null") == 0) return nullptr;
    return util_intern(text);
}

static int all_finite(const float *v, int n) {
    for (int i = 0; i < n; i++)
        if (!std::isfinite(v[i])) return 0;
    return 1;
}

static float normalise_angle(float a) {
    const double pi = 3.14159265358979323846;
    if (a >= -pi && a <= pi) return a;
    double t = (a + pi) / (2 * pi);
    return (float)((t - floor(t)) * 2 * pi - pi);
}

static void bad_number(const char *path) {
    char text[1024];
    snprintf(text, sizeof text, "Warning: bad number in '%.900s'\n", path);
    console_print(text);
}

// A point beyond the loaded ground and a margin of its extent, with a warning: riders placed
// that far share float positions and the physics step crawls. Without ground nothing is judged.
static int off_terrain(float x, float z, const char *what, const char *path) {
    const terrain_field *f = terrain_current;
    if (!f || !f->heights || !(f->extent > 0) || terrain_near(f, x, z)) return 0;
    console_printf("Warning: %s off the terrain in '%.900s'\n", what, path);
    return 1;
}

// The gate section after "startinggate:": 1 when it ended at the "checkpoints:" line. A gate
// off the terrain, or beyond the most gates, is left out; a line that is no gate ends the file.
// Either way the file is noted as read in part.
static int read_starting_gates(file_stream *s, const char *path) {
    char line[TIMING_LINE_MAX];
    int count = 0;
    for (;;) {
        int32_t mark = partial_read_mark(s);
        if (!read_whole_line(s, line)) break;
        if (starts_with_word(line, "checkpoints:")) {
            race_state.gate_count = count;
            return 1;
        }
        float v[4];
        char names[3][1024];
        int got = stream_scan_text(line, " [ %f %f %f ] %f %1023s %1023s %1023s", &v[0], &v[1],
                                   &v[2], &v[3], names[0], names[1], names[2]);
        if (got < 4) {
            partial_read_stop(s, path, mark);
            break;
        }
        if (!all_finite(v, 4)) {
            bad_number(path);
            partial_read_stop(s, path, mark);
            break;
        }
        if (count >= TIMING_GATES_MAX || off_terrain(v[0], v[2], "starting gate", path)) {
            partial_read_note(s, path, mark);
            continue;
        }
        starting_gate &g = starting_gates[count];
        float a = normalise_angle(v[3]);
        g.position[0] = v[0];
        g.position[1] = v[1];
        g.position[2] = v[2];
        g.angle = a;
        g.arm_fraction = 1;
        g.arm_speed = 0;
        g.model = gate_name(names[0], got > 4, DEFAULT_GATE_MODEL);
        g.texture = gate_name(names[1], got > 5, DEFAULT_GATE_TEXTURE);
        g.shape = gate_name(names[2], got > 6, DEFAULT_GATE_SHAPE);
        g.statue = track_add_statue(v[0] - 3 * sinf(a), v[1], v[2] - 3 * cosf(a), a, g.model,
                                    g.texture, g.shape);
        count++;
    }
    race_state.gate_count = count;
    return 0;
}

// Reads lap entries until one fails or the room ends; a lap part that does not fit is read on
// and dropped with a warning. Returns the entries kept; raw gets their numbers as read.
static int read_lap(file_stream *s, const char *path, int room, int checkpoints, int *timed,
                    std::vector<int> *raw) {
    int kept = 0, read = 0, dropped = 0;
    *timed = 0;
    int v;
    int32_t mark = partial_read_mark(s);
    while (read < TIMING_LAP_LIST_MAX && stream_scanf(s, " %d", &v) == 1) {
        read++;
        if (kept >= room) {
            // The entries left out make the file one read in part.
            if (!dropped) partial_read_note(s, path, mark);
            dropped = 1;
            continue;
        }
        mark = partial_read_mark(s);
        int entry = 0;
        if (v >= 0) {
            int index = v % TIMING_NO_SEGMENT;
            if (index > checkpoints - 1) index = checkpoints - 1;
            entry = (v >= TIMING_NO_SEGMENT ? TIMING_NO_SEGMENT : 0) + index;
        }
        plyx_array_append(&timing_gates.lap_list, &entry);
        raw->push_back(v);
        if (entry < TIMING_NO_SEGMENT) (*timed)++;
        kept++;
    }
    if (dropped) {
        char text[1024];
        snprintf(text, sizeof text, "Warning: lap list too long in '%.900s'\n", path);
        console_print(text);
    }
    return kept;
}

// The word that follows, "" at the end of the file.
static void read_word(file_stream *s, char word[TIMING_WORD_MAX + 1]) {
    if (stream_scanf(s, " %80s", word) != 1) word[0] = 0;
}

void track_read_timing_gates(const char *path) {
    timing_gates_clear();
    line_store_free();
    if (!timing_gates.lap_list.items) plyx_array_init(&timing_gates.lap_list, sizeof(int), 64);
    partial_read_begin(path);
    // An empty file in the home (a save cut short) must not hide the track's own gates.
    file_stream *s = stream_open_unless_empty(path);
    if (!s) return;
    if (track_file_too_large(s)) {
        stream_close(s);
        return;
    }
    char word[TIMING_WORD_MAX + 1] = "";
    if (stream_scanf(s, " %80s", word) != 1) word[0] = 0;
    int checkpoints_follow = strcmp(word, "checkpoints:") == 0;
    if (strcmp(word, "startinggate:") == 0) {
        char rest[TIMING_LINE_MAX];
        read_whole_line(s, rest);   // what follows the word on its line is no gate
        checkpoints_follow = read_starting_gates(s, path);
    }
    if (!checkpoints_follow) {
        // Neither section: nothing of the file is used (a gate section that ended by itself said so).
        if (word[0] && strcmp(word, "startinggate:") != 0) partial_read_stop(s, path, 0);
        stream_close(s);
        return;
    }
    int count = 0;
    int32_t mark = partial_read_mark(s);
    bool garbled = false;   // a checkpoint read in part: nothing after it is used
    while (count < TIMING_CHECKPOINTS_MAX) {
        float v[7];
        mark = partial_read_mark(s);
        int got = stream_scanf(s, " %f [ %f %f %f ] [ %f %f %f ] ", &v[0], &v[1], &v[2], &v[3], &v[4],
                               &v[5], &v[6]);
        if (got != 7) {
            garbled = got > 0;
            break;
        }
        // The lap lists name checkpoints by index: a bad number or one off the terrain ends the
        // checkpoints (the laps that follow are still read).
        if (!all_finite(v, 7)) bad_number(path);
        if (!all_finite(v, 7) || off_terrain(v[1], v[3], "checkpoint", path)) {
            partial_read_note(s, path, mark);
            break;
        }
        checkpoint &c = timing_gates.checkpoints[count++];
        c.value = v[0];
        memcpy(c.a, v + 1, sizeof c.a);
        memcpy(c.b, v + 4, sizeof c.b);
        c.word = 0;
        mark = partial_read_mark(s);
    }
    int first = 0, normal = 0, first_timed = 0, normal_timed = 0;
    if (!garbled) read_word(s, word);
    if (!garbled && strcmp(word, "firstlap:") == 0) {
        first = read_lap(s, path, TIMING_LAP_LIST_MAX, count, &first_timed, &timing_kept.laps[0]);
        mark = partial_read_mark(s);
        read_word(s, word);
    }
    if (!garbled && strcmp(word, "normallap:") == 0) {
        normal = read_lap(s, path, TIMING_LAP_LIST_MAX - first, count, &normal_timed, &timing_kept.laps[1]);
        mark = partial_read_mark(s);
    }
    // Whatever follows the last part read is not used.
    partial_read_stop(s, path, mark);
    stream_close(s);
    const int *entries = (const int *)timing_gates.lap_list.items;
    const int *const laps[2] = {entries, entries + first};
    const int lengths[2] = {first, normal};
    if (const char *refusal = timing_refusal(count, laps, lengths)) {
        console_printf("Warning: the race can't use the laps in '%.900s': %s\n", path, refusal);
        timing_gates.lap_list.count = 0;
        timing_kept.checkpoints.assign(timing_gates.checkpoints, timing_gates.checkpoints + count);
        return;
    }
    for (std::vector<int> &lap : timing_kept.laps) lap.clear();
    line_store_create(first_timed + normal_timed);
    timing_gates.count = count;
    timing_gates.first_lap_length = first;
    timing_gates.lap_length = normal;
    timing_gates.first_lap_timed = first_timed;
    timing_gates.lap_timed = normal_timed;
    if (game_settings.debug_level >= 1)
        plyx_log("Found %d timing gates, first lap has %d gates, normal lap has %d\n", count, first,
                 normal);
}

static int is_default_gate(const starting_gate &g) {
    return g.model && g.texture && g.shape && strcmp(g.model, DEFAULT_GATE_MODEL) == 0 &&
           strcmp(g.texture, DEFAULT_GATE_TEXTURE) == 0 && strcmp(g.shape, DEFAULT_GATE_SHAPE) == 0;
}

static const char *name_or_null(const char *name) {
    return name ? name : "null";
}

static int write_timing_gates(file_stream *s) {
    int good = 1;
    auto put = [&](int result) {
        if (result < 0) good = 0;
    };
    if (race_state.gate_count > 0) put(stream_printf(s, "startinggate:\n"));
    for (int i = 0; i < race_state.gate_count && i < TIMING_GATES_MAX; i++) {
        const starting_gate &g = starting_gates[i];
        put(stream_printf(s, "[%f %f %f]", g.position[0], g.position[1], g.position[2]));
        put(stream_printf(s, " %f", g.angle));
        if (is_default_gate(g))
            put(stream_printf(s, "\n"));
        else
            put(stream_printf(s, " %s %s %s\n", name_or_null(g.model), name_or_null(g.texture),
                              name_or_null(g.shape)));
    }
    // The accepted timing, else what the file gave that the race could not accept.
    bool kept = timing_gates.count <= 0;
    const checkpoint *checkpoints = kept ? timing_kept.checkpoints.data() : timing_gates.checkpoints;
    int count = kept ? (int)timing_kept.checkpoints.size() : timing_gates.count;
    int lengths[2] = {timing_gates.first_lap_length, timing_gates.lap_length};
    if (kept)
        for (int part = 0; part < 2; part++) lengths[part] = (int)timing_kept.laps[part].size();
    if (count > 0 || lengths[0] > 0 || lengths[1] > 0) put(stream_printf(s, "checkpoints:\n"));
    for (int i = 0; i < count; i++) {
        const checkpoint &c = checkpoints[i];
        put(stream_printf(s, "%f ", c.value));
        put(stream_printf(s, "[%f %f %f]", c.a[0], c.a[1], c.a[2]));
        put(stream_printf(s, " "));
        put(stream_printf(s, "[%f %f %f]", c.b[0], c.b[1], c.b[2]));
        put(stream_printf(s, "\n"));
    }
    const char *titles[2] = {"firstlap:\n", "normallap:\n"};
    int starts[2] = {0, timing_gates.first_lap_length};
    for (int part = 0; part < 2; part++) {
        if (lengths[part] <= 0) continue;
        put(stream_printf(s, "%s", titles[part]));
        for (int i = 0; i < lengths[part]; i++)
            put(stream_printf(s, "%d ", kept ? timing_kept.laps[part][(size_t)i] : lap_entry(starts[part] + i)));
        put(stream_printf(s, "\n"));
    }
    return good;
}

int track_write_timing_gates() {
    return track_write_file("timing_gates", write_timing_gates);
}

int rider_count_timed_points(int n) {
    const timing_gates_record &t = timing_gates;
    if (n <= 0 || t.count <= 0) return 0;
    if (n < t.first_lap_length) {
        int timed = 0;
        for (int i = 0; i < n; i++) timed += lap_entry(i) < TIMING_NO_SEGMENT;
        return timed;
    }
    if (t.lap_length <= 0) return t.first_lap_timed;
    int k = (n - t.first_lap_length) / t.lap_length;
    int r = (n - t.first_lap_length) % t.lap_length;
    int timed = t.first_lap_timed + k * t.lap_timed;
    for (int i = 0; i < r; i++) timed += lap_entry(t.first_lap_length + i) < TIMING_NO_SEGMENT;
    return timed;
}

int timing_lap_position(int i) {
    const timing_gates_record &t = timing_gates;
    if (i < 0 || t.count <= 0 || t.lap_length <= 0) return -1;
    if (i < t.first_lap_length) return i;
    return t.first_lap_length + (i - t.first_lap_length) % t.lap_length;
}

int line_store_row_of_segment(int s) {
    int first = timing_gates.first_lap_timed, normal = timing_gates.lap_timed;
    if (s <= 0 || line_store.row_count <= 0) return 0;
    if (s < first) return s;
    if (normal <= 0) return first > 0 ? first - 1 : 0;
    return first + (s - first) % normal;
}
