// The "edinfo" file: the gradients read line by line at the editor's start, each line checked,
// and written back with Save.
#include <cmath>
#include <cstring>
#include <string>

#include "core/console.h"
#include "core/stream.h"
#include "editor/edinfo.h"
#include "editor/state.h"
#include "race/objects.h"
#include "race/track.h"
#include "terrain/terrain.h"

namespace {

enum line_result { LINE_END, LINE_READ, LINE_TOO_LONG };

struct edinfo_reader {
    file_stream *s;
    const char *shown;
    int line_number = 0;
    int current = -1;            // the gradient that takes points, -1 none
    long points = 0;             // read into all gradients
    bool warned_profile = false; // "too many points" was said for one gradient
    int added = 0;
    char line[EDINFO_LINE_MAX + 2];   // the bytes, LF, and the zero

    void bad() const {
        console_printf("Warning: bad line %d in '%.200s'\n", line_number, shown);
    }
    void too_many(const char *what) const {
        console_printf("Warning: too many %s in '%.200s'; the rest is ignored\n", what, shown);
    }
};

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The text after the word when the line starts with it followed by a blank (or the end), else
// null: the scanner would let a blank in a format match no blank at all.
const char *after_keyword(const char *text, const char *word) {
    size_t n = strlen(word);
    if (strncmp(text, word, n) != 0) return nullptr;
    return text[n] == 0 || is_blank(text[n]) ? text + n : nullptr;
}

// The next line into r.line. stream_read_line returns a long line in pieces: a line longer than
// EDINFO_LINE_MAX bytes is read to its end and reported whole.
line_result read_line(edinfo_reader &r) {
    // A fill the reader's zero stands out from, whatever zero bytes the line holds itself.
    memset(r.line, 1, sizeof r.line);
    if (!stream_read_line(r.s, r.line, (int)sizeof r.line)) return LINE_END;
    r.line_number++;
    int n = (int)sizeof r.line - 1;
    while (n > 0 && r.line[n] != 0) n--;
    if (n < (int)sizeof r.line - 1 || r.line[n - 1] == '\n') return LINE_READ;
    // A full buffer: a line of the most bytes ended by CR LF, or a longer one.
    if (r.line[n - 1] == '\r' && stream_peekc(r.s) == '\n') {
        stream_getc(r.s);
        return LINE_READ;
    }
    for (int c = stream_getc(r.s); c >= 0 && c != '\n'; c = stream_getc(r.s)) {
    }
    return LINE_TOO_LONG;
}

editor_gradient *current_gradient(const edinfo_reader &r) {
    growable_array &list = editor_state.gradients;
    return r.current >= 0 && r.current < list.count ? (editor_gradient *)list.items + r.current : nullptr;
}

// The gradient being read is done: fewer than two points give it the flat profile.
void finish_gradient(edinfo_reader &r) {
    editor_gradient *g = current_gradient(r);
    if (g && g->points.count < 2) {
        editor_state.selected_gradient = r.current;
        editor_flatten_gradient();
    }
    r.current = -1;
}

bool within(float v, float bound) {
    return std::isfinite(v) && std::fabs(v) <= bound;
}

// "add_gradient": 0 when the rest of the file is to be ignored.
int read_gradient(edinfo_reader &r, const char *rest) {
    finish_gradient(r);
    float v[4];
    const terrain_field *f = editor_state.terrain;
    // The ends lie where a decal may: within one extent of the field on every side.
    if (stream_scan_text(rest, "%f %f %f %f", &v[0], &v[1], &v[2], &v[3]) != 4 || !f ||
        !terrain_near(f, v[0], v[1]) || !terrain_near(f, v[2], v[3])) {
        r.bad();
        return 1;
    }
    growable_array &list = editor_state.gradients;
    if (list.count >= EDINFO_GRADIENTS_MAX) {
        r.too_many("gradients");
        return 0;
    }
    int before = list.count;
    editor_new_gradient();
    if (list.count == before) return 1;   // no room: the gradient and its points are dropped
    r.current = list.count - 1;
    r.added++;
    editor_gradient &g = *current_gradient(r);
    g.start_x = v[0];
    g.start_z = v[1];
    g.end_x = v[2];
    g.end_z = v[3];
    g.points.count = g.types.count = 0;
    return 1;
}

// "add_point": 0 when the rest of the file is to be ignored.
int read_point(edinfo_reader &r, const char *rest) {
    int type;
    editor_point p;
    editor_gradient *g = current_gradient(r);
    if (stream_scan_text(rest, "%d %f %f", &type, &p.distance, &p.height) != 3 || !g ||
        !within(p.distance, EDINFO_DISTANCE_MAX) || !within(p.height, EDINFO_DISTANCE_MAX) ||
        (g->points.count > 0 && p.distance < editor_gradient_points(g)[g->points.count - 1].distance)) {
        r.bad();
        return 1;
    }
    if (r.points >= EDINFO_POINTS_MAX) {
        r.too_many("points");
        return 0;
    }
    if (g->points.count >= EDITOR_PROFILE_POINTS_MAX) {
        if (!r.warned_profile) r.too_many("points");
        r.warned_profile = true;
        return 1;
    }
    uint8_t t = type == 1 ? EDITOR_CURVE : EDITOR_LINE;
    // Both or neither.
    if (!editor_array_insert(&g->points, g->points.count, &p)) return 1;
    if (!editor_array_insert(&g->types, g->types.count, &t)) {
        g->points.count--;
        return 1;
    }
    r.points++;
    return 1;
}

}  // namespace

int editor_read_edinfo(file_stream *s, const char *shown) {
    edinfo_reader r;
    r.s = s;
    r.shown = shown;
    for (;;) {
        line_result got = read_line(r);
        if (got == LINE_END) break;
        if (got == LINE_TOO_LONG) {
            r.bad();
            continue;
        }
        const char *text = r.line;
        while (*text && is_blank(*text)) text++;
        const char *rest;
        int go_on = 1;
        if ((rest = after_keyword(text, "add_gradient")))
            go_on = read_gradient(r, rest);
        else if ((rest = after_keyword(text, "add_point")))
            go_on = read_point(r, rest);
        if (!go_on) break;
    }
    finish_gradient(r);
    return r.added;
}

int editor_write_edinfo(file_stream *s) {
    int good = 1;
    const growable_array &list = editor_state.gradients;
    const editor_gradient *gradients = (const editor_gradient *)list.items;
    for (int i = 0; gradients && i < list.count; i++) {
        const editor_gradient &g = gradients[i];
        if (stream_printf(s, "add_gradient %f %f %f %f\n", g.start_x, g.start_z, g.end_x, g.end_z) < 0) good = 0;
        const editor_point *points = editor_gradient_points(&g);
        const uint8_t *types = editor_gradient_types(&g);
        int n = g.points.count < g.types.count ? g.points.count : g.types.count;
        for (int j = 0; j < n; j++)
            if (stream_printf(s, "add_point %d %f %f\n", types[j], points[j].distance, points[j].height) < 0)
                good = 0;
    }
    return good;
}

int editor_save_edinfo() {
    return track_write_file("edinfo", editor_write_edinfo);
}

void editor_read_edinfo() {
    terrain_field *f = editor_state.terrain;
    file_stream *s = nullptr;
    if (track_name) {
        std::string name = std::string("@") + track_name + "/edinfo";
        s = stream_open(name.c_str(), "rb");
    }
    if (!s) {
        if (f) f->modified_flags = 0;
        return;
    }
    editor_read_edinfo(s, "edinfo");
    stream_close(s);
}
