// The receive pass and the dispatch of the race server's datagrams by type.
#include "net/packets.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "bike/packed_state.h"
#include "bike/rider.h"
#include "core/console.h"
#include "core/settings.h"
#include "core/tick.h"
#include "core/util.h"
#include "net/client.h"
#include "net/reliable.h"
#include "net/wire.h"
#include "race/catalogue.h"
#include "race/demo.h"
#include "race/history.h"
#include "race/race.h"
#include "race/start_gate.h"
#include "race/timing.h"
#include "race/track_hash.h"
#include "terrain/erode.h"

// Counters of datagrams that net_dispatch drops: those from an address other than the server's,
// and those shorter than their type requires.
long long net_foreign_datagrams = 0;
long long net_short_datagrams = 0;

// Adapts race_reset to the table's three-argument entry. It passes the current demo-recording
// setting and fixed values for the other arguments.
static int race_reset_online(const int *roles, int race_time, int laps) {
    return race_reset(roles, 0, settings.record_demo.current, race_time, laps, -1);
}

// The entries are positional, so their order must follow the member order of net_race_table.
const net_race_table NET_RACE = {
    race_reset_online,
    add_state_to_history,
    history_clear_all,
    [](int slot, int index, int tick) {
        // When rider_set_timing_tic returns nonzero, timing entries after this index are dropped.
        if (rider_set_timing_tic(slot, index, tick)) rider_truncate_timing(slot, index + 1);
    },
    race_update_standings,
    erode_queue_message,
    demo_write_record,
    rider_has_bike,
    [](int slot) { return rider_status[slot]; },
    [](int slot) { bike_set_arcade(&rider_table[slot], 0); },
    rider_timing_count,
    rider_timing_tic,
    [](int slot, unsigned char out[39]) { bike_pack_state(&rider_table[slot], out); },
};
// A writable copy: callers go through net_race, so an entry can be replaced without touching
// NET_RACE.
net_race_table net_race = NET_RACE;

// ---- The simulated loss: a generator of our own (xorshift), never the race's -------------
static uint32_t loss_state = 0x9e3779b9u;

void net_loss_seed(uint32_t seed) {
    // A seed of 0 becomes 1, because xorshift from state 0 stays 0 forever.
    loss_state = seed ? seed : 1u;
}

int net_loss_drops(int percent) {
    uint32_t x = loss_state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    loss_state = x;
    // x % 100 lies in 0..99, so percent 0 never drops and 100 always drops. Each call advances the
    // state whether or not it drops.
    return (int)(x % 100u) < percent;
}

// ---- The delayed datagrams of the simulated lag: a ring in arrival order ------------------
struct delayed_packet {
    double arrival;
    int length;
    net_address from;
    unsigned char data[NET_DATAGRAM_MAX + 1];
};

// Allocated by receive_delayed on first use and kept for the rest of the run.
static delayed_packet *delayed = nullptr;   // NET_DELAY_SLOTS, made on first use
static int delayed_first = 0, delayed_count = 0;

int net_delayed_count() {
    return delayed_count;
}

void net_delayed_clear() {
    // The held datagrams are discarded without being dispatched, and the buffer stays allocated.
    delayed_first = delayed_count = 0;
}

// ---- Error names of a pass, each printed at most once a second ----------------------------
static void report_error(const char *name, double now) {
    static struct {
        const char *name;
        double time;
    } printed[8];
    static int next = 0;
    for (auto &p : printed) {
        if (!p.name || strcmp(p.name, name) != 0) continue;
        // Repeats within one second are suppressed. For example, a name printed at 10.0 is silent
        // at 10.4 and prints again at 11.2. A clock that went backwards prints again and restarts
        // the interval.
        if (now - p.time < 1.0 && now >= p.time) return;
        p.time = now;
        console_printf("%s\n", name);
        return;
    }
    // A name not yet seen takes the next slot in turn, overwriting the oldest of the 8.
    printed[next] = {name, now};
    next = (next + 1) % 8;
    console_printf("%s\n", name);
}

