// Reading and writing "@config": every line is a key of the settings table and its value.
#include "game/config.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/console.h"
#include "core/empty_files.h"
#include "core/stream_size.h"
#include "core/util.h"
#include "core/vfs.h"
#include "game/setup.h"
#include "race/catalogue.h"
#include "race/track.h"

int config_read_line(file_stream *s, char *line, const char *kind, int number) {
    int n = 0, c = -1, cut = 0, nul = -1;
    // No line reads on past the most a file may hold (gzip data may unpack to far more).
    while (s->position <= CONFIG_FILE_MAX && (c = stream_getc(s)) >= 0 && c != '\n') {
        if (c == 0 && nul < 0) nul = n;
        if (n < CONFIG_LINE_MAX)
            line[n++] = (char)c;
        else if (c != '\r')   // a carriage return before the line feed is no part of the value
            cut = 1;
    }
    line[n] = 0;
    if (cut) {
        console_printf("Warning: %s line %d: \"%.40s...\": longer than %d bytes: not read\n", kind, number, line,
                       CONFIG_LINE_MAX);
        return CONFIG_LINE_REFUSED;
    }
    // A text would end at the NUL byte: what follows it would be lost without a word.
    if (nul >= 0) {
        console_printf("Warning: %s line %d: \"%.40s%s\" then a NUL byte: not read\n", kind, number, line,
                       nul > 40 ? "..." : "");
        return CONFIG_LINE_REFUSED;
    }
    if (s->position > CONFIG_FILE_MAX) return 0;
    return c >= 0 || n > 0;
}

file_stream *config_open(const char *name, bool *found_empty) {
    file_stream *s = stream_open_unless_empty(name, found_empty);
    if (!s) return nullptr;
    // Refused by its size before a byte is read: a line reader would take a huge file whole.
    int64_t size = stream_size(s);
    if (size <= CONFIG_FILE_MAX) return s;
    char why[96];
    snprintf(why, sizeof why, "%lld bytes, more than %d", (long long)size, CONFIG_FILE_MAX);
    path_note_unreadable(s->name, PATH_ERROR_TOO_LARGE, why);
    stream_close(s);
    return nullptr;
}

int config_read_past_end(file_stream *s) {
    if (s->position <= CONFIG_FILE_MAX) return 0;
    char why[96];
    snprintf(why, sizeof why, "more than %d bytes", CONFIG_FILE_MAX);
    path_note_unreadable(s->name, PATH_ERROR_TOO_LARGE, why);
    return 1;
}

void config_note_key(config_key_lines *lines, const char *kind, const char *key, int number) {
    auto [at, first] = lines->try_emplace(key, number);
    if (first) return;
    console_printf("Warning: %s line %d: %.64s: given again on line %d: not used\n", kind, at->second, key, number);
    at->second = number;
}

char *config_split_line(char *line) {
    char *eq = strchr(line, '=');
    if (!eq) return nullptr;
    *eq = 0;
    char *value = eq + 1;
    size_t n = strlen(value);
    while (n > 0 && (value[n - 1] == '\r' || value[n - 1] == '\n')) value[--n] = 0;
    return value;
}

const char *config_outcome_note(const config_outcome &o) {
    if (o.refused) return o.refused;
    return o.changed[0] ? o.changed : nullptr;
}

// The line of "@config" that named the track, for its warning once the catalogue is known.
static int config_track_line = 0;

// One line of "@config" (its number counted from 1): a line that cannot be taken is named with
// the reason, and the setting stays as it was; a value taken changed says what was used.
static void config_apply_line(char *line, int number, config_key_lines *keys) {
    char *value = config_split_line(line);
    if (!value) {
        if (line[strspn(line, " \t\r")])
            console_printf("Warning: config line %d: \"%.60s\": no '='\n", number, line);
        return;
    }
    config_outcome o = {};
    if (setup_parse_key(line, value, &o)) {
        config_note_key(keys, "config", line, number);
    } else {
        const setting_key *k = settings_find(line);
        if (k) {
            config_note_key(keys, "config", line, number);
            o = config_apply(*k, value);
            if (k->kind == SETTING_TRACK) config_track_line = number;
        } else {
            o.refused = "no such setting";
        }
    }
    if (const char *note = config_outcome_note(o))
        console_printf("Warning: config line %d: %.64s=%.60s: %s\n", number, line, value, note);
}

