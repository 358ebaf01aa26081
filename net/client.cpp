// The race-server client's connection state machine: connecting, the handshake, racing, the
// silence bounds and leaving.
#include "net/client.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/console.h"
#include "core/digest.h"
#include "core/globals.h"
#include "core/settings.h"
#include "core/widget_data.h"
#include "net/packets.h"
#include "net/reliable.h"
#include "net/wire.h"
#include "race/race.h"

// Zero-initialised, so every hook starts null and each caller falls back to its default until a
// test installs one.
net_hook_table net_hooks = {};
char net_recent_servers[16][128];
const char *connect_address = nullptr;
const char *server_password = nullptr;

// The connect target a redirect leaves behind.
static char redirect_connect[128];

// Ticks with frame_clock unless a now hook is set; every timer of the client (resends, silence,
// info requests, redirects) reads this value.
double net_now() {
    return net_hooks.now ? net_hooks.now() : frame_clock;
}

static uint32_t calendar_seconds() {
    return net_hooks.calendar_time ? net_hooks.calendar_time() : (uint32_t)time(nullptr);
}

int net_connected() {
    return net_client.socket >= 0;
}

// Sends one datagram to the server: 1, or 0 after printing the error name (when there is one).
static int send_packet(const unsigned char *data, int length) {
    // Only a send of the full length counts; a short send is treated like an error.
    if (net_send_to(net_client.socket, data, length, &net_client.server_address) == length) return 1;
    if (net_last_error) console_printf("sendto error (%.100s)", net_last_error);
    return 0;
}

// The head every packet after the contact starts with: type, client slot, connection word.
static int packet_head(unsigned char *p, int type) {
    // Layout: byte 0 the type, bytes 1..4 the client slot, bytes 5..8 the connection word; the
    // returned 9 is where callers write their own fields.
    p[0] = (unsigned char)type;
    wire_put32(p + 1, (uint32_t)net_client.slot);
    wire_put32(p + 5, net_client.connection_word);
    return 9;
}

void net_send_contact() {
    // Zero-filled, so the bytes no line below writes (5..8 and 17..20) go out as zero.
    unsigned char p[NET_CONTACT_BYTES] = {};
    p[0] = NET_CONTACT;
    wire_put32(p + 1, server_password ? 1u : 0u);
    wire_put32(p + 9, 41);
    wire_put32(p + 13, net_client.nonce);
    if (send_packet(p, sizeof p)) console_print("Contacting server\n");
}

int net_send_disconnect() {
    unsigned char p[NET_DISCONNECT_BYTES];
    packet_head(p, NET_DISCONNECT);
    // Unlike send_packet this prints nothing, so each caller reports the result itself.
    return net_send_to(net_client.socket, p, sizeof p, &net_client.server_address) == (int)sizeof p;
}

// A 13-byte packet: the head and one word.
static int send_word_packet(int type, uint32_t word) {
    unsigned char p[13];
    // The word goes at offset 9, right after the head, giving 9 + 4 = 13 bytes.
    wire_put32(p + packet_head(p, type), word);
    return send_packet(p, sizeof p);
}

// The password proof: RIPEMD-160 of the password and the connection word, bytes 3..0.
static void password_proof(unsigned char out[4]) {
    // Cleared first, so with no password the four bytes stay zero.
    memset(out, 0, 4);
    if (!server_password) return;
    ripemd160_state s;
    ripemd160_init(&s);
    ripemd160_update(&s, server_password, strlen(server_password));
    unsigned char word[4];
    wire_put32(word, net_client.connection_word);
    ripemd160_update(&s, word, 4);
    ripemd160_final(&s);
    // Takes the first four digest bytes in reverse order: out[0] is digest[3], out[3] is
    // digest[0].
    for (int i = 0; i < 4; i++) out[i] = s.digest[3 - i];
}