// Reads in batches (one system call for many datagrams) and dispatches each in turn.
static void receive_direct(const char **error) {
    constexpr int BATCH = 32;
    // Rows are NET_DATAGRAM_MAX + 1 bytes, the stride passed to net_receive_many, so a length
    // above the maximum marks a datagram that did not fit.
    static unsigned char buffers[BATCH][NET_DATAGRAM_MAX + 1];
    int lengths[BATCH];
    net_address from[BATCH];
    // A pass handles at most NET_RECEIVE_MAX datagrams and stops when handling leaves the socket
    // below zero.
    for (int n = 0; n < NET_RECEIVE_MAX && net_client.socket >= 0;) {
        int want = NET_RECEIVE_MAX - n < BATCH ? NET_RECEIVE_MAX - n : BATCH;
        int got = net_receive_many(net_client.socket, &buffers[0][0], NET_DATAGRAM_MAX + 1, lengths,
                                   from, want);
        if (got <= 0) {
            if (got < 0 && net_last_error) *error = net_last_error;
            return;
        }
        n += got;
        for (int i = 0; i < got && net_client.socket >= 0; i++) {
            if (lengths[i] > NET_DATAGRAM_MAX) {
                *error = "WSAEMSGSIZE";
                continue;
            }
            net_dispatch(buffers[i], lengths[i], &from[i]);
        }
        // Fewer datagrams than asked means the socket had no more, so no further batch is tried.
        if (got < want) return;
    }
}

static void receive_delayed(double lag, int loss, double now, const char **error) {
    // If allocation fails, the pass falls back to direct receiving, with no lag or loss simulated.
    if (!delayed) delayed = new (std::nothrow) delayed_packet[NET_DELAY_SLOTS];
    if (!delayed) {
        receive_direct(error);
        return;
    }
    // Each datagram is read straight into the ring's next free slot and is queued only when
    // delayed_count grows. A dropped or rejected datagram's slot is reused by the next read. With
    // the ring full, datagrams stay in the socket.
    for (int n = 0; n < NET_RECEIVE_MAX && delayed_count < NET_DELAY_SLOTS; n++) {
        delayed_packet &d = delayed[(delayed_first + delayed_count) % NET_DELAY_SLOTS];
        int got = net_receive_from(net_client.socket, d.data, NET_DATAGRAM_MAX, &d.from);
        // A negative result ends reading. A zero-length datagram is queued and later rejected by
        // net_dispatch's length check.
        if (got < 0) {
            if (net_last_error) *error = net_last_error;
            break;
        }
        if (got > NET_DATAGRAM_MAX) {
            *error = "WSAEMSGSIZE";
            continue;
        }
        d.length = got;
        d.arrival = now;
        // Loss is applied after the read, so a dropped datagram still leaves the socket.
        if (loss > 0 && net_loss_drops(loss)) continue;
        delayed_count++;
    }
    // The datagram is copied out and its slot released before dispatch, so the ring is consistent
    // while the datagram is handled.
    static unsigned char buffer[NET_DATAGRAM_MAX + 1];
    while (delayed_count > 0 && net_client.socket >= 0) {
        delayed_packet &d = delayed[delayed_first];
        // A datagram must be strictly older than lag. With lag 0.2, one read at 5.0 is dispatched
        // on the first pass where now > 5.2. With lag 0 and loss on, a datagram read in this pass
        // has arrival == now and waits until the next pass.
        if (!(d.arrival + lag < now)) break;
        int length = d.length;
        net_address from = d.from;
        memcpy(buffer, d.data, (size_t)length);
        delayed_first = (delayed_first + 1) % NET_DELAY_SLOTS;
        delayed_count--;
        net_dispatch(buffer, length, &from);
    }
}

void net_receive() {
    if (net_client.socket < 0) return;
    double now = net_now();
    double lag = game_settings.fake_lag;
    // A non-finite or negative lag counts as none. Loss is clamped to 0..100.
    if (!std::isfinite(lag) || lag < 0.0) lag = 0.0;
    int loss = game_settings.fake_loss < 0 ? 0 : game_settings.fake_loss > 100 ? 100 : game_settings.fake_loss;
    const char *error = nullptr;
    if (lag > 0.0 || loss > 0)
        receive_delayed(lag, loss, now, &error);
    else
        receive_direct(&error);
    // Only the last error of the pass is reported.
    if (error) report_error(error, now);
}

// ---- Dispatch -------------------------------------------------------------------------------