void config_read() {
    config_track_line = 0;
    file_stream *s = config_open("@config");
    if (!s) return;
    char line[CONFIG_LINE_MAX + 1];
    config_key_lines keys;
    for (int number = 1, got; (got = config_read_line(s, line, "config", number)); number++)
        if (got != CONFIG_LINE_REFUSED) config_apply_line(line, number, &keys);
    config_read_past_end(s);
    stream_close(s);
}

// A number as a warning shows it: whole numbers with every digit, others to six.
static std::string shown_number(double v) {
    char text[32];
    snprintf(text, sizeof text, v == std::trunc(v) && std::fabs(v) < 1e15 ? "%.0f" : "%g", v);
    return text;
}

// A number brought into its setting's range: what the warning says.
static void note_range(config_outcome *o, double minimum, double maximum, double used) {
    snprintf(o->changed, sizeof o->changed, "outside %s to %s: %s used", shown_number(minimum).c_str(),
             shown_number(maximum).c_str(), shown_number(used).c_str());
}

// Whether only blanks follow a number read: a value is taken only when it reads whole.
static bool rest_is_blank(const char *end) {
    return end[strspn(end, " \t\r")] == 0;
}

// A whole number with blanks around it at most; one past the key's range (or past an int) takes
// the nearer bound, or the default for keys so flagged.
static void config_apply_int(const setting_key &k, const char *value, config_outcome *o) {
    char *end;
    long long v = strtoll(value, &end, 10);
    if (end == value) {
        o->refused = "not a whole number";
        return;
    }
    if (!rest_is_blank(end)) {
        o->refused = "more than a whole number";
        return;
    }
    if (v >= k.minimum && v <= k.maximum) {
        *k.target.integer = (int)v;
        return;
    }
    int used = k.flags & SETTING_OUT_OF_RANGE_DEFAULT ? (int)k.number
               : v < k.minimum                        ? (int)k.minimum
                                                      : (int)k.maximum;
    *k.target.integer = used;
    note_range(o, k.minimum, k.maximum, used);
}

// A slider's number, clamped to its range (the bounds in single precision as the slider holds
// them): a number that differs from the one used even in single precision is noted.
static void config_apply_slider(slider_widget *s, const char *value, config_outcome *o) {
    double v;
    const char *end;
    if (!util_parse_number(value, &v, &end)) {
        o->refused = "not a number";
        return;
    }
    if (!rest_is_blank(end)) {
        o->refused = "more than a number";
        return;
    }
    widget_slider_parse(s, value);
    if ((float)v != (float)s->value) note_range(o, (float)s->minimum, (float)s->maximum, s->value);
}

static void config_apply_float(const setting_key &k, const char *value, config_outcome *o) {
    double v;
    const char *end;
    if (!util_parse_number(value, &v, &end)) {
        o->refused = "not a number";
        return;
    }
    if (!rest_is_blank(end)) {
        o->refused = "more than a number";
        return;
    }
    double used = v < k.minimum ? k.minimum : v > k.maximum ? k.maximum : v;
    *k.target.real = (float)used;
    if (used != v) note_range(o, k.minimum, k.maximum, used);
}

// A text cut to fit its setting: what the warning says.
static void note_cut(config_outcome *o, int kept) {
    snprintf(o->changed, sizeof o->changed, "longer than %d characters: cut", kept);
}

static void config_apply_buffer(const setting_key &k, const char *value, config_outcome *o) {
    size_t n = strlen(value);
    if ((k.flags & SETTING_TOO_LONG_IGNORED) && n >= (size_t)k.max_length) {
        o->refused = "too long";
        return;
    }
    if (n > (size_t)k.max_length) {
        n = (size_t)k.max_length;
        note_cut(o, k.max_length);
    }
    memcpy(k.target.buffer, value, n);
    k.target.buffer[n] = 0;
}

