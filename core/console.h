// The message log: the ring of console lines the HUD and the console page show.
#pragma once

#include <cstddef>

struct message_log {
    char lines[1000][256];
    int head;            // line the next message overwrites
    int visible_count;   // newest lines the HUD shows, 0..message_lines
    double expiry;       // frame_clock time at which visible_count next drops
};

extern message_log console_log;
extern int spam_filter;  // 1: the server's chat lines containing "[SPAM]" are dropped

void console_clear();
// Logs the text whole and keeps it in the ring as one line of at most CONSOLE_LINE_SIZE - 1
// bytes: a longer line first shortens the names it quotes ('...') to their first and last bytes
// around "...", the longest ones to one length and none below CONSOLE_NAME_KEPT bytes, so that
// what it says of them stays; only then is it cut.
void console_print(const char *text);
// Whether a line of the race server's chat (or of a setup change report, which other riders see
// there) is hidden by the spam filter: it is on and the text holds "[SPAM]". Every other line
// is printed whatever it holds.
int console_hides_spam(const char *text);
// console_print of a formatted line (cut to CONSOLE_PRINTF_SIZE - 1 bytes).
void console_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Copies text into out (size bytes, cut to fit) with every control byte (below 32, and 127) but
// a final newline shown as '^' and a letter, as `cat -v` does: ESC as "^[", BEL "^G", DEL "^?".
// Texts from outside (the race server, demos) pass through it before they are printed, so they
// can neither colour the console nor drive the terminal that shows the log.
void console_clean_text(char *out, size_t size, const char *text);
// Lines this thread prints while it holds a counter here are only counted in it, neither shown
// nor logged (work done ahead on another thread, done again in place when it had anything to
// say); null shows them again.
void console_mute(int *count);
// Run once per frame-loop pass: lets the oldest visible line go when its time is up.
void console_expire();

constexpr int CONSOLE_LINES = 1000;
constexpr int CONSOLE_LINE_SIZE = 256;
constexpr int CONSOLE_PRINTF_SIZE = 4096;
constexpr size_t CONSOLE_NAME_KEPT = 40;   // bytes of a quoted name a long line keeps, at least
