// Reading the points series files and their standings at start-up.
#include <cstring>
#include <string>

#include "core/console.h"
#include "core/mem.h"
#include "core/partial_read.h"
#include "core/settings.h"
#include "core/stream.h"
#include "core/util.h"
#include "core/vfs.h"
#include "platform/plyx.h"
#include "race/catalogue.h"
#include "race/series.h"

static int is_blank(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A text in double quotes (up to the closing quote, at most SERIES_NAME_MAX characters kept)
// or one word of at most SERIES_NAME_MAX characters: 1, or 0 when there is none.
static int read_name(file_stream *s, char out[SERIES_NAME_MAX + 1]) {
    int c;
    while (is_blank(c = stream_peekc(s))) stream_getc(s);
    if (c < 0) return 0;
    int n = 0;
    if (c == '"') {
        stream_getc(s);
        while ((c = stream_getc(s)) >= 0 && c != '"')
            if (n < SERIES_NAME_MAX) out[n++] = (char)c;
        if (c < 0) return 0;
    } else {
        while (n < SERIES_NAME_MAX && (c = stream_peekc(s)) >= 0 && !is_blank(c))
            out[n++] = (char)stream_getc(s);
    }
    out[n] = 0;
    return n > 0;
}

static int read_int(file_stream *s, int *v) {
    return stream_scanf(s, "%d", v) == 1;
}

static int catalogue_index(const char *folder) {
    for (int i = 0; i < track_catalogue.count; i++)
        if (strcmp(track_catalogue.folders[i], folder) == 0) return i;
    return -1;
}

static int skill_index(const char *word) {
    if (strcmp(word, "Novice") == 0) return 0;
    if (strcmp(word, "Amateur") == 0) return 1;
    return 2;
}

// One event: 1 when all of it read (its track installed or not: track is -1 for one that is not).
static int read_event(file_stream *s, series_event *e) {
    char name[SERIES_NAME_MAX + 1], track[SERIES_NAME_MAX + 1];
    if (!read_name(s, name) || !read_name(s, track)) return 0;
    e->track = catalogue_index(track);
    e->track_folder = util_intern(track);
    e->name = util_intern(name);
    if (game_settings.debug_level) plyx_log("  event %.500s (%.500s)\n", track, name);
    if (stream_scanf(s, "%d %d", &e->race_time, &e->laps) != 2) return 0;
    for (int i = 0; i < SERIES_POINTS_GIVEN; i++)
        if (!read_int(s, &e->points[i])) return 0;
    for (int i = 0; i < SERIES_POINTS_GIVEN; i++)
        if (!read_int(s, &e->ranking[i])) return 0;
    return 1;
}

// A series file that cannot be used: said with the line where it went wrong; 0.
static int series_left_out(file_stream *s, const series_record *r, int32_t mark) {
    int line = partial_read_line_at(s, r->file, mark);
    if (line > 0)
        console_printf("Warning: bad series file '%.200s' (line %d); the series is left out\n", r->file + 1, line);
    else
        console_printf("Warning: bad series file '%.200s' (it ends early); the series is left out\n", r->file + 1);
    return 0;
}

// The events: read in order until the count the file gives. An event whose track is not installed
// is kept (the series stops before it) and said; one that does not read ends the list there,
// said and noted, as nothing after it can be trusted to begin where a record begins.
static void read_events(file_stream *s, series_record *r, int listed) {
    r->events_listed = listed;
    int32_t mark = partial_read_mark(s);
    while (r->event_count < listed) {
        series_event &e = r->events[r->event_count];
        if (!read_event(s, &e)) {
            memset(&e, 0, sizeof e);
            r->bad_line = partial_read_stop(s, r->file, mark);
            if (r->bad_line == 0)
                console_printf("Warning: '%.200s' ends after %d of its %d events\n", r->file, r->event_count, listed);
            return;
        }
        r->event_count++;
        if (e.track < 0) {
            int line = partial_read_line_at(s, r->file, mark);
            console_printf("Warning: line %d in '%.200s': track '%.200s' is not installed; event %d can't be raced\n",
                           line > 0 ? line : 0, r->file, e.track_folder, r->event_count);
        }
        mark = partial_read_mark(s);
    }
    // Anything after the last event is no part of the series.
    partial_read_stop(s, r->file, mark);
}

// The series file itself: 1 when it is kept; 0 (with a warning) when its head does not read, its
// counts are out of range or it lists no event.
static int read_series_body(file_stream *s, const char *file, series_record *r) {
    char name[SERIES_NAME_MAX + 1], skill[SERIES_NAME_MAX + 1];
    int32_t mark = partial_read_mark(s);
    if (!read_name(s, name)) return series_left_out(s, r, mark);
    r->name = util_intern(name);
    if (game_settings.debug_level) plyx_log("series %.500s (%.500s)\n", file, name);
    int n;
    mark = partial_read_mark(s);
    if (stream_scanf(s, "%d %1023s", &n, skill) != 2 || n < 0 || n > SERIES_ENTRANTS_MAX)
        return series_left_out(s, r, mark);
    r->robot_skill = skill_index(skill);
    // A number the line-up cannot carry (it becomes the role 1000 + number) leaves its entrant out.
    r->entrant_count = 0;
    for (int i = 0; i < n; i++) {
        int number;
        mark = partial_read_mark(s);
        if (!read_int(s, &number)) return series_left_out(s, r, mark);
        if (number < 0 || number > SERIES_NUMBER_MAX) {
            console_printf("Warning: entrant number %d out of range in '%.200s'\n", number, file);
            continue;
        }
        r->entrant_numbers[r->entrant_count++] = number;
    }
    int m;
    mark = partial_read_mark(s);
    if (!read_int(s, &m) || m <= 0 || m > SERIES_EVENTS_MAX) return series_left_out(s, r, mark);
    r->events = (series_event *)mem_alloc_or_die(sizeof(series_event) * (size_t)m);
    memset(r->events, 0, sizeof(series_event) * (size_t)m);
    read_events(s, r, m);
    return 1;
}

// The standings: one line of 1-based places per completed event, one place per rider. A bad
// place, or more lines than the series has events, leaves the rest unread and noted.
static void read_standings(series_record *r) {
    partial_read_begin(r->standings_file);
    file_stream *s = stream_open(r->standings_file, "rb");
    if (!s) return;
    int riders = r->entrant_count + 1;
    int32_t mark = partial_read_mark(s);
    while (r->completed < r->event_count) {
        int places[SERIES_SLOTS];
        int i = 0;
        for (; i < riders; i++) {
            int got = stream_scanf(s, "%d", &places[i]);
            if (got != 1 || places[i] < 1 || places[i] > riders) break;
        }
        if (i < riders) break;
        series_event &e = r->events[r->completed++];
        for (i = 0; i < riders; i++) e.places[i] = places[i] - 1;
        mark = partial_read_mark(s);
    }
    // The end of the file ends the standings quietly; anything else is not read.
    partial_read_stop(s, r->standings_file, mark);
    stream_close(s);
}

int series_read_file(const char *file, series_record *out) {
    series_record *r = out;
    memset(r, 0, sizeof *r);
    std::string name = std::string("@") + file;
    r->file = util_intern(name.c_str());
    partial_read_begin(r->file);
    file_stream *s = stream_open(name.c_str(), "rb");
    if (!s) return 0;
    int kept = read_series_body(s, file, r);
    stream_close(s);
    if (!kept) {
        mem_free(r->events);
        r->events = nullptr;
        return 0;
    }
    std::string standings = name + "_standings";
    r->standings_file = (char *)mem_alloc_or_die(standings.size() + 1);
    memcpy(r->standings_file, standings.c_str(), standings.size() + 1);
    read_standings(r);
    series_rank(r);
    return 1;
}

static int is_series(const char *name) {
    size_t n = strlen(name);
    return n >= 7 && strcmp(name + n - 7, ".series") == 0;
}

void series_read_all() {
    series_free_all();
    const char **names = vfs_build_index();
    int files = 0;
    for (int i = 0; names && names[i]; i++) files += is_series(names[i]);
    if (files > 0) {
        series_list.items = (series_record *)mem_alloc_or_die(sizeof(series_record) * (size_t)files);
        for (int i = 0; names[i]; i++)
            if (is_series(names[i]) && series_read_file(names[i], &series_list.items[series_list.count]))
                series_list.count++;
    }
    if (series_list.count == 0) {
        mem_free(series_list.items);
        series_list.items = nullptr;
    }
    series_list.current = -1;
    series_list.current_event = -1;
}