static const char *select_option(choice_widget *c, const char *value) {
    return widget_choice_select(c, value) ? nullptr : "not one of its options";
}

config_outcome config_apply(const setting_key &k, const char *value) {
    config_outcome o = {};
    switch (k.kind) {
    case SETTING_INT:
        config_apply_int(k, value, &o);
        break;
    case SETTING_FLOAT:
        config_apply_float(k, value, &o);
        break;
    case SETTING_SLIDER:
        config_apply_slider(k.target.slider, value, &o);
        break;
    case SETTING_CHOICE:
        o.refused = select_option(k.target.choice, value);
        break;
    case SETTING_TEXT:
        widget_text_set(k.target.field, value);
        if (strlen(value) > (size_t)k.target.field->max_length) note_cut(&o, k.target.field->max_length);
        break;
    case SETTING_BUFFER:
        config_apply_buffer(k, value, &o);
        break;
    case SETTING_BINDING:
        if (!config_parse_binding(k.target.binding, value)) o.refused = "an axis range that is not a number";
        break;
    case SETTING_TRACK:
        settings.track_key = util_intern(value);
        break;
    case SETTING_USE_FBO:
        if (strcmp(value, "Yes") == 0)
            o.refused = select_option(&settings.render_texture, "Hardware/Direct");
        else if (strcmp(value, "No") == 0)
            o.refused = select_option(&settings.render_texture, "Hardware/Copy");
        else
            o.refused = "neither Yes nor No";
        break;
    case SETTING_IGNORED:
        break;
    }
    return o;
}

int config_apply_value(const setting_key &k, const char *value) {
    return k.kind != SETTING_IGNORED && !config_apply(k, value).refused;
}

// "(min,max)" with two finite numbers, close at its ')': 1; 0 when it does not read; -1 when a
// number is not finite or more than the second number stands before the ')'.
static int config_read_range(const char *value, const char *close, float *minimum, float *maximum) {
    char *end;
    double a = strtod(value + 1, &end);
    if (end == value + 1 || *end != ',') return 0;
    const char *second = end + 1;
    double b = strtod(second, &end);
    if (end == second) return 0;
    if (end + strspn(end, " \t") != close) return -1;
    // A range that does not fit a float is as unusable as one that is not a number.
    float fa = (float)a, fb = (float)b;
    if (!std::isfinite(fa) || !std::isfinite(fb)) return -1;
    *minimum = fa;
    *maximum = fb;
    return 1;
}

int config_parse_binding(control_binding *b, const char *value) {
    while (isspace((unsigned char)*value)) value++;
    const char *key_name = nullptr, *axis_name = nullptr;
    float minimum = 0.0f, maximum = 1.0f;
    const char *close = strchr(value, ')');
    if (value[0] == '(' && close) {
        int read = config_read_range(value, close, &minimum, &maximum);
        if (read < 0) return 0;   // the binding stays as it was
        if (read > 0) {
            axis_name = util_intern(close + 1);
            // Kept as written so the file reads back the same; the frame loop treats such an
            // axis as a switch.
            if (minimum == maximum)
                console_printf("Warning: empty axis range for %s\n", b->label ? b->label : "?");
        }
    }
    if (!axis_name) {
        key_name = util_intern(strncmp(value, "(k)", 3) == 0 ? value + 3 : value);
        minimum = 0.0f;
        maximum = 1.0f;
    }
    b->key_name = key_name;
    b->key_code = -1;
    b->axis_name = axis_name;
    b->axis = nullptr;
    b->axis_min = minimum;
    b->axis_max = maximum;
    return 1;
}

// "key=text\n", the text up to its first line break so that it stays one line.
static int write_text(file_stream *s, const char *key, const char *text) {
    return stream_printf(s, "%s=%.*s\n", key, (int)strcspn(text, "\r\n"), text) >= 0;
}

