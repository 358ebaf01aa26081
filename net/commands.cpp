// The server's command words that set race rules, and sending a file to the server.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/console.h"
#include "core/settings.h"
#include "core/stream.h"
#include "core/vfs.h"
#include "net/client.h"
#include "net/packets.h"
#include "net/reliable.h"
#include "race/demo_format.h"
#include "race/race.h"
#include "race/track.h"

// The one transfer state, shared by net_start_file_transfer, net_transfer_step, net_transfer_close
// and the server's "sendready" and "senddenied" commands.
net_transfer_state net_transfer;

// After leading white space, the word followed by white space or the end: the rest, or null.
static const char *command_word(const char *text, const char *word) {
    while (isspace((unsigned char)*text)) text++;
    size_t n = strlen(word);
    if (strncmp(text, word, n) != 0) return nullptr;
    // The word must end at white space or at the terminator. So "knockouts 5" does not match
    // "knockout", and "erode" alone returns a pointer to the empty rest.
    if (text[n] && !isspace((unsigned char)text[n])) return nullptr;
    return text + n;
}

static void bad_command(const char *text) {
    char line[160];
    // The text is cut to 100 characters, so the warning always fits the 160-byte line.
    snprintf(line, sizeof line, "Warning: bad server command '%.100s'\n", text);
    net_print(line);
}

// "NAME %f" within [low, high], finite: 1 with the number.
static int read_rule(const char *text, const char *name, float low, float high, float *out) {
    // 0 means another command word, so the caller tries the next one. -1 means the word matched
    // but its value was rejected, and the warning is already printed.
    const char *rest = command_word(text, name);
    if (!rest) return 0;
    float v;
    char tail;
    // The trailing " %c" makes any non-space text after the number a second conversion:
    // "off_course_bias 2 x" gives 2 and is rejected, while "off_course_bias 2 " gives 1. A missing
    // number gives 0 or EOF, and NaN or infinity fails isfinite.
    if (sscanf(rest, "%f %c", &v, &tail) != 1 || !std::isfinite(v) || v < low || v > high) {
        bad_command(text);
        return -1;
    }
    *out = v;
    return 1;
}

// One decimal integer, saturated to [-limit, limit] while it is read: 1, or 0 when none.
static int read_saturated(const char **p, long long limit, long long *out) {
    const char *s = *p;
    while (isspace((unsigned char)*s)) s++;
    int negative = 0;
    // Only one sign is taken: "+-5" reaches the digit test with '-' and returns 0, leaving *p
    // unchanged.
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    if (!isdigit((unsigned char)*s)) return 0;
    long long v = 0;
    while (isdigit((unsigned char)*s)) {
        if (v <= limit) v = v * 10 + (*s - '0');
        s++;
    }
    if (v > limit) v = limit;
    *out = negative ? -v : v;
    *p = s;
    return 1;
}

// True for the empty string, so a command with nothing after its arguments passes.
static int only_space(const char *s) {
    while (isspace((unsigned char)*s)) s++;
    return *s == 0;
}

static void knockout(const char *text, const char *rest) {
    int table[16];
    long long last = 0;
    int k = 0;
    for (; k < 16; k++) {
        long long v;
        if (!read_saturated(&rest, NET_KNOCKOUT_MAX + 1LL, &v)) break;
        last = v < 0 ? 0 : v > NET_KNOCKOUT_MAX ? NET_KNOCKOUT_MAX : v;
        table[k] = (int)last;
    }
    // After 16 values the rest of the text is not checked. With fewer values, any non-space
    // leftover rejects the whole command, and fall_delay_table keeps its old contents.
    if (k < 16 && !only_space(rest)) {
        bad_command(text);
        return;
    }
    // Unfilled slots repeat the last value read: "knockout 10 20" gives 10, 20, 20, ... 20. With
    // no values at all, last stays 0 and every slot becomes 0.
    for (; k < 16; k++) table[k] = (int)last;
    // The table is copied only after validation, so a rejected command changes nothing.
    memcpy(fall_delay_table, table, sizeof table);
}

static void erode(const char *text, const char *rest) {
    long long race, rate;
    // A missing race id or rate gets the "Malformed" message rather than bad_command's warning.
    if (!read_saturated(&rest, 1LL << 40, &race) || !read_saturated(&rest, 1LL << 40, &rate)) {
        net_print("Malformed erode command received\n");
        return;
    }
    if (!only_space(rest) || race < 0 || race > 0xffffffffLL || rate < 0 || rate > NET_ERODE_RATE_MAX) {
        bad_command(text);
        return;
    }
    if ((uint32_t)race != net_client.race_id) return;
    // An amount of -1 met by a rate of 0 becomes 0 without a demo record. Every other accepted
    // rate is stored and written to the demo as text, for example "erode 250" with n = 9.
    if (race_state.erode_amount == -1 && rate == 0) {
        race_state.erode_amount = 0;
    } else {
        race_state.erode_amount = (int)rate;
        char record[32];
        int n = snprintf(record, sizeof record, "erode %d", (int)rate);
        net_race.demo_record(DEMO_FRAME_ERODE_COMMAND, record, n);
    }
    // Only a positive amount requests a track reload. Rate 0 stores 0 and requests nothing.
    if (race_state.erode_amount > 0) track_reload_request = 1;
}