int net_client_info_text(char *buffer, int room) {
    // With no room nothing is written, not even a terminator.
    if (room <= 0) return 0;
    const char *model = choice_text(&settings.bike);
    if (!model) model = "";
    const char *fields[7] = {model,
                             settings.rider_texture,
                             settings.bike_texture,
                             settings.wheel_texture,
                             settings.head_texture,
                             settings.rider_number_text,
                             settings.rider_name_text};
    // Six separators (four '|' and two newlines) plus the field lengths; the full form is chosen
    // only when this is below room, leaving space for the terminator. Example: fields totalling
    // 100 give 106, so room 107 takes the full form and room 106 the short one.
    size_t total = 6;
    for (const char *f : fields) total += strlen(f);
    int n;
    if (total < (size_t)room)
        n = snprintf(buffer, (size_t)room, "%s|%s|%s|%s|%s\n%s\n%s", fields[0], fields[1], fields[2],
                     fields[3], fields[4], fields[5], fields[6]);
    else
        n = snprintf(buffer, (size_t)room, "%s\n%s\n%s", fields[0], fields[5], fields[6]);
    // snprintf returns the length it wanted, so a cut text reports room - 1, the characters
    // actually stored; an encoding error reports 0.
    return n < 0 ? 0 : n >= room ? room - 1 : n;
}

static void send_client_info() {
    // Head plus text room; the text starts at offset 41 and the head bytes after the proof stay
    // zero.
    unsigned char p[NET_CLIENT_INFO_HEAD + NET_CLIENT_INFO_ROOM] = {};
    packet_head(p, NET_CLIENT_INFO);
    password_proof(p + 9);
    int n = net_client_info_text((char *)p + NET_CLIENT_INFO_HEAD, NET_CLIENT_INFO_ROOM);
    // Only the head and the text's length are sent; the changed flag is cleared only when the send
    // succeeds, so a failed one is retried.
    if (send_packet(p, NET_CLIENT_INFO_HEAD + n)) {
        console_print("Sending client info\n");
        net_client.client_info_changed = 0;
    }
}

static void send_bike_ack() {
    unsigned char p[17];
    int at = packet_head(p, NET_BIKE_ACK);
    wire_put32(p + at, net_client.race_id);
    // Bytes 9..12 carry the race id and 13..16 the last rider index.
    wire_put32(p + at + 4, net_client.last_rider_index);
    if (send_packet(p, sizeof p))
        console_printf("Sending bike acknowledgment %d\n", (int)net_client.last_rider_index);
}

static void send_state_packet(int slot) {
    unsigned char p[NET_STATE_PACKET_BYTES];
    int at = packet_head(p, NET_STATE);
    wire_put32(p + at, net_client.race_id);
    wire_put32(p + at + 4, net_client.latest_server_tick);
    wire_put32(p + at + 8, (uint32_t)race_state.current_tick);
    // The rider's packed state fills the remaining 39 bytes from offset 21 (head 9 plus three
    // words).
    net_race.pack(slot, p + 21);
    send_packet(p, sizeof p);
}

int net_request_restart() {
    // Refused offline and outside racing.
    if (net_client.socket < 0 || net_client.state != NET_STATE_RACING) return 0;
    if (!send_word_packet(NET_RESTART_REQUEST, 1)) return 0;
    console_print("Requesting restart\n");
    return 1;
}

int net_send_chat(const char *text) {
    if (!net_connected()) {
        console_print("Not connected to server");
        return 0;
    }
    // The length excludes the terminator.
    return net_queue_message(NET_MSG_TEXT, text, (int)strlen(text));
}