static int write_binding(file_stream *s, const char *key, const control_binding *b) {
    if (b->key_name) {
        return stream_printf(s, "%s=(k)%.*s\n", key, (int)strcspn(b->key_name, "\r\n"),
                             b->key_name) >= 0;
    }
    if (b->axis_name) {
        return stream_printf(s, "%s=(%f,%f)%.*s\n", key, (double)b->axis_min,
                             (double)b->axis_max, (int)strcspn(b->axis_name, "\r\n"),
                             b->axis_name) >= 0;
    }
    return 1;
}

// The Track choice's text; without a catalogue, the track the configuration named.
static const char *track_text() {
    if (settings.track.option_count > 0) return choice_text(&settings.track);
    return settings.track_key ? settings.track_key : "";
}

int config_write_value(file_stream *s, const setting_key &k) {
    switch (k.kind) {
    case SETTING_INT:
        return stream_printf(s, "%s=%d\n", k.key, *k.target.integer) >= 0;
    case SETTING_FLOAT:
        return stream_printf(s, "%s=%f\n", k.key, (double)*k.target.real) >= 0;
    case SETTING_SLIDER:
        return stream_printf(s, "%s=%f\n", k.key, k.target.slider->value) >= 0;
    case SETTING_CHOICE:
        return write_text(s, k.key, choice_text(k.target.choice));
    case SETTING_TEXT:
        return write_text(s, k.key, k.target.field->text);
    case SETTING_BUFFER:
        return write_text(s, k.key, k.target.buffer);
    case SETTING_BINDING:
        return write_binding(s, k.key, k.target.binding);
    case SETTING_TRACK:
        return write_text(s, k.key, track_text());
    case SETTING_USE_FBO:
    case SETTING_IGNORED:
        return 1;
    }
    return 1;
}

static int config_write_all(file_stream *s) {
    setting_table t = settings_table();
    int good = 1, setup_written = 0;
    for (int i = 0; i < t.count; i++) {
        const setting_key &k = t.keys[i];
        if (k.flags & SETTING_READ_ONLY) continue;
        if (k.flags & SETTING_SETUP) {
            if (!setup_written && !setup_write(s)) good = 0;
            setup_written = 1;
            continue;
        }
        if (!config_write_value(s, k)) good = 0;
    }
    return good;
}

int config_write() {
    path_note_error(0);
    auto write = [](file_stream *s, void *) { return config_write_all(s); };
    char target[VFS_NAME_MAX + 1];
    // A configuration that could not be read stays as it is: the settings go beside it.
    if (path_write_target("@config", target, sizeof target) && path_unreadable(target)) {
        std::string kept = std::string("@") + CONFIG_KEPT_NAME;
        int good = path_replace_file(kept.c_str(), write, nullptr);
        if (good)
            console_printf("Warning: '%s' could not be read and is not written over; the settings are kept in '%s'\n",
                           target, CONFIG_KEPT_NAME);
        else
            console_printf("Warning: couldn't write '%s' (%s)\n", CONFIG_KEPT_NAME, path_last_failure());
        return good;
    }
    int good = path_replace_file("@config", write, nullptr);
    if (!good) console_printf("Warning: couldn't write config (%s)\n", path_last_failure());
    return good;
}

// The configuration's track, when it selects none, is said once the catalogue is known: the Track
// choice stays as it is.
static int config_track_index() {
    const char *key = settings.track_key;
    if (!key || !key[0]) return -1;
    int matches = 0, i = track_find_by_name(key, &matches);
    if (i < 0)
        console_printf("Warning: config line %d: track=%.60s: %s\n", config_track_line, key,
                       matches ? "more than one track has that name" : "no such track is installed");
    return i;
}

int config_select_start_track() {
    int configured = config_track_index();
    if (track_name) {
        int matches = 0, i = track_find_by_name(track_name, &matches);
        if (i < 0) {
            fprintf(stderr,
                    matches ? "Track name '%.900s' matches more than one track\n"
                            : "No track named '%.900s'\n",
                    track_name);
            return 0;
        }
        settings.track.current = i;
        track_name = util_intern(settings.track.options[i]);
        return 1;
    }
    if (configured >= 0) settings.track.current = configured;
    return 1;
}