// The shortest datagram of each server packet type that the client acts on.
static int minimum_length(int type) {
    // Each length covers the fixed fields its handler reads. NET_TRACK needs 37: the type byte,
    // four 4-byte values and a 20-byte hash, with the name starting at 37. NET_ACCEPT needs 13:
    // the type byte and three 4-byte values. NET_STATE needs 17, including the record count.
    // NET_RELIABLE needs 6: the type byte, the sequence and the message type.
    switch (type) {
    case NET_ACCEPT:
    case NET_RACE_INFO: return 13;
    case NET_TRACK: return 37;
    case NET_RIDER_INFO:
    case NET_RACE_START: return 9;
    case NET_STATE: return 17;
    case NET_RESTART:
    case NET_ACK:
    case NET_REDIRECT: return 5;
    case NET_RELIABLE: return 6;
    default: return 1;
    }
}

// A server-caused change of state: the new state's packet leaves in the same update.
static void move_to(int state) {
    net_client.state = state;
    // take_race_states and take_restart assign net_client.state directly, so those two changes
    // leave last_send_time as it was.
    net_client.last_send_time = NET_SEND_NOW;
}

static void take_accept(const unsigned char *p) {
    if (net_client.state != NET_STATE_CONTACTING) return;
    // Slots at or above NET_NO_SLOT are ignored, and the packet changes nothing.
    uint32_t slot = wire_get32(p + 1);
    if (slot >= NET_NO_SLOT) return;
    net_client.slot = (int)slot;
    // The slot and the connection word are stored before the version check, so they remain set
    // even when the version mismatch disconnects.
    net_client.connection_word = wire_get32(p + 5);
    if (wire_get32(p + 9) == NET_PROTOCOL_VERSION) {
        move_to(NET_STATE_CLIENT_INFO);
    } else {
        net_print("Server version does not match client version\n");
        move_to(NET_STATE_DISCONNECTING);
    }
}

// The catalogue folder of exactly this name, or null.
static const char *catalogue_folder(const char *name) {
    // The match is exact. The catalogue's own string is returned, and take_track interns it.
    for (int i = 0; i < track_catalogue.count; i++)
        if (strcmp(track_catalogue.folders[i], name) == 0) return track_catalogue.folders[i];
    return nullptr;
}

static void take_track(const unsigned char *p) {
    int state = net_client.state;
    uint32_t race = wire_get32(p + 1);
    if (state != NET_STATE_CLIENT_INFO && state != NET_STATE_RESTARTING) return;
    // A race id of 0 means none is known yet. Otherwise the packet must carry the current id,
    // which take_restart sets before the new track arrives.
    if (net_client.race_id != 0 && net_client.race_id != race) return;
    uint32_t time = wire_get32(p + 5), laps = wire_get32(p + 9), word = wire_get32(p + 13);
    // Every range check comes before any store, so a rejected packet changes nothing.
    if (time > NET_TICK_LIMIT || laps > 1000 || word > NET_TICK_LIMIT) return;
    net_client.race_id = race;
    net_client.race_time = (int32_t)time;
    net_client.race_laps = (int32_t)laps;
    net_client.race_word = (int32_t)word;
    memcpy(net_client.track_hash, p + 17, 20);
    // The name ends at a zero, because net_dispatch's copy terminates it at the datagram's end.
    const char *name = (const char *)p + 37;
    const char *folder = catalogue_folder(name);
    // An unknown track disconnects, even though the race values above are already stored.
    if (!folder) {
        char text[200];
        snprintf(text, sizeof text, "Can't find track '%.150s'\n", name);
        net_print(text);
        move_to(NET_STATE_DISCONNECTING);
        return;
    }
    net_client.track_name = util_intern(folder);
    move_to(NET_STATE_TRACK_ACK);
    // A new track clears the rider tables, the tick bookkeeping and the histories of the previous
    // race.
    memset(net_rider_info, 0, sizeof net_rider_info);
    memset(net_slot_role, 0, sizeof net_slot_role);
    memset(net_slot_ping, 0, sizeof net_slot_ping);
    memset(net_slot_state_tick, 0, sizeof net_slot_state_tick);
    net_client.local_slot = NET_NO_SLOT;
    net_client.last_rider_index = NET_NO_SLOT;
    net_client.latest_server_tick = 0;
    net_client.server_tick_estimate = 0;
    net_client.reported_timing_count = 0;
    net_race.clear_histories();
}