// Racing, every tick: the timing report, the state packet, "server,info" while watching and
// the changed client info.
static void racing_tick(double now) {
    int slot = net_client.slot;
    // Riding needs a slot in range, an assigned local slot and a present rider; otherwise the
    // client is only watching.
    int riding = slot >= 0 && slot < NET_NO_SLOT && net_client.local_slot != NET_NO_SLOT &&
                 net_race.rider_present(slot);
    if (riding) {
        uint32_t count = (uint32_t)net_race.timing_count(slot);
        // Reported only when the count changes; a drop to zero is recorded but sends nothing.
        if (count != net_client.reported_timing_count) {
            net_client.reported_timing_count = count;
            if (count >= 1) {
                unsigned char m[12];
                wire_put32(m, net_client.race_id);
                // The message names the newest timing: its index (count - 1) and its tick.
                wire_put32(m + 4, count - 1);
                wire_put32(m + 8, (uint32_t)net_race.timing_tick(slot, (int)count - 1));
                net_queue_message(NET_MSG_RIDER_VALUES, m, sizeof m);
            }
        }
        // The state packet goes out on every fourth tick only.
        if (race_state.current_tick % 4 == 0) send_state_packet(slot);
    }
    // Without a local slot the server is asked for its info every 10 seconds of the client clock.
    if (net_client.local_slot == NET_NO_SLOT && now >= net_client.next_info_time) {
        net_client.next_info_time = now + 10.0;
        net_queue_message(NET_MSG_TEXT, "server,info", 11);
    }
    if (net_client.client_info_changed && !(net_hooks.info_held && net_hooks.info_held())) {
        char text[NET_RELIABLE_MAX];
        // The room keeps NET_RELIABLE_HEAD + 1 and 2 more bytes below NET_RELIABLE_MAX; when
        // queueing fails the flag stays set and the next tick tries again.
        int n = net_client_info_text(text, NET_RELIABLE_MAX - 2 - (NET_RELIABLE_HEAD + 1));
        if (net_queue_message(NET_MSG_CLIENT_INFO, text, n)) net_client.client_info_changed = 0;
    }
}

// State 15: the disconnect at most NET_DISCONNECT_TRIES times, then offline.
static void disconnecting_step() {
    // With three tries, calls one to three send a disconnect and the fourth resets.
    if (net_client.disconnect_sends >= NET_DISCONNECT_TRIES) {
        console_print("Disconnected\n");
        net_reset_connection();
        return;
    }
    // Counted whether or not the send works, so a dead socket still ends in a reset.
    net_client.disconnect_sends++;
    if (net_send_disconnect())
        console_print("Disconnecting\n");
    else if (net_last_error)
        console_printf("sendto error (%.100s)", net_last_error);
}

static void state_action(double now) {
    switch (net_client.state) {
    case NET_STATE_CONTACTING: net_send_contact(); break;
    case NET_STATE_CLIENT_INFO: send_client_info(); break;
    case NET_STATE_TRACK_ACK:
        if (send_word_packet(NET_TRACK_ACK, net_client.race_id))
            console_print("Sending track acknowledgment\n");
        break;
    case NET_STATE_BIKE_ACK: send_bike_ack(); break;
    case NET_STATE_READY: send_word_packet(NET_READY, net_client.race_id); break;
    case NET_STATE_RACING: racing_tick(now); break;
    case NET_STATE_RESTARTING:
        if (send_word_packet(NET_RESTART, net_client.race_id)) console_print("Sending restart\n");
        break;
    case NET_STATE_DISCONNECTING: disconnecting_step(); break;
    // Any other state value drops to disconnecting.
    default: net_client.state = NET_STATE_DISCONNECTING; break;
    }
}

// Opens the connection to the connect target: 1, or 0 with the target cleared.
static int connect_to_target(double now) {
    // Each failure clears the connect target, so later updates stop trying until a new target is
    // set.
    if (net_hooks.fixed_files_match && !net_hooks.fixed_files_match()) {
        console_print("Fixed file mismatch\n");
        connect_address = nullptr;
        return 0;
    }
    net_address address;
    if (!net_resolve(&address, connect_address, NET_DEFAULT_PORT)) {
        console_print("Can't resolve address\n");
        connect_address = nullptr;
        return 0;
    }
    int s = net_open_socket();
    if (s < 0) {
        console_print("Can't create socket\n");
        connect_address = nullptr;
        return 0;
    }
    net_client.socket = s;
    net_client.server_address = address;
    net_client.state = NET_STATE_CONTACTING;
    net_client.nonce = calendar_seconds();
    // The contact is sent at once below, so the next one waits a full resend interval; last_heard
    // starts the silence timer at the same moment.
    net_client.last_send_time = now;
    net_client.last_heard = now;
    net_client.disconnect_sends = 0;
    net_send_contact();
    return 1;
}

