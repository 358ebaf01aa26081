// Rider state history: insertion in tick order, the pair around a tick, blending and posing.
#include "race/history.h"

#include <array>
#include <cmath>
#include <cstring>

#include "bike/bike_step.h"
#include "core/console.h"
#include "core/net_state.h"
#include "core/tick.h"
#include "race/laps.h"
#include "race/race.h"
#include "race/start_gate.h"

rider_history_record rider_history[RIDER_SLOTS];
int history_skimming = 0;
unsigned char history_idle[RIDER_SLOTS];

// The view tick whose pose an idle rider still owes (-1: none), and the records' version.
static std::array<int, RIDER_SLOTS> owed_ticks = [] {
    std::array<int, RIDER_SLOTS> a;
    a.fill(-1);
    return a;
}();
static int owed_version = 6;

// The frame's speed squared between the records of a pair, by their ticks (-1: none yet).
struct pair_speed {
    int older_tick = -1, newer_tick = -1;
    double speed2 = 0;
};
static pair_speed pair_speeds[RIDER_SLOTS];
void (*history_pose_spy)(int slot, int view_tick, const history_pose_record *pose) = nullptr;

static int before(int i) {
    return (i + HISTORY_RECORDS - 1) % HISTORY_RECORDS;
}

static int after(int i) {
    return (i + 1) % HISTORY_RECORDS;
}

void history_clear(int slot) {
    if (slot < 0 || slot >= RIDER_SLOTS) return;
    rider_history_record &h = rider_history[slot];
    memset(h.states, 0, sizeof h.states);
    memset(h.unsent, 0, sizeof h.unsent);
    for (int &t : h.ticks) t = -1;
    h.head = 0;
    h.pending = 0;
    history_idle[slot] = 0;
    owed_ticks[slot] = -1;
    pair_speeds[slot] = pair_speed();
}

void history_clear_all() {
    for (int i = 0; i < RIDER_SLOTS; i++) history_clear(i);
}

void add_state_to_history(int slot, const unsigned char *state, int tick) {
    if (slot < 0 || slot >= RIDER_SLOTS) {
        console_print("add_state_to_history: slot out of range");
        return;
    }
    if (!state || tick < 0) return;
    rider_history_record &h = rider_history[slot];
    int at = h.head, steps = 0;
    while (steps < HISTORY_RECORDS && h.ticks[at] > tick) {
        at = before(at);
        steps++;
    }
    // Every record of a full ring is newer: the new one would be older than the oldest kept.
    if (steps == HISTORY_RECORDS) return;
    if (h.ticks[at] == tick) return;
    // The entry after the head is the oldest (or empty) and falls out; the newer records move
    // one place forward and the new one takes the place right after the entry reached.
    int freed = after(h.head);
    if (h.unsent[freed] && h.ticks[freed] >= 0) h.pending--;
    int to = freed;
    while (to != after(at)) {
        int from = before(to);
        memcpy(h.states[to], h.states[from], PACKED_STATE_BYTES);
        h.ticks[to] = h.ticks[from];
        h.unsent[to] = h.unsent[from];
        to = from;
    }
    memcpy(h.states[to], state, PACKED_STATE_BYTES);
    h.ticks[to] = tick;
    h.unsent[to] = 1;
    h.head = freed;
    h.pending++;
}

int history_find_pair(int slot, int t, int *a, int *b) {
    if (slot < 0 || slot >= RIDER_SLOTS) return 0;
    const rider_history_record &h = rider_history[slot];
    // The ring holds its records in tick order up to the head, so a record older than t whose
    // next is not (and is no further than the head) is where the walk below would stop. The
    // pair found last is usually still that record, or its next.
    static int hints[RIDER_SLOTS];
    for (int k = 0, at = hints[slot]; k < 2; k++, at = after(at))
        if (at != h.head && h.ticks[at] >= 0 && h.ticks[at] < t && h.ticks[after(at)] >= t) {
            hints[slot] = *a = at;
            *b = after(at);
            return 1;
        }
    int at = h.head, s = 0;
    while (s < HISTORY_RECORDS && h.ticks[at] >= t) {
        at = before(at);
        s++;
    }
    if (s == 0) {
        if (h.ticks[h.head] < 0) return 0;
        *b = h.head;
        *a = h.ticks[before(h.head)] >= 0 ? before(h.head) : h.head;
    } else if (s == HISTORY_RECORDS) {
        *a = after(h.head);
        *b = after(*a);
    } else if (h.ticks[at] < 0) {
        *a = after(at);
        *b = s == 1 ? *a : after(*a);
    } else {
        hints[slot] = *a = at;
        *b = after(at);
    }
    return 1;
}

