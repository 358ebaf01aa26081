// The fake race server: sockets on the loopback, the protocol played with one client, the
// reliable channel, file receiving, the replay rider and the outgoing faults.
#include "tests/support/fake_race_server.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

#include "core/tick.h"

// Reads four bytes as a little-endian word, byte 0 lowest: the bytes 01 02 00 00 give 0x0201.
static uint32_t get32(const uint8_t *p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static int open_bound(int port) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, (sockaddr *)&a, sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The struct is reset first, so a reused server keeps no client, queue or records from an earlier
// run. A track hash failure returns 0 before any socket opens. The echo shift's result is not
// checked, so it stays zero when the track can't be read. Both sockets must open; otherwise stop
// closes whichever one did.
int fake_server_start(fake_server *s, const fake_server_config &config) {
    *s = fake_server();
    s->config = config;
    if (!fake_track_hash(config.track.c_str(), s->track_hash)) return 0;
    fake_track_echo_shift(config.track.c_str(), config.local_slot, &s->echo);
    s->socket = open_bound(config.port);
    s->stranger = open_bound(0);
    if (s->socket < 0 || s->stranger < 0) {
        fake_server_stop(s);
        return 0;
    }
    sockaddr_in a = {};
    socklen_t n = sizeof a;
    // With config.port 0 the bound port is known only from the socket, and tests read it from
    // s->port.
    getsockname(s->socket, (sockaddr *)&a, &n);
    s->port = ntohs(a.sin_port);
    return 1;
}

// Resetting both descriptors to -1 lets stop run twice, and it makes a later poll return 0 at
// once.
void fake_server_stop(fake_server *s) {
    if (s->socket >= 0) close(s->socket);
    if (s->stranger >= 0) close(s->stranger);
    s->socket = s->stranger = -1;
}

// Returns whole ticks since the first ready, truncated: half a second after it gives half of
// TICKS_PER_SECOND, rounded down. Before any ready (race_start_time -1) and at that very instant
// it returns 0.
uint32_t fake_server_tick(const fake_server *s, double now) {
    if (s->race_start_time < 0 || now <= s->race_start_time) return 0;
    return (uint32_t)((now - s->race_start_time) * TICKS_PER_SECOND);
}

// What a datagram the server sends tells the client, and so what its answers must carry.
static void note_sent(fake_server *s, const std::vector<uint8_t> &b) {
    // Each case checks the packet's size before it reads words, so a cut datagram from the hostile
    // table leaves the view unchanged. The accepted slot and word recorded here are what
    // fake_decode then demands in every client header.
    if (b.empty()) return;
    switch (b[0]) {
    case 2:
        if (b.size() >= 13) {
            s->accepted = 1;
            s->session_slot = get32(&b[1]);
            s->session_word = get32(&b[5]);
        }
        break;
    case 4:
        if (b.size() >= 37) {
            s->race_id = get32(&b[1]);
            s->rider_slots_sent.clear();
            s->newest_tick_sent = 0;
            s->replays.clear();   // a new race's clock starts again
        }
        break;
    case 6:
        // The rider slot sits after the race id. fake_decode accepts a bike ack only for a slot
        // listed here.
        if (b.size() >= 9) s->rider_slots_sent.push_back(get32(&b[5]));
        break;
    case 10:
    case 11:
        // Only the current race's ticks count, and the value only rises. A flood datagram for
        // another race leaves it alone, and fake_decode then allows any client-echoed server tick
        // up to it.
        if (b.size() >= 13 && get32(&b[1]) == s->race_id && get32(&b[5]) > s->newest_tick_sent)
            s->newest_tick_sent = get32(&b[5]);
        break;
    case 14:
        // A restart only moves the race id forward, so the hostile "restart to the same race" row
        // changes nothing.
        if (b.size() >= 5 && get32(&b[1]) > s->race_id) s->race_id = get32(&b[1]);
        break;
    }
}

static void send_raw(int fd, const sockaddr_in &to, const std::vector<uint8_t> &b) {
    sendto(fd, b.data(), b.size(), 0, (const sockaddr *)&to, sizeof to);
}

// Noting the send and recording the reliable sequence happen before the client check. Resent
// copies add their sequence again, and fake_decode only asks whether an acked sequence appears at
// all. sent_count counts only datagrams that actually go to a client, and the faults' nth is
// matched against it.
void fake_server_send(fake_server *s, const std::vector<uint8_t> &bytes, int note) {
    if (note) note_sent(s, bytes);
    if (bytes.size() >= 6 && bytes[0] == 17) s->sequences_sent.push_back(get32(&bytes[1]));
    if (s->socket < 0 || !s->have_client) return;
    s->sent_count++;
    // A dropped send returns with any held-back datagram still waiting. A duplicate sends an extra
    // copy and then falls through to the normal send. A reorder keeps this datagram and sends it
    // right after the next one that goes out.
    for (const fake_fault &f : s->faults) {
        if (f.nth != s->sent_count) continue;
        if (f.kind == FAKE_DROP) return;
        if (f.kind == FAKE_DUPLICATE) send_raw(s->socket, s->client, bytes);
        if (f.kind == FAKE_REORDER) {
            s->held_back = bytes;
            return;
        }
    }
    send_raw(s->socket, s->client, bytes);
    if (!s->held_back.empty()) {
        send_raw(s->socket, s->client, s->held_back);
        s->held_back.clear();
    }
}

// The stranger socket has its own port, so the client sees another source. No fault, note or count
// applies to it.
void fake_server_send_stranger(fake_server *s, const std::vector<uint8_t> &bytes) {
    if (s->stranger >= 0 && s->have_client) send_raw(s->stranger, s->client, bytes);
}

// Sequences follow call order. resend_time 0 makes the next poll send the packet at once if it
// heads the queue. Only the head is ever on the wire.
void fake_server_queue_reliable(fake_server *s, int message_type, const std::string &payload) {
    s->queue.push_back({fake_reliable(s->next_sequence++, message_type, payload), 0});
}

// The phase is set before the send. The track goes out again only when the client's type-14 ack
// reaches answer.
void fake_server_restart(fake_server *s, uint32_t race_id) {
    s->phase = FAKE_RESTARTING;
    fake_server_send(s, fake_restart(race_id));
}

// The pointers point into s->received, so a later poll that grows the vector can invalidate them.
std::vector<const fake_packet *> fake_server_packets(const fake_server *s, int type) {
    std::vector<const fake_packet *> out;
    for (const fake_packet &k : s->received)
        if (k.type == type && !k.from_stranger) out.push_back(&k);
    return out;
}

void fake_echo_move(const fake_echo_shift &echo, uint8_t state[39]) {
    // The negated test also skips a NaN extent, not just 0.
    if (!(echo.extent > 0)) return;
    const int64_t top = 16777215;   // the 24-bit steps of a packed coordinate
    for (int i = 0; i < 3; i++) {
        uint8_t *p = state + 3 * i;
        int64_t v = (int64_t)p[0] | (int64_t)p[1] << 8 | (int64_t)p[2] << 16;
        // The shift becomes a number of 24-bit steps. With extent 1000 and shift 10:
        // 10/1000*16777215 = 167772.15, which rounds to 167772. The sum is clamped to 0..top.
        v += (int64_t)std::llround(echo.shift[i] / echo.extent * (double)top);
        v = v < 0 ? 0 : v > top ? top : v;
        for (int b = 0; b < 3; b++) p[b] = (uint8_t)(v >> (8 * b));
    }
}

std::string fake_replay_info(const std::string &client_info) {
    // The name is everything after the last newline. "a|b|c|d|e\n12\nSam" becomes
    // "a|b|c|d|e\n12\nEcho Sam", with the new name cut to 63 characters. A text with no newline
    // gets FAKE_RIDER_INFO.
    size_t name = client_info.rfind('\n');
    if (name == std::string::npos) return FAKE_RIDER_INFO;
    return client_info.substr(0, name + 1) + ("Echo " + client_info.substr(name + 1)).substr(0, 63);
}

static void send_track(fake_server *s, uint32_t race_id) {
    const fake_server_config &c = s->config;
    fake_server_send(s, fake_track(race_id, c.race_time, c.race_laps, c.gate_drop_tick,
                                   s->track_hash, c.track));
    // note_sent has already cleared the rider list and the replays by the time the phase moves on.
    s->phase = FAKE_RIDERS;
}

// The next rider info after the given index, or the race start when every rider is known.
static void send_next_rider(fake_server *s, uint32_t after) {
    // There is only one rider, the session slot plus one. after 160 is the first request (type 5).
    // A bike ack below that slot asks again. With session slot 2, a type 5 sends rider 3's info,
    // and an ack for 3 sends the race start. A rider slot of 160 or more means no rider at all.
    uint32_t rider = s->session_slot + 1;
    if (rider < 160 && (after == 160 || after < rider)) {
        fake_server_send(s, fake_rider_info(s->race_id, rider, fake_replay_info(s->client_info)));
        return;
    }
    fake_server_send(s, fake_race_start(s->race_id, s->config.local_slot, s->client_info));
    s->phase = FAKE_STARTING;
}

// The client's reliable message, taken once and in order.
static void take_message(fake_server *s, const fake_packet &k) {
    // Every taken message is logged before the file commands are handled. A part or name arriving
    // outside a transfer is logged as an error but still applied.
    s->messages.push_back({k.message_type, k.text});
    if (k.message_type == 3) s->client_info = k.text;
    if (k.message_type != 24) return;
    const std::string &t = k.text;
    if (t == "sendfile") {
        // "sendfile" always restarts the buffers. The answer goes out on the reliable queue, not
        // raw.
        s->file_open = !s->config.send_denied;
        s->file_bytes.clear();
        s->file_name.clear();
        s->file_parts.clear();
        fake_server_queue_reliable(s, 24, s->config.send_denied ? "senddenied" : "sendready");
    } else if (t.compare(0, 10, "sendpart -") == 0) {
        if (!s->file_open) s->errors.push_back("file part without a transfer");
        s->file_bytes += t.substr(10);
        s->file_parts.push_back((int)t.size() - 10);
    } else if (t.compare(0, 9, "namefile ") == 0) {
        if (!s->file_open) s->errors.push_back("file name without a transfer");
        s->file_name = t.substr(9);
        s->file_open = 0;
    }
}

static void answer(fake_server *s, const fake_packet &k, double now) {
    const fake_server_config &c = s->config;
    switch (k.type) {
    case 0:
        // A contact with a new nonce, or any contact before an accept, returns the phase to IDLE.
        // A repeated contact with the same nonce after an accept keeps the phase, though the
        // answer is still sent again.
        if (!s->accepted || k.nonce != s->nonce) {
            s->nonce = k.nonce;
            s->phase = FAKE_IDLE;
        }
        if (c.accept == FAKE_FULL) fake_server_send(s, fake_full());
        else if (c.accept == FAKE_REDIRECT) fake_server_send(s, fake_redirect(k.nonce, c.redirect_text));
        else {
            fake_server_send(s, fake_accept(c.client_slot, c.connection_word,
                                            c.accept == FAKE_VERSION_7 ? 7 : 6));
            s->phase = FAKE_INFO;
        }
        break;
    case 3:
        s->client_info = k.text;
        // A race id already sent (nonzero) wins over the configured one, so the client info after
        // a restart keeps the new race.
        if (s->phase == FAKE_INFO || s->phase == FAKE_RIDERS) send_track(s, s->race_id ? s->race_id : c.race_id);
        break;
    case 5:
        if (s->phase == FAKE_RIDERS || s->phase == FAKE_STARTING) send_next_rider(s, 160);
        break;
    case 7:
        if (s->phase == FAKE_RIDERS || s->phase == FAKE_STARTING) send_next_rider(s, k.rider_index);
        break;
    case 9:
        // Only the first ready fixes the clock's zero, so later readies and restarts continue the
        // same tick count.
        if (s->race_start_time < 0) s->race_start_time = now;
        s->phase = FAKE_RACING;
        fake_server_send(s, fake_race_info(s->race_id, fake_server_tick(s, now), 0));
        break;
    case 11: {
        s->phase = FAKE_RACING;
        // last_client_tick only rises, so a reordered older state can't lower it.
        if (k.client_tick > s->last_client_tick) s->last_client_tick = k.client_tick;
        fake_state_record r = {};
        r.slot = (uint16_t)(s->session_slot + 1);
        uint32_t tick = fake_server_tick(s, now);
        // A client that runs ahead of the server gets ping 0 instead of a wrapped value.
        r.ping = (uint16_t)(tick > k.client_tick ? (tick - k.client_tick) & 0xffff : 0);
        // The replay rider's record of this state waits for its tick: sent when the client's
        // clock reaches it, the replay rider rides the client's moves the delay behind, where
        // the client shows it (a record far ahead of the clock marks a rider not yet there).
        fake_server::replay later = {k.client_tick + (uint32_t)(c.replay_delay * TICKS_PER_SECOND), {}};
        // fake_decode demands exactly 60 bytes for type 11, so the 39 bytes copied from offset 21
        // stay inside the datagram.
        memcpy(later.state, k.bytes.data() + 21, 39);
        fake_echo_move(s->echo, later.state);
        // The queue is capped at 4096 entries; states beyond that are dropped and never replayed.
        if (s->replays.size() < 4096) s->replays.push_back(later);
        std::vector<fake_state_record> records;
        size_t due = 0;
        while (due < s->replays.size() && s->replays[due].tick <= k.client_tick) due++;
        // With no valid rider slot, nothing is sent, but the due entries are still erased.
        if (due > 0 && s->session_slot + 1 < 160) {
            r.tick = s->replays[due - 1].tick;
            memcpy(r.state, s->replays[due - 1].state, 39);
            records.push_back(r);
        }
        s->replays.erase(s->replays.begin(), s->replays.begin() + (long)due);
        // A bundle goes out for every state, empty or not, echoing the client's tick.
        fake_server_send(s, fake_state_bundle(s->race_id, tick, k.client_tick, records));
        break;
    }
    case 13:
        fake_server_restart(s, s->race_id + 1);
        break;
    case 14:
        if (s->phase == FAKE_RESTARTING || s->phase == FAKE_RIDERS) send_track(s, s->race_id);
        break;
    case 15:
        s->phase = FAKE_GONE;
        fake_server_send(s, fake_disconnect());
        break;
    case 17:
        // Acks go even to repeated sequences, so a client whose ack was lost stops resending. Only
        // the expected sequence is taken, so a repeat is never taken twice. Sequences ahead
        // already failed in decode and never get here.
        if (!c.withhold_acks) fake_server_send(s, fake_ack(k.sequence));
        if (k.sequence == s->expected_sequence) {
            s->expected_sequence++;
            take_message(s, k);
        }
        break;
    case 18:
        // A stale or foreign ack leaves the queue alone. After a match, the next head's
        // resend_time of 0 sends it on the next poll.
        if (!s->queue.empty() && get32(&s->queue[0].bytes[1]) == k.sequence)
            s->queue.erase(s->queue.begin());
        break;
    }
}

// Reads until recvfrom fails, which on the nonblocking socket is when nothing is left. The static
// buffer holds any UDP datagram and is shared, which fits the single-threaded use.
static int read_socket(fake_server *s, int fd, int stranger, double now) {
    int count = 0;
    static uint8_t buffer[65536];
    for (;;) {
        sockaddr_in from = {};
        socklen_t n = sizeof from;
        ssize_t got = recvfrom(fd, buffer, sizeof buffer, 0, (sockaddr *)&from, &n);
        if (got < 0) break;
        count++;
        // Each datagram is judged against the server's view as it stands before this datagram's
        // answer, so answers to earlier datagrams in the same drain count.
        fake_packet k = fake_decode(s, buffer, (int)got, now);
        k.sender = from;
        k.from_stranger = stranger;
        if (stranger) k.error = "datagram to the stranger socket";
        if (!stranger && k.type == 0 && k.error.empty()) {
            // A contact names the client: a new address or nonce starts a new session.
            if (!s->have_client || from.sin_port != s->client.sin_port ||
                from.sin_addr.s_addr != s->client.sin_addr.s_addr) {
                // Only a new address resets the session. fake_decode then demands slot 160 and
                // word 0 until a new accept is sent.
                s->accepted = 0;
                s->session_slot = 160;
                s->session_word = 0;
            }
            s->client = from;
            s->have_client = 1;
        } else if (!stranger && s->have_client &&
                   (from.sin_port != s->client.sin_port ||
                    from.sin_addr.s_addr != s->client.sin_addr.s_addr) &&
                   k.error.empty()) {
            k.error = "datagram from an address that sent no contact";
        }
        if (!k.error.empty())
            s->errors.push_back("type " + std::to_string(k.type) + " (" +
                                std::to_string(k.bytes.size()) + " bytes): " + k.error);
        // Malformed datagrams are recorded too, so tests can find them in received.
        s->received.push_back(k);
        // The reliable channel runs even for a scripted server.
        if (k.error.empty() && !stranger && !s->silent &&
            (s->config.auto_play || k.type == 17 || k.type == 18))
            answer(s, s->received.back(), now);
    }
    return count;
}

int fake_server_poll(fake_server *s, double now) {
    if (s->socket < 0) return 0;
    int count = read_socket(s, s->socket, 0, now) + read_socket(s, s->stranger, 1, now);
    // Silent mode never resends. A resend is not noted again, but its sequence is still recorded
    // in fake_server_send.
    if (!s->silent && !s->queue.empty() && now >= s->queue[0].resend_time) {
        s->queue[0].resend_time = now + 0.5;
        fake_server_send(s, s->queue[0].bytes, 0);
    }
    return count;
}