void net_client_update() {
    // No target means no work: the target alone starts and keeps the client running.
    if (!connect_address) return;
    double now = net_now();
    // Connects only while no socket is open; a failed attempt ends this update.
    if (net_client.socket < 0 && !connect_to_target(now)) return;
    // Once set, the estimate advances by one each update.
    if (net_client.server_tick_estimate > 0) net_client.server_tick_estimate++;
    net_receive();
    // If no socket is open after receiving, nothing more is done this update.
    if (net_client.socket < 0) return;
    net_transfer_step();
    net_reliable_resend();
    net_print("");   // the summary of lines held back, once a second
    // A due redirect moves to disconnecting; zeroing redirect_time is what lets
    // net_reset_connection adopt the target once the disconnects finish, and NET_SEND_NOW sends
    // the first disconnect this same update.
    if (net_client.redirect_target[0] && net_client.redirect_time > 0.0 &&
        now >= net_client.redirect_time) {
        net_client.redirect_time = 0.0;
        net_client.state = NET_STATE_DISCONNECTING;
        net_client.last_send_time = NET_SEND_NOW;
        // Sized twice the redirect target for the cleaned text.
        char target[2 * sizeof net_client.redirect_target];
        console_clean_text(target, sizeof target, net_client.redirect_target);
        console_printf("Redirecting to '%s'\n", target);
    }
    // Thirty seconds without a datagram forces disconnecting, except when already disconnecting.
    if (net_client.state != NET_STATE_DISCONNECTING &&
        now - net_client.last_heard >= NET_SILENCE_SECONDS) {
        console_print("Server not responding\n");
        net_client.state = NET_STATE_DISCONNECTING;
        net_client.last_send_time = NET_SEND_NOW;
    }
    // Every state but racing acts at most once per resend interval; racing acts every update.
    if (net_client.state != NET_STATE_RACING) {
        if (now < net_client.last_send_time + net_client.resend_interval) return;
        net_client.last_send_time = now;
    }
    state_action(now);
}

void net_disconnect() {
    if (net_client.socket >= 0) {
        if (net_send_disconnect())
            console_print("Disconnecting\n");
        else if (net_last_error)
            console_printf("sendto error (%.100s)", net_last_error);
    }
    net_reset_connection();
}

void net_reset_connection() {
    net_close_socket(net_client.socket);
    net_client.socket = -1;
    // The connect target is cleared here, so without a due redirect the next update does nothing.
    connect_address = nullptr;
    net_client.state = NET_STATE_CONTACTING;
    net_client.slot = NET_NO_SLOT;
    net_client.connection_word = 0;
    net_client.race_id = 0;
    net_client.race_time = net_client.race_laps = net_client.race_word = 0;
    net_client.latest_server_tick = 0;
    net_client.server_tick_estimate = 0;
    net_client.reported_timing_count = 0;
    net_client.last_send_time = NET_SEND_NOW;
    net_client.resend_interval = 1.0;
    net_client.next_sequence = net_client.expected_sequence = 0;
    net_client.local_slot = NET_NO_SLOT;
    net_client.client_info_changed = 0;
    net_client.arcade_forbidden = 0;
    net_client.disconnect_sends = 0;
    net_client.last_rider_index = NET_NO_SLOT;
    // The off-course and fall-delay values return to their offline settings.
    off_course_bias = 10.0f;
    off_course_scale = 1.5f;
    memset(fall_delay_table, 0, sizeof fall_delay_table);
    net_reliable_reset();
    net_delayed_clear();
    net_transfer_close();
    // Only a redirect whose time was zeroed when it fell due becomes the next target; it is copied
    // because redirect_target is cleared below.
    if (net_client.redirect_target[0] && net_client.redirect_time == 0.0) {
        snprintf(redirect_connect, sizeof redirect_connect, "%s", net_client.redirect_target);
        connect_address = redirect_connect;
    }
    // Cleared in every case, so a redirect not yet due is dropped by a reset.
    net_client.redirect_target[0] = 0;
    net_client.redirect_time = 0.0;
}

void net_take_redirect(const char *target) {
    // Copied first because target may point into the buffers that the reset clears or overwrites.
    char kept[128];
    snprintf(kept, sizeof kept, "%s", target);
    // Emptied so the reset below does not take the old redirect as its target.
    net_client.redirect_target[0] = 0;
    net_reset_connection();
    // The whole buffer is copied; snprintf above keeps it terminated.
    memcpy(redirect_connect, kept, sizeof kept);
    connect_address = redirect_connect;
}