static void take_rider_info(const unsigned char *p) {
    int state = net_client.state;
    if (state != NET_STATE_TRACK_ACK && state != NET_STATE_BIKE_ACK) return;
    if (wire_get32(p + 1) != net_client.race_id) return;
    uint32_t slot = wire_get32(p + 5);
    if (slot >= NET_NO_SLOT) return;
    // Rider slots must arrive in strictly increasing order. After slot 3, a repeated 3 or an older
    // 2 is ignored, while 5 is taken.
    if (net_client.last_rider_index != NET_NO_SLOT && slot <= net_client.last_rider_index) return;
    net_parse_rider_info((int)slot, (const char *)p + 9);
    net_client.last_rider_index = slot;
    net_slot_role[slot] = 5;
    move_to(NET_STATE_BIKE_ACK);
}

static void take_race_start(const unsigned char *p) {
    int state = net_client.state;
    if (state != NET_STATE_TRACK_ACK && state != NET_STATE_BIKE_ACK) return;
    if (wire_get32(p + 1) != net_client.race_id) return;
    uint32_t local = wire_get32(p + 5);
    // The local slot is either NET_NO_SLOT or the client's own slot. Any other value ignores the
    // packet.
    if (local != NET_NO_SLOT && local != (uint32_t)net_client.slot) return;
    int own = net_client.slot;
    // The client's own slot gets role 1 and the rider text from offset 9, even when local_slot is
    // NET_NO_SLOT.
    net_slot_role[own] = 1;
    net_parse_rider_info(own, (const char *)p + 9);
    net_client.local_slot = (int)local;
    race_server_track = net_client.track_name;
    race_server_gate_drop = net_client.race_word;
    // A failed reset disconnects with the same message as an unknown track.
    if (!net_race.reset(net_slot_role, net_client.race_time, net_client.race_laps)) {
        char text[200];
        snprintf(text, sizeof text, "Can't find track '%.150s'\n",
                 net_client.track_name ? net_client.track_name : "");
        net_print(text);
        move_to(NET_STATE_DISCONNECTING);
        return;
    }
    move_to(NET_STATE_READY);
    // The hash is compared after the reset has loaded the track. A mismatch moves on from READY to
    // disconnecting in the same update.
    if (memcmp(track_hash, net_client.track_hash, sizeof track_hash) != 0) {
        char text[200];
        snprintf(text, sizeof text, "Client track modified - does not match server's track (%.100s)\n",
                 net_client.track_name ? net_client.track_name : "");
        net_print(text);
        move_to(NET_STATE_DISCONNECTING);
    }
}

static void print_race_length() {
    char text[64];
    // A race time below 1 means a race of laps only.
    if (race_state.race_time < 1) {
        snprintf(text, sizeof text, "%d laps\n", race_state.laps);
    } else {
        // Minutes are rounded to the nearest whole number: a 150-second race gives lround(2.5) =
        // 3.
        int minutes = (int)std::lround((double)race_state.race_time / TICKS_PER_SECOND / 60.0);
        if (race_state.laps >= 1)
            snprintf(text, sizeof text, "%d minutes + %d laps\n", minutes, race_state.laps);
        else
            snprintf(text, sizeof text, "%d minutes\n", minutes);
    }
    console_print(text);
}

// Race info (10) and a state bundle (11).
static void take_race_states(const unsigned char *p, int length, int type) {
    int state = net_client.state;
    if (state != NET_STATE_READY && state != NET_STATE_RACING) return;
    if (wire_get32(p + 1) != net_client.race_id) return;
    uint32_t server_tick = wire_get32(p + 5), echoed = wire_get32(p + 9);
    if (server_tick > NET_TICK_LIMIT || echoed > NET_TICK_LIMIT) return;
    if (type == NET_STATE) {
        uint32_t count = wire_get32(p + 13);
        int at = 17;
        // The server's count is not trusted. The loop stops once the next record would pass the
        // datagram's end.
        for (uint32_t i = 0; i < count; i++, at += NET_STATE_RECORD_BYTES) {
            if (at + NET_STATE_RECORD_BYTES > length) {
                net_print("State packet too small\n");
                break;
            }
            const unsigned char *r = p + at;
            int slot = wire_get16(r);
            int ping = wire_get16(r + 2);
            uint32_t tick = wire_get32(r + 4);
            // Out-of-range slots, the client's own slot and impossible ticks are skipped.
            if (slot >= NET_NO_SLOT || slot == net_client.slot || tick > NET_TICK_LIMIT) continue;
            // Only riders of kind 1 that are present take remote states.
            if (net_race.rider_kind(slot) != 1 || !net_race.rider_present(slot)) continue;
            // Only a tick newer than the slot's last is taken, so repeated or reordered datagrams
            // never add older states.
            if ((int)tick <= net_slot_state_tick[slot]) continue;
            net_slot_state_tick[slot] = (int)tick;
            net_slot_ping[slot] = ping;
            net_race.add_state(slot, r + 8, (int)tick);
        }
    }
    // The own slot's ping is the current tick minus the echoed one, counted in ticks.
    if (echoed != 0) net_slot_ping[net_client.slot] = race_state.current_tick - (int)echoed;
    // latest_server_tick is 0 only before the first packet of a race, since take_track clears it.
    // That first packet sets the local tick to the server's.
    if (net_client.latest_server_tick == 0) race_state.current_tick = (int)server_tick;
    if (net_client.latest_server_tick < server_tick) {
        net_client.latest_server_tick = server_tick;
        net_client.server_tick_estimate = (int)server_tick;
    }
    // The first such packet after READY prints the race length and enters RACING.
    if (state == NET_STATE_READY) {
        print_race_length();
        net_client.state = NET_STATE_RACING;
    }
}