static uint32_t get(const unsigned char *p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; i++) v |= (uint32_t)p[i] << (8 * i);
    return v;
}

static void put(unsigned char *p, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; i++) p[i] = (unsigned char)(v >> (8 * i));
}

static double clamp01(double v) {
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

// A fraction 0..1 stored in bytes of m steps, blended from a to b.
static void blend_fraction(unsigned char *out, const unsigned char *a, const unsigned char *b,
                           int bytes, double t) {
    double m = (double)((1ull << (8 * bytes)) - 1);
    double va = get(a, bytes) / m, vb = get(b, bytes) / m;
    put(out, (uint32_t)std::floor(m * clamp01(va + t * (vb - va)) + 0.5), bytes);
}

// Four u16 components of a unit quaternion, blended the short way and normalised.
static void blend_quaternion(unsigned char *out, const unsigned char *a, const unsigned char *b, double t) {
    double qa[4], qb[4], dot = 0;
    for (int i = 0; i < 4; i++) {
        qa[i] = 2.0 * get(a + 2 * i, 2) / 65535.0 - 1;
        qb[i] = 2.0 * get(b + 2 * i, 2) / 65535.0 - 1;
        dot += qa[i] * qb[i];
    }
    double q[4], n = 0;
    for (int i = 0; i < 4; i++) {
        if (dot < 0) qa[i] = -qa[i];
        q[i] = qa[i] + t * (qb[i] - qa[i]);
        n += q[i] * q[i];
    }
    n = std::sqrt(n);
    for (int i = 0; i < 4; i++) {
        double c = n > 0 ? q[i] / n : qa[i];
        c = c < -1 ? -1 : c > 1 ? 1 : c;
        put(out + 2 * i, (uint32_t)std::floor((c + 1) / 2 * 65535 + 0.5), 2);
    }
}

// A wheel's turn as a fraction of a revolution; it turns forward by -1/8 to 7/8 between records.
static unsigned char blend_wheel(unsigned char a_byte, unsigned char b_byte, double t) {
    double a = a_byte / 255.0, b = b_byte / 255.0;
    if (b < a - 0.125)
        a -= 1;
    else if (b > a + 0.875)
        b -= 1;
    double v = a + t * (b - a);
    if (v < 0) v += 1;
    return (unsigned char)std::floor(255 * clamp01(v) + 0.5);
}

// The bytes of the frame's place and turn, the swingarm, the gear and the engine (the position
// extrapolated beyond 1, the rest held at b).
static void blend_frame(unsigned char *out, const unsigned char *a, const unsigned char *b, double t) {
    for (int i = 0; i < 3; i++) blend_fraction(out + 3 * i, a + 3 * i, b + 3 * i, 3, t);
    t = t > 1 ? 1 : t;
    blend_quaternion(out + 9, a + 9, b + 9, t);
    blend_fraction(out + 18, a + 18, b + 18, 1, t);
    out[18] &= 0xFE;
    out[36] = a[36];
    blend_fraction(out + 37, a + 37, b + 37, 2, t);
}

// Every byte, or (frame_only) those of blend_frame with the rest taken from a.
static void interpolate(unsigned char out[PACKED_STATE_BYTES], const unsigned char *a, const unsigned char *b,
                        double t, int version, bool frame_only) {
    if (t == 0 || version == 4 || !std::isfinite(t)) {
        memcpy(out, a, version == 4 ? PACKED_STATE_V4_BYTES : PACKED_STATE_BYTES);
        if (version == 4) memset(out + PACKED_STATE_V4_BYTES, 0, PACKED_STATE_BYTES - PACKED_STATE_V4_BYTES);
        return;
    }
    if (frame_only) memcpy(out, a, PACKED_STATE_BYTES);
    blend_frame(out, a, b, t);
    if (frame_only) return;
    t = t > 1 ? 1 : t;
    blend_fraction(out + 17, a + 17, b + 17, 1, t);
    blend_fraction(out + 19, a + 19, b + 19, 1, t);
    for (int i = 0; i < 3; i++) blend_fraction(out + 20 + 2 * i, a + 20 + 2 * i, b + 20 + 2 * i, 2, t);
    blend_quaternion(out + 26, a + 26, b + 26, t);
    out[34] = blend_wheel(a[34], b[34], t);
    out[35] = blend_wheel(a[35], b[35], t);
}

void history_interpolate_state(unsigned char out[PACKED_STATE_BYTES], const unsigned char *a,
                               const unsigned char *b, double t, int version) {
    interpolate(out, a, b, t, version, false);
}

// Where tick t lies between the slot's records: older, newer, interval, exact and fraction of
// the pose record (not its bytes). 0 when the history is empty.
static int pose_pair(int slot, int t, history_pose_record *out) {
    int a, b;
    if (!history_find_pair(slot, t, &a, &b)) return 0;
    const rider_history_record &h = rider_history[slot];
    int ta = h.ticks[a], tb = h.ticks[b];
    out->fraction = 0;
    if (ta == tb || t <= ta) {
        out->older = out->newer = out->exact = a;
        out->interval = 1;
        return 1;
    }
    out->older = a;
    out->newer = b;
    out->interval = tb - ta;
    if (t == tb) {
        out->exact = b;
        out->fraction = 1;
        return 1;
    }
    int held = tb + HISTORY_EXTRAPOLATE_TICKS < t ? tb + HISTORY_EXTRAPOLATE_TICKS : t;
    out->fraction = (double)(held - ta) / (double)(tb - ta);
    out->exact = -1;
    return 1;
}

// The pose record of a pair pose_pair found: a record of the ring, or the blend (only of what a
// skimmed pose reads when frame_only).
static void pose_record(int slot, int version, history_pose_record *p, bool frame_only) {
    const rider_history_record &h = rider_history[slot];
    if (p->exact >= 0)
        memcpy(p->current, h.states[p->exact], PACKED_STATE_BYTES);
    else
        interpolate(p->current, h.states[p->older], h.states[p->newer], p->fraction, version, frame_only);
}

int history_pose_at(int slot, int t, int version, history_pose_record *out) {
    if (!pose_pair(slot, t, out)) return 0;
    pose_record(slot, version, out, false);
    return 1;
}

static unsigned char gear_byte(const unsigned char *record, int version) {
    return record[version == 4 ? 23 : 36];
}

// The frame's speed squared from the older record of a pair to the newer, as posing sets it.
static double pair_speed2(int slot, const rider_slot *s, const history_pose_record &p, int version) {
    const rider_history_record &h = rider_history[slot];
    pair_speed &c = pair_speeds[slot];
    if (c.older_tick == h.ticks[p.older] && c.newer_tick == h.ticks[p.newer]) return c.speed2;
    packed_ranges r = bike_packed_ranges(s);
    packed_values o = packed_state_decode_frame(h.states[p.older], version, r),
                  w = packed_state_decode_frame(h.states[p.newer], version, r);
    double seconds = (p.interval > 1 ? p.interval : 1) * TICK_SECONDS, v2 = 0;
    for (int i = 0; i < 3; i++) {
        double v = (w.frame_position[i] - o.frame_position[i]) / seconds;
        v2 += v * v;
    }
    c = {h.ticks[p.older], h.ticks[p.newer], v2};
    return v2;
}

// Whether a skimmed tick may leave the rider unposed: a hidden or ghost rider riding between
// plain records with its feet up, whose step and lap sample this tick would change nothing
// (no fall to note, no checkpoint passed, no sample taken) and whom no gate arm can touch.
// Everything it skips is set again from the records by its next pose.
static bool idle_tick(int slot, const rider_slot *s, const history_pose_record &p, int version, bool arms) {
    if (version == 4 || s->rider_presence > RIDER_PRESENCE_GHOST || s->respawn_counter != 0 ||
        s->controls.foot_down != 0)
        return false;
    const rider_history_record &h = rider_history[slot];
    const unsigned char *older = h.states[p.older], *newer = h.states[p.newer];
    const unsigned char *current = p.exact >= 0 ? h.states[p.exact] : older;   // a blend keeps the older gear byte
    if ((gear_byte(older, version) & 7) == 7 || (gear_byte(newer, version) & 7) == 7) return false;
    unsigned char g = gear_byte(current, version);
    if ((g & 7) == 7 || (g & 8)) return false;
    // The bike step's down rule: a slow rider is noted as down two seconds after the drop.
    if (!s->down_flag && race_state.current_tick >= race_state.gate_drop_tick + 2 * TICKS_PER_SECOND - 1 &&
        pair_speed2(slot, s, p, version) < 1.25 * BIKE_LOW_SPEED * BIKE_LOW_SPEED)
        return false;
    // The frame's place: the place bytes as the pose blends them.
    unsigned char place[9];
    memcpy(place, current, sizeof place);
    if (p.exact < 0) {
        blend_fraction(place + 0, older + 0, newer + 0, 3, p.fraction);
        blend_fraction(place + 6, older + 6, newer + 6, 3, p.fraction);
    }
    double x, z;
    packed_state_decode_place(place, bike_packed_ranges(s), &x, &z);
    if (arms && !race_clear_of_gate_arms(x, z)) return false;
    return autopilot_sample_idle(slot, x, z, HISTORY_PLACE_MARGIN) != 0;
}

// One rider posed at view tick t from the pair pose_pair found: the whole pose, or the frame
// alone when skimming.
static void pose_rider(int slot, int t, int version, history_pose_record &p, bool skim, bool spy) {
    pose_record(slot, version, &p, skim);
    if (spy && history_pose_spy) history_pose_spy(slot, t, &p);   // it looks at whole records only
    const rider_history_record &h = rider_history[slot];
    rider_slot *s = &rider_table[slot];
    if (skim) {
        if (bike_follow_frame(s, p.current, h.states[p.older], h.states[p.newer], p.interval, version)) return;
        if (p.exact < 0) interpolate(p.current, h.states[p.older], h.states[p.newer], p.fraction, version, false);
    }
    bike_apply_packed_states(s, p.current, h.states[p.older], h.states[p.newer], p.interval, version);
}

// Only history riders are in the race: nothing simulated here can meet one.
static bool history_only() {
    if (net_client.socket >= 0) return false;
    for (int slot = 0; slot < RIDER_SLOTS; slot++)
        if (rider_status[slot] != 1 && rider_has_bike(slot)) return false;
    return true;
}

void history_pose_riders(int version) {
    int t = race_state.current_tick - race_state.view_delay;
    if (t < 0) t = 0;
    // Touching the gate arms needs every body in place.
    bool arms = race_gate_arms_solid();
    bool skim = history_skimming && !arms;
    bool idling = history_skimming && history_only();
    owed_version = version;
    for (int slot = 0; slot < RIDER_SLOTS; slot++) {
        history_idle[slot] = 0;
        if (rider_status[slot] != 1 || !rider_has_bike(slot)) continue;
        history_pose_record p;
        if (!pose_pair(slot, t, &p)) continue;
        if (idling && idle_tick(slot, &rider_table[slot], p, version, arms)) {
            history_idle[slot] = 1;
            owed_ticks[slot] = t;
            // The watchers still see each record the tick reaches, as if it were posed.
            if (history_pose_spy && p.exact >= 0) {
                pose_record(slot, version, &p, false);
                history_pose_spy(slot, t, &p);
            }
            continue;
        }
        owed_ticks[slot] = -1;
        pose_rider(slot, t, version, p, skim, true);
    }
}

void history_settle(int slot) {
    if (slot < 0 || slot >= RIDER_SLOTS || owed_ticks[slot] < 0) return;
    int t = owed_ticks[slot];
    owed_ticks[slot] = -1;
    history_pose_record p;
    if (rider_status[slot] == 1 && rider_has_bike(slot) && pose_pair(slot, t, &p))
        pose_rider(slot, t, owed_version, p, true, false);
}
