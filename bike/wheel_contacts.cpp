// The wheels' contacts per tick: the refresh and queries, the roost and the erosion feed.
#include "bike/wheel_contacts.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "bike/bike_step.h"
#include "bike/erode_feed.h"
#include "core/digest.h"
#include "core/settings.h"
#include "core/tick.h"
#include "core/util.h"
#include "terrain/terrain.h"
#include "bike/physics.h"

// Non-zero turns on the tyre callouts of bike_tyre_debug_text; the spacing is the distance the
// nearest callout must exceed.
int bike_wheel_log = 0;
float bike_wheel_log_spacing = 10.0f;

static void refresh_one(wheel_contact *w) {
    vec3 point, normal;
    float depth;
    // Without a body, terrain or hit, only the depth is zeroed. Point, normal and velocity keep
    // old values, which the queries never return because they test depth first.
    if (!w->body || !terrain_current || !collide_wheel_terrain(terrain_current, *w, &point, &normal, &depth)) {
        w->contact_depth = 0;
        return;
    }
    w->point = point;
    w->normal = normal;
    w->contact_depth = depth;
    dVector3 v;
    // This is the body's full velocity at the contact point, wheel spin included; the slip queries
    // return it.
    dBodyGetPointVel(w->body, point.x, point.y, point.z, v);
    w->velocity = physics_vec3(v);
}

void bike_update_wheel_contacts(rider_slot *s) {
    // Bit 1 of slot_flags skips the slot; contact_tick runs the collision once per tick however
    // many queries call this.
    if (!s || (s->slot_flags & 1)) return;
    int tick = bike_current_tick();
    if (s->contact_tick == tick) return;
    s->contact_tick = tick;
    refresh_one(&s->front_contact);
    refresh_one(&s->rear_contact);
}

void contact_point_velocity(const wheel_contact *w, vec3 *out) {
    vec3 centre, axle;
    if (!w->body || !wheel_world_frame(*w, &centre, &axle)) {
        *out = {0, 0, 0};
        return;
    }
    vec3 spin = physics_vec3(dBodyGetAngularVel(w->body));
    // Spin about the axle is removed, so the result is the centre's velocity plus only the rest of
    // the rotation at the contact point, unlike the stored slip velocity.
    vec3 rest = spin - axle * vec3_dot(axle, spin);
    *out = physics_vec3(dBodyGetLinearVel(w->body)) + vec3_cross(rest, w->point - centre);
}

static float depth_of(rider_slot *s, wheel_contact *w) {
    // Refreshing first makes every query see this tick's contact; a negative or NaN depth reads as
    // 0.
    bike_update_wheel_contacts(s);
    return w->contact_depth > 0 ? w->contact_depth : 0.0f;
}

static int position_of(rider_slot *s, wheel_contact *w, vec3 *out) {
    if (!(depth_of(s, w) > 0)) return 0;
    *out = w->point;
    return 1;
}

static int slip_of(rider_slot *s, wheel_contact *w, vec3 *out) {
    if (!(depth_of(s, w) > 0)) return 0;
    *out = w->velocity;
    return 1;
}

static int velocity_of(rider_slot *s, wheel_contact *w, vec3 *out) {
    if (!(depth_of(s, w) > 0)) return 0;
    contact_point_velocity(w, out);
    return 1;
}

float bike_front_contact_depth(rider_slot *s) { return depth_of(s, &s->front_contact); }
float bike_rear_contact_depth(rider_slot *s) { return depth_of(s, &s->rear_contact); }
// Without contact these return 0 and leave *o untouched.
int bike_front_contact_position(rider_slot *s, vec3 *o) { return position_of(s, &s->front_contact, o); }
int bike_rear_contact_position(rider_slot *s, vec3 *o) { return position_of(s, &s->rear_contact, o); }
int bike_front_contact_slip(rider_slot *s, vec3 *o) { return slip_of(s, &s->front_contact, o); }
int bike_rear_contact_slip(rider_slot *s, vec3 *o) { return slip_of(s, &s->rear_contact, o); }
int bike_front_contact_velocity(rider_slot *s, vec3 *o) { return velocity_of(s, &s->front_contact, o); }
int bike_rear_contact_velocity(rider_slot *s, vec3 *o) { return velocity_of(s, &s->rear_contact, o); }

