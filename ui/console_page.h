// The console page: its input line with the history of lines run, the scroll-back into the
// message log, the chat rule, the command table and the commands that work on files.
#pragma once

#include <cstddef>

#include "core/widget_data.h"

// The lines run: entry 0 is the line being edited, entries 1 and up earlier lines, newest first.
struct console_history_record {
    char entries[100][120];
    int count;      // entries in use, 1..100
    int position;   // the entry the input line shows (0: the line being edited)
};

// One command: its word, how the text after the '/' must match it, and what it does with the
// argument (the text the match leaves); 1 when taken, 0 when not (a command that needs a rider
// where there is none).
struct console_command {
    const char *word;
    int match;   // CONSOLE_EXACT, CONSOLE_PREFIX or CONSOLE_WORD
    int (*run)(const char *argument);
};

extern text_field_widget console_input;   // prompt "> ", 119 characters, insert mode
extern int console_scroll_back;           // lines the view is scrolled back, 0..950
extern console_history_record console_history;
extern double console_last_chat;          // frame_clock of the last chat line sent or tried
// The commands, in the order they are tried.
extern const console_command console_commands[];
extern const int console_command_count;

// Takes one key of the console page: Enter runs the line, Up and Down walk the history, Page Up
// and Page Down scroll the log, anything else edits the line.
void console_edit_key(int code);
// Runs one line typed into the console: 1 when it was taken, 0 when not.
int console_run_line(const char *line);
// A line without the '/' or '\': chat to the race server, at most one every 2 s.
int console_chat(const char *line);
// The command text (after the '/') run through the table: the first row that matches.
int console_run_command(const char *text);
// 1 for the blanks of scanf's white space: space, tab, line feed, vertical tab, form feed, return.
int console_is_blank(char c);
// The argument a row leaves of the command text, or null when the row does not match.
const char *console_match(const console_command &c, const char *text);
// Reads numbers one after the other, as scanf's "%f" (kind 'f') and "%d" (kind 'd') do, into
// out (one per kind): how many were read before the first that is missing, not finite or not
// read whole (a number runs on into more than a blank: "90deg").
int console_scan(const char *text, const char *kinds, double *out);
// The name of a setup or key-frame file in the argument: blanks trimmed, 1..255 characters,
// no '/', '\' or control character, not starting with '.'. 1, or 0 after "Warning: bad file
// name".
int console_file_name(const char *argument, char *out, size_t size);

// The commands that work on files.
int console_cmd_savetrackinfo(const char *argument);
int console_cmd_addkey(const char *argument);
int console_cmd_deletekey(const char *argument);
int console_cmd_clearkeys(const char *argument);
int console_cmd_listkeys(const char *argument);
int console_cmd_writekeys(const char *argument);
int console_cmd_readkeys(const char *argument);
int console_cmd_readsetup(const char *argument);
int console_cmd_writesetup(const char *argument);
int console_cmd_sendfile(const char *argument);
// Reads a key-frame file ('@' name) in place of the keys: CONSOLE_KEYS_READ, or
// CONSOLE_KEYS_PART at the first line that does not give nine finite numbers or past the most
// keys (the keys read before it stay). A last line without its line end is dropped with a
// warning. CONSOLE_KEYS_NONE, the keys unchanged, when the file holds no key before such a
// line (or is empty), and CONSOLE_KEYS_NO_FILE when no file of the name opens.
int console_read_keys(const char *path);
constexpr int CONSOLE_KEYS_READ = 1, CONSOLE_KEYS_PART = 0, CONSOLE_KEYS_NONE = -1, CONSOLE_KEYS_NO_FILE = -2;

constexpr int CONSOLE_INPUT_LENGTH = 119;
constexpr int CONSOLE_SCROLL_BACK_MAX = 950;
constexpr int CONSOLE_HISTORY_MAX = 100;
constexpr int CONSOLE_HISTORY_LINE = 120;
constexpr double CONSOLE_CHAT_INTERVAL = 2.0;   // seconds a chat line must wait for the last
constexpr int CONSOLE_FILE_NAME_MAX = 255;
constexpr int CONSOLE_KEYS_MAX = 65536;          // key frames kept at most
enum console_match_kind { CONSOLE_EXACT, CONSOLE_PREFIX, CONSOLE_WORD };