static void take_restart(const unsigned char *p) {
    int state = net_client.state;
    if (state != NET_STATE_READY && state != NET_STATE_RACING) return;
    uint32_t race = wire_get32(p + 1);
    // Only a larger race id restarts. take_track then accepts the new id in the RESTARTING state.
    if (race <= net_client.race_id) return;
    net_client.race_id = race;
    net_client.state = NET_STATE_RESTARTING;
}

static void take_redirect(const unsigned char *p, int length) {
    // A redirect is accepted only while contacting, and only when it echoes the client's nonce.
    if (net_client.state != NET_STATE_CONTACTING || wire_get32(p + 1) != net_client.nonce) return;
    char target[128];
    // minimum_length guarantees at least 5 bytes, so n lies in 0..127 and the target always ends
    // with a terminator.
    int n = length - 5 < 127 ? length - 5 : 127;
    memcpy(target, p + 5, (size_t)n);
    target[n] = 0;
    net_take_redirect(target);
}

void net_dispatch(const unsigned char *data, int length, const net_address *sender) {
    // The sender check comes before the length test, so a datagram from another address counts as
    // foreign whatever its size.
    if (!sender || !net_same_address(sender, &net_client.server_address)) {
        net_foreign_datagrams++;
        return;
    }
    // The maximum is checked before the copy into the fixed buffer p.
    if (length < 1 || length > NET_DATAGRAM_MAX) return;
    int type = data[0];
    if (length < minimum_length(type)) {
        net_short_datagrams++;
        return;
    }
    // Any server datagram of sufficient length counts as heard, including types that are then
    // ignored.
    net_client.last_heard = net_now();
    // A copy with a terminating zero, so that a text ends at the datagram's end.
    unsigned char p[NET_DATAGRAM_MAX + 1];
    memcpy(p, data, (size_t)length);
    p[length] = 0;
    // Packet types numbered from NET_TRACK to NET_RESTART are ignored until an accept has assigned
    // a slot.
    if (type >= NET_TRACK && type <= NET_RESTART && net_client.slot == NET_NO_SLOT) return;
    switch (type) {
    case NET_SERVER_FULL: net_print("Server is full\n"); break;
    case NET_ACCEPT: take_accept(p); break;
    case NET_TRACK: take_track(p); break;
    case NET_RIDER_INFO: take_rider_info(p); break;
    case NET_RACE_START: take_race_start(p); break;
    case NET_RACE_INFO:
    case NET_STATE: take_race_states(p, length, type); break;
    case NET_RESTART: take_restart(p); break;
    case NET_DISCONNECT:
        console_print("Disconnected\n");
        net_reset_connection();
        break;
    case NET_DISCONNECT_TEXT: {
        // The buffer has room for the datagram, a newline and a terminator. p + 1 is terminated by
        // the copy.
        char text[NET_DATAGRAM_MAX + 2];
        snprintf(text, sizeof text, "%s\n", (const char *)p + 1);
        net_print(text);
        move_to(NET_STATE_DISCONNECTING);
        break;
    }
    case NET_RELIABLE: net_receive_reliable(p, length); break;
    case NET_ACK: net_receive_ack(p, length); break;
    case NET_REDIRECT: take_redirect(p, length); break;
    default: break;
    }
}
