// The message log: console lines go to the log file and into the ring.
#include "core/console.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/globals.h"
#include "platform/plyx.h"

message_log console_log;
int spam_filter = 1;

void console_clear() {
    memset(&console_log, 0, sizeof console_log);
}

static thread_local int *muted_count = nullptr;   // this thread's lines are counted here

void console_mute(int *count) {
    muted_count = count;
}

int console_hides_spam(const char *text) {
    return spam_filter && text && strstr(text, "[SPAM]");
}

// Where a name quoted in the text ends: the quote after the opening one at i that no letter or
// digit follows ("can't" and "Joe's" hold no quote of a name); npos when none does.
static size_t closing_quote(const std::string &t, size_t i) {
    for (size_t j = t.find('\'', i + 1); j != std::string::npos; j = t.find('\'', j + 1))
        if (j + 1 == t.size() || !isalnum((unsigned char)t[j + 1])) return j;
    return std::string::npos;
}

// A byte that continues a UTF-8 character: no cut falls before it.
static bool continues(const std::string &t, size_t i) {
    return i < t.size() && ((unsigned char)t[i] & 0xC0) == 0x80;
}

// The line as the ring keeps it: a line longer than CONSOLE_LINE_SIZE - 1 bytes first shortens the
// names it quotes to their beginning and end around "...", the longest ones to one length, so
// that what is said of them stays; only then is it cut.
static std::string console_fit_line(const std::string &text) {
    const size_t room = CONSOLE_LINE_SIZE - 1, least = CONSOLE_NAME_KEPT + 3;
    std::vector<std::pair<size_t, size_t>> names;   // where each quoted name begins, its length
    for (size_t i = text.find('\''); i != std::string::npos; i = text.find('\'', i + 1)) {
        if (i > 0 && isalnum((unsigned char)text[i - 1])) continue;   // no opening quote
        size_t j = closing_quote(text, i);
        if (j == std::string::npos) break;
        names.push_back({i + 1, j - i - 1});
        i = j;
    }
    // The longest length every name is brought down to that frees the bytes wanted.
    size_t excess = text.size() - room, length = least;
    auto freed = [&](size_t cap) {
        size_t n = 0;
        for (const auto &name : names) n += name.second > cap ? name.second - cap : 0;
        return n;
    };
    for (size_t hi = text.size(); length < hi;) {
        size_t mid = (length + hi + 1) / 2;
        if (freed(mid) >= excess) length = mid; else hi = mid - 1;
    }
    std::string t = text;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (name->second <= length) continue;
        size_t kept = length - 3, begin = name->first, end = begin + name->second;
        size_t head = begin + kept / 2, tail = end - (kept - kept / 2);
        while (head > begin && continues(t, head)) head--;
        while (tail < end && continues(t, tail)) tail++;
        t = t.substr(0, head) + "..." + t.substr(tail);
    }
    if (t.size() > room) {
        size_t n = room;
        while (n > 0 && continues(t, n)) n--;
        t.resize(n);
    }
    return t;
}

void console_print(const char *text) {
    if (!text) return;
    if (muted_count) {
        ++*muted_count;
        return;
    }
    size_t len = strlen(text);
    const char *reset = strchr(text, 27) ? "\033[0m" : "";
    if (len > 0 && text[len - 1] == '\n')
        plyx_log("%s%s", text, reset);
    else
        plyx_log("%s%s\n", text, reset);

    char *line = console_log.lines[console_log.head];
    console_log.head = (console_log.head + 1) % CONSOLE_LINES;
    if (len < CONSOLE_LINE_SIZE) {
        memcpy(line, text, len + 1);
    } else {
        std::string fitted = console_fit_line(text);
        memcpy(line, fitted.c_str(), fitted.size() + 1);
    }
    if (console_log.visible_count < message_lines) console_log.visible_count++;
    console_log.expiry = frame_clock + 2.0;
}

void console_printf(const char *format, ...) {
    char text[CONSOLE_PRINTF_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    console_print(text);
}

void console_clean_text(char *out, size_t size, const char *text) {
    if (size == 0) return;
    size_t n = 0;
    for (const char *p = text; *p && n + 1 < size; p++) {
        unsigned char c = (unsigned char)*p;
        if (c == '\n' && p[1] == 0) {
            out[n++] = '\n';
        } else if (c < 32 || c == 127) {
            if (n + 2 >= size) break;
            out[n++] = '^';
            out[n++] = (char)(c ^ 0x40);
        } else {
            out[n++] = (char)c;
        }
    }
    out[n] = 0;
}

void console_expire() {
    if (frame_clock > console_log.expiry && console_log.visible_count > 0) {
        console_log.visible_count--;
        console_log.expiry = frame_clock + 5.0;
    }
}