static void redirect(const char *text, const char *rest) {
    while (isspace((unsigned char)*rest)) rest++;
    char target[128];
    // snprintf cuts the target to 127 characters. The loop after it then strips trailing white
    // space, so a command holding only spaces ends with n == 0 and is rejected.
    snprintf(target, sizeof target, "%s", rest);
    size_t n = strlen(target);
    while (n > 0 && isspace((unsigned char)target[n - 1])) target[--n] = 0;
    if (n == 0) {
        bad_command(text);
        return;
    }
    memcpy(net_client.redirect_target, target, sizeof target);
    // The redirect is due 10 seconds from now, matching the printed message.
    net_client.redirect_time = net_now() + 10.0;
    char line[200];
    snprintf(line, sizeof line, "Redirecting to '%s' in 10 seconds\n", target);
    net_print(line);
}

static void no_arcade() {
    net_client.arcade_forbidden = 1;
    // The message appears only when the arcade setting is currently on. The flag and the per-slot
    // change below apply either way.
    if (settings.arcade.current) net_print("Arcade physics disabled\n");
    // Only slots that are present and whose kind is 0 have arcade turned off. NET_NO_SLOT serves
    // as the slot count.
    for (int slot = 0; slot < NET_NO_SLOT; slot++)
        if (net_race.rider_kind(slot) == 0 && net_race.rider_present(slot)) net_race.arcade_off(slot);
}

void net_handle_command(const char *text) {
    const char *rest;
    float v;
    int read;
    // "no_arcade" and "sendready" must match exactly, with no surrounding spaces. The other words
    // go through command_word, so leading spaces and arguments are allowed. The first match wins,
    // and unknown text is ignored silently.
    if (strcmp(text, "no_arcade") == 0) {
        no_arcade();
    } else if ((read = read_rule(text, "off_course_bias", 0.0f, 3600.0f, &v)) != 0) {
        if (read == 1) off_course_bias = v;
    } else if ((read = read_rule(text, "off_course_scale", 0.0f, 1000.0f, &v)) != 0) {
        if (read == 1) off_course_scale = v;
    } else if ((rest = command_word(text, "knockout"))) {
        knockout(text, rest);
    } else if ((rest = command_word(text, "erode"))) {
        erode(text, rest);
    } else if (strcmp(text, "sendready") == 0) {
        // Sending starts only here, after the server replies to "sendfile". net_transfer_step
        // still does nothing unless a file is open.
        net_transfer.sending = 1;
    } else if (command_word(text, "senddenied")) {
        net_print("Send file denied\n");
        net_transfer_close();
    } else if ((rest = command_word(text, "redirect"))) {
        redirect(text, rest);
    }
}

void net_transfer_close() {
    // With no open file this only clears the fields, so repeated calls are harmless.
    if (net_transfer.file) stream_close((file_stream *)net_transfer.file);
    net_transfer.file = nullptr;
    net_transfer.text[0] = 0;
    net_transfer.sending = 0;
}

int net_start_file_transfer(file_stream *file, const char *name) {
    net_transfer_close();
    // A null file returns 0 with nothing to close.
    if (!file) return 0;
    if (!net_connected() || !name || !*name) {
        stream_close(file);
        return 0;
    }
    // The "namefile" text is stored now but sent only after the last part, by net_transfer_step.
    // The name is cut to 1000 characters.
    snprintf(net_transfer.text, sizeof net_transfer.text, "namefile %.1000s", name);
    // The 8 bytes of "sendfile" are sent without a terminator. sending stays 0 until the server
    // answers "sendready".
    if (!net_queue_message(NET_MSG_COMMAND, "sendfile", 8)) {
        stream_close(file);
        net_transfer.text[0] = 0;
        return 0;
    }
    net_transfer.file = file;
    // A time of 0 lets the first part go on the first step after "sendready".
    net_transfer.next_part_time = 0.0;
    return 1;
}

// 1 while a message of the transfer waits in the outgoing queue.
static int transfer_waiting() {
    const net_reliable_state &r = net_reliable;
    for (int i = 0; i < r.queue_count; i++) {
        const net_packet &p = r.queue[(r.queue_first + i) % NET_QUEUE_MAX];
        // Byte 13 is a client message's type byte. Any queued command message, not only a file
        // part, holds back the next part, so parts go out one at a time, each after the one before
        // is acknowledged.
        if (p.length > NET_RELIABLE_HEAD && p.data[NET_RELIABLE_HEAD] == NET_MSG_COMMAND) return 1;
    }
    return 0;
}

void net_transfer_step() {
    net_transfer_state &t = net_transfer;
    if (!t.sending || !t.file || net_client.socket < 0) return;
    double now = net_now();
    // At most one part every 0.25 seconds, and never when the queue is full, since
    // net_queue_message would refuse it.
    if (now < t.next_part_time || transfer_waiting() || net_reliable.queue_count >= NET_QUEUE_MAX)
        return;
    t.next_part_time = now + 0.25;
    static const char PART[] = "sendpart -";
    // The buffer holds the 10-byte "sendpart -" prefix plus 256 file bytes, 266 in all, which is
    // below the 466-byte payload limit, so no part is cut.
    unsigned char m[sizeof PART - 1 + NET_FILE_PART];
    memcpy(m, PART, sizeof PART - 1);
    int n = stream_read((file_stream *)t.file, m + sizeof PART - 1, NET_FILE_PART);
    if (n > 0) {
        net_queue_message(NET_MSG_COMMAND, m, (int)(sizeof PART - 1) + n);
        return;
    }
    // A read of 0 or less ends the transfer. The file is closed, the stored "namefile" text
    // follows the last part, and the state returns to idle.
    stream_close((file_stream *)t.file);
    t.file = nullptr;
    net_queue_message(NET_MSG_COMMAND, t.text, (int)strlen(t.text));
    t.text[0] = 0;
    t.sending = 0;
}