void bike_emit_roost(rider_slot *s) {
    if (!s || !bike_frame_body(s)) return;
    int f = game_settings.roost_frequency;
    // n caps the particles per roost type: f/100 whole, plus one with chance (f mod 100)/100; f
    // 250 gives 2, or 3 half the time.
    f = f < 0 ? 0 : f > 1000 ? 1000 : f;
    int n = f / 100;
    if ((int)(mt_next() % 100) < f % 100) n++;
    if (n == 0) return;
    bike_update_wheel_contacts(s);
    // The front wheel's spread is capped at π/8, the rear's at a full turn.
    contact_emit_roost(&s->front_contact, n, 3.14159265358979f / 8);
    contact_emit_roost(&s->rear_contact, n, 2 * 3.14159265358979f);
}

// Uniform draws in [0, 1) of 31 and of 24 random bits.
static float draw31() {
    return (float)((double)(mt_next() >> 1) / 2147483648.0);
}

static float draw24() {
    // 24 bits fit a float's mantissa, so this division is exact.
    return (float)(mt_next() >> 8) / 16777216.0f;
}

static bool finite3(vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

static void spawn(vec3 p, vec3 v, const roost_type *type) {
    // Nothing spawns without the hook or with a non-finite position or velocity.
    if (!bike_hooks.particle_spawn || !finite3(p) || !finite3(v)) return;
    const float position[3] = {p.x, p.y, p.z}, velocity[3] = {v.x, v.y, v.z};
    bike_hooks.particle_spawn(position, velocity, type);
}

float roost_spread(const roost_type &t, float spin2) {
    // The share works on squared speeds, so the squared spin needs no square root; equal
    // thresholds make a step.
    float slow2 = t.slow_speed * t.slow_speed, fast2 = t.fast_speed * t.fast_speed;
    float share;
    if (!(fast2 - slow2 > 0))
        share = spin2 < slow2 ? 0.0f : 1.0f;
    else
        share = util_clamp((spin2 - slow2) / (fast2 - slow2), 0, 1);
    return t.slow_angle + (t.fast_angle - t.slow_angle) * share;
}

// p turned by the angle about the unit axis.
static vec3 rotate(vec3 p, vec3 axis, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    // Rodrigues' rotation; the axis must be unit length.
    return p * c + vec3_cross(axis, p) * s + axis * (vec3_dot(axis, p) * (1 - c));
}

static void splash(const wheel_contact *w, const roost_type &t, int count) {
    vec3 v = physics_vec3(dBodyGetLinearVel(w->body));
    vec3 n = w->normal;
    vec3 slide = v - n * vec3_dot(v, n);
    float speed = std::sqrt(vec3_length2(slide));
    // A wheel that hardly slides along the ground has no direction to throw water in.
    if (!(speed >= SPLASH_SLIDE_MIN)) return;
    // k lies in the ground at right angles to the slide. k + n and n − k each have length √2 for a
    // unit normal, so scaling by speed/√2 sends them off at the slide speed, halfway between the
    // normal and either side.
    vec3 k = vec3_cross(n, slide * (1 / speed));
    float scale = speed / std::sqrt(2.0f);
    vec3 d[2] = {(k + n) * scale, (n - k) * scale};
    int tick = bike_current_tick();
    for (int j = 0; j < count; j++) {
        // The two directions alternate by the parity of tick ^ j; particles are strung along their
        // direction over one tick, each at a random share u of the speed.
        vec3 dir = d[(tick ^ j) & 1];
        vec3 p = w->point + dir * ((float)j / TICKS_PER_SECOND / (float)count);
        vec3 r = {draw24(), draw24(), draw24()};
        float u = draw31();
        vec3 vel = (dir + (r - vec3{0.5f, 0.5f, 0.5f}) * t.randomize) * (t.vscale * u);
        spawn(p, vel, &t);
    }
}

static void roost(const wheel_contact *w, const roost_type &t, int count, float max_spread) {
    // Nothing comes off below slip_threshold of slip speed.
    if (!(std::sqrt(vec3_length2(w->velocity)) >= t.slip_threshold)) return;
    vec3 centre, axle;
    if (!wheel_world_frame(*w, &centre, &axle)) return;
    vec3 centre_velocity = physics_vec3(dBodyGetLinearVel(w->body));
    float spread = ROOST_SKID_SPREAD;
    // A slip against the centre's motion widens the spread with spin, up to max_spread; otherwise
    // the skid spread holds.
    if (vec3_dot(w->velocity, centre_velocity) < 0) {
        spread = roost_spread(t, vec3_length2(physics_vec3(dBodyGetAngularVel(w->body))));
        if (spread > max_spread) spread = max_spread;
    }
    float l = std::sqrt(vec3_length2(axle));
    if (!(l > 0)) return;
    axle = axle * (1 / l);
    for (int j = 0; j < count; j++) {
        float angle = draw24() * spread;
        // Each particle starts at the contact point turned about the axle through the centre by a
        // random angle in [0, spread), with the tyre's velocity there.
        vec3 p = centre + rotate(w->point - centre, axle, angle);
        dVector3 pv;
        dBodyGetPointVel(w->body, p.x, p.y, p.z, pv);
        vec3 vel = physics_vec3(pv);
        p = p + vel * ((float)j / TICKS_PER_SECOND / (float)count);
        vec3 r = {draw24(), draw24(), draw24()};
        vel = (vel + (r - vec3{0.5f, 0.5f, 0.5f}) * t.randomize) * t.vscale;
        spawn(p, vel, &t);
    }
}

void contact_emit_roost(const wheel_contact *w, int n, float max_spread) {
    if (!w || !w->body || !(w->contact_depth > 0) || !terrain_current) return;
    const tile_kind &kind = contact_tile_kind(terrain_current, w->point);
    // At most four roost entries are read, stopping at the first of kind 0.
    for (int i = 0; i < 4 && kind.roost[i].kind != 0; i++) {
        const roost_type &t = kind.roost[i];
        float count = util_clamp(t.count, 0, ROOST_COUNT_MAX);
        float whole = std::floor(count);
        int c = (int)whole;
        // The fractional part is a chance of one more: 2.3 gives 2, or 3 three times in ten, then
        // capped at n. The draw is taken even for kinds other than 1 and 2, which spawn nothing.
        if (draw31() < count - whole) c++;
        if (c > n) c = n;
        if (c <= 0) continue;
        if (t.kind == 2)
            splash(w, t, c);
        else if (t.kind == 1)
            roost(w, t, c, max_spread);
    }
}

void bike_tyre_debug_text(rider_slot *s) {
    dBodyID frame = bike_frame_body(s);
    if (!frame) return;
    // The log's text only when it is on and the last callout lies far enough away: the feed
    // itself runs for every simulated rider every tick.
    const dReal *p = dBodyGetPosition(frame);
    bool logged = bike_wheel_log && bike_hooks.add_callout;
    if (logged) {
        // Without a callout_distance hook the distance counts as infinite, so the spacing test
        // always passes.
        float distance = bike_hooks.callout_distance
                             ? bike_hooks.callout_distance((float)p[0], (float)p[1], (float)p[2])
                             : INFINITY;
        logged = distance > bike_wheel_log_spacing;
    }
    char front[480], rear[480], text[1024];
    // erode_format_wheel_readout takes no wheel, so each readout is formatted right after that
    // wheel's erode call and before the next.
    bike_erode_wheel(&s->erode_batches[0], s->front_contact, 1);
    if (logged) erode_format_wheel_readout(front, sizeof front);
    bike_erode_wheel(&s->erode_batches[1], s->rear_contact, 0);
    if (!logged) return;
    erode_format_wheel_readout(rear, sizeof rear);
    // snprintf truncates the text if the two readouts and labels exceed 1024 bytes.
    snprintf(text, sizeof text, "front:\n%srear:\n%s", front, rear);
    bike_hooks.add_callout((float)p[0], (float)p[1], (float)p[2], text);
}
