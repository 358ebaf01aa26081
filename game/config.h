// The configuration file "@config" and the start-up helpers that feed settings: the display
// modes behind the Video Mode choice and the fingerprint of the stock collision shapes.
#pragma once

#include <map>
#include <string>

#include "core/settings.h"
#include "core/stream.h"
#include "game/settings_table.h"

struct display_mode;

// One option of the Video Mode choice: its size (0 x 0 for the first two) and its text.
struct video_mode_entry {
    int width, height;
    char text[24];
};

// One block: count entries, then count pointers to their texts (the choice's options).
struct video_mode_list {
    int count;
    video_mode_entry *entries;
    const char **texts;
};

extern video_mode_list video_modes;
// 1 when the stock collision shapes have the build's fingerprint.
extern int stock_models_match;

// Builds the Video Mode options from display-mode rows ended by an all-zero row (null: none):
// "Default Fullscreen", "Windowed", then every row with the first row's bits as "%dx%d".
void config_build_video_modes(const display_mode *rows);
// The window size of a Video Mode option; 0 x 0 for the first two and for an unknown index.
void config_video_mode_size(int index, int *width, int *height);

// Reads "@config" when it exists (an empty one passed over for the one it shadows). One that is
// there but can't be read (or is larger than CONFIG_FILE_MAX) is said and not written over.
void config_read();
// Opens a file of key=value lines ("@config", a setup) as stream_open_unless_empty does; one
// larger than CONFIG_FILE_MAX is refused by its size, unread, and noted as a file that could not
// be read (path_note_unreadable), so no save writes over it.
file_stream *config_open(const char *name, bool *found_empty = nullptr);
// After the last line: 1 when the reading stopped at CONFIG_FILE_MAX bytes (data that unpacks
// larger than it is), noted as config_open notes a file too large.
int config_read_past_end(file_stream *s);
// The line each key of a file was last given on: a key given again names the line it
// replaces ("Warning: <kind> line N: <key>: given again on line M: not used"), the last kept.
using config_key_lines = std::map<std::string, int>;
void config_note_key(config_key_lines *lines, const char *kind, const char *key, int number);
// One line of at most CONFIG_LINE_MAX bytes into line (CONFIG_LINE_MAX + 1 bytes), without its
// line feed: 1 for a line (the last one with or without its line feed), 0 at the end of the file
// (an empty last line after the last line feed is no line). A longer line gives CONFIG_LINE_REFUSED,
// its first CONFIG_LINE_MAX bytes in line and the rest read past, and one warning naming the
// file by kind ("config", "setup") and the line by its number: its value is not to be used. A
// line holding a NUL byte is refused alike (a text would end there, what follows it lost).
// Nothing past CONFIG_FILE_MAX bytes of the file is read: 0 there.
int config_read_line(file_stream *s, char *line, const char *kind, int number);
// Splits a "key=value" line at its first '=', the value's carriage returns and line feeds cut
// from its end: the value, or null for a line without '='.
char *config_split_line(char *line);
// Rewrites "@config" through a temporary: 1, or 0 with the old file kept and a warning. When
// "@config" could not be read it is left as it is and the settings go to "@config.kept" (said).
int config_write();
// What became of a value read for a key.
struct config_outcome {
    const char *refused;   // null when the value was taken; else why not, in a few words ("not a
                           // number"): the setting stays as it was
    char changed[96];      // "" when taken as the file says it; else what was used instead
                           // ("outside 10 to 170: 170 used", "longer than 63 characters: cut")
};

// Applies one value to a key's record by the key's kind: 1 when the value was taken.
int config_apply_value(const setting_key &k, const char *value);
// The same, with what became of it (a key read and ignored takes every value as it stands).
config_outcome config_apply(const setting_key &k, const char *value);
// What a warning says of it: why the value was refused, or what was used instead; null when
// the value was taken as it stands.
const char *config_outcome_note(const config_outcome &o);
// Writes one key's line ("key=value\n"): 1, or 0 on a write error. A binding with neither key
// nor axis writes nothing.
int config_write_value(file_stream *s, const setting_key &k);
// Fills a binding from its written form: "(k)name", "(min,max)axis" or a bare key name: 1, or 0
// with the binding as it was when a range number is not finite.
int config_parse_binding(control_binding *b, const char *value);
// Selects in the Track choice the track named by track_name (--track), else by the
// configuration's "track" (a name that selects nothing leaves the choice as it is, with a
// warning naming its line).
// 0 when --track names no track or more than one (said on standard error): start-up ends.
int config_select_start_track();

// The RIPEMD-160 of the seven stock shape files as the file index finds them, a missing file
// skipped, as 40 lower-case hex digits.
void util_stock_models_digest(char out[41]);
// Computes the stock-shape fingerprint and sets stock_models_match.
void util_check_stock_models();

constexpr int CONFIG_LINE_MAX = 2048;   // bytes of a line read; a longer line is not used
constexpr int CONFIG_FILE_MAX = 1 << 20;   // bytes of a configuration or setup file read
constexpr const char *CONFIG_KEPT_NAME = "config.kept";   // beside a "config" that can't be read
constexpr int CONFIG_LINE_REFUSED = 2;  // config_read_line: a line too long, or holding a NUL byte
