// Penalty pushes between two bodies: every touching sphere pair's spring and damper, the dampers
// of one pair of bodies solved together so that they never turn a touch around within the tick.
#include <algorithm>
#include <cmath>
#include <vector>

#include "bike/contact.h"
#include "core/tick.h"

namespace {

// How a body answers a push: its inverse mass and its inverse inertia in the world's frame, about
// its position. A body that does not move (none, disabled, no mass) answers nothing.
struct body_give {
    bool moves = false;
    double inverse_mass = 0;
    double inverse_inertia[9] = {};
    double position[3] = {};
};

// The body-frame inertia inverted, then turned into the world's frame: R I^-1 R'.
body_give give_of(dBodyID body) {
    body_give g;
    if (!body || !dBodyIsEnabled(body)) return g;
    dMass m;
    dBodyGetMass(body, &m);
    if (!(m.mass > 0)) return g;
    const double *I = m.I;   // 3 rows of 4
    double c[9] = {I[5] * I[10] - I[6] * I[9], I[2] * I[9] - I[1] * I[10], I[1] * I[6] - I[2] * I[5],
                   I[6] * I[8] - I[4] * I[10], I[0] * I[10] - I[2] * I[8], I[2] * I[4] - I[0] * I[6],
                   I[4] * I[9] - I[5] * I[8], I[1] * I[8] - I[0] * I[9], I[0] * I[5] - I[1] * I[4]};
    double det = I[0] * c[0] + I[1] * c[3] + I[2] * c[6];
    if (!(std::fabs(det) > 0) || !std::isfinite(det)) return g;
    const dReal *r = dBodyGetRotation(body);
    double local[9], world[9];
    for (int i = 0; i < 9; i++) local[i] = c[i] / det;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            double sum = 0;
            for (int k = 0; k < 3; k++)
                for (int l = 0; l < 3; l++) sum += r[4 * i + k] * local[3 * k + l] * r[4 * j + l];
            world[3 * i + j] = sum;
        }
    for (int i = 0; i < 9; i++)
        if (!std::isfinite(world[i])) return g;
    const dReal *p = dBodyGetPosition(body);
    g.moves = true;
    g.inverse_mass = 1 / m.mass;
    for (int i = 0; i < 9; i++) g.inverse_inertia[i] = world[i];
    for (int i = 0; i < 3; i++) g.position[i] = p[i];
    return g;
}

struct dvec {
    double x, y, z;
};
dvec operator+(dvec a, dvec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
dvec operator-(dvec a, dvec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
dvec operator*(dvec a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(dvec a, dvec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
dvec cross(dvec a, dvec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
dvec of(vec3 v) { return {v.x, v.y, v.z}; }
// The velocity of the body at a world point, its spin included; zero without a body.
dvec point_velocity(dBodyID body, vec3 p) {
    if (!body) return {0, 0, 0};
    dVector3 v;
    dBodyGetPointVel(body, p.x, p.y, p.z, v);
    return {v[0], v[1], v[2]};
}
dvec times(const double m[9], dvec v) {
    return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
            m[6] * v.x + m[7] * v.y + m[8] * v.z};
}

// The change of a body's velocity this pass has made so far, and what one touch needs of the body.
struct body_change {
    body_give give;
    dvec linear{0, 0, 0}, angular{0, 0, 0};
    dvec arm(const dvec &point) const {
        return point - dvec{give.position[0], give.position[1], give.position[2]};
    }
    // The change of the velocity at the point.
    dvec at(const dvec &point) const { return linear + cross(angular, arm(point)); }
    // Adds an impulse at the point.
    void push(const dvec &impulse, const dvec &point) {
        if (!give.moves) return;
        linear = linear + impulse * give.inverse_mass;
        angular = angular + times(give.inverse_inertia, cross(arm(point), impulse));
    }
    // How much the point's speed along the unit n changes for a unit impulse there along n.
    double along(const dvec &point, const dvec &n) const {
        if (!give.moves) return 0;
        dvec u = cross(arm(point), n);
        return give.inverse_mass + dot(u, times(give.inverse_inertia, u));
    }
};

struct touch_state {
    dvec point, normal;
    double spring;        // the spring's push, within the force limit
    double closing;       // the pair's closing speed there before the step
    double low, high;     // what the damper may add: toward the damper's own force, never pulling
    double give;          // how readily the pair gives there along the normal
    double damping;       // the damper's force, solved
};

// The closing speed left at the touch once the dampers solved so far have acted over the tick.
double left_closing(const touch_state &t, const body_change &a, const body_change &b) {
    return t.closing + dot(a.at(t.point) - b.at(t.point), t.normal);
}

void add_damping(touch_state &t, double force, body_change &a, body_change &b) {
    t.damping += force;
    dvec impulse = t.normal * (force * TICK_SECONDS_F);
    b.push(impulse, t.point);
    a.push(impulse * -1.0, t.point);
}

}  // namespace

static void contact_push(dBodyID body, vec3 force, vec3 at) {
    if (body && dBodyIsEnabled(body))
        dBodyAddForceAtPos(body, force.x, force.y, force.z, at.x, at.y, at.z);
}

void contact_penalty_push(dBodyID body_a, dBodyID body_b, const contact_penalty_touch *touches,
                          int count) {
    if (!touches || count <= 0) return;
    count = std::min(count, CONTACT_PENALTY_TOUCHES_MAX);
    body_change a, b;
    a.give = give_of(body_a);
    b.give = give_of(body_b);
    static std::vector<touch_state> list;   // main thread only; at most the limit above
    list.clear();
    for (int k = 0; k < count; k++) {
        const contact_penalty_touch &in = touches[k];
        touch_state t;
        t.point = of(in.point);
        t.normal = of(in.normal);
        t.closing = dot(point_velocity(body_a, in.point) - point_velocity(body_b, in.point), t.normal);
        t.spring = std::clamp((double)in.spring, 0.0, (double)CONTACT_FORCE_MAX);
        double damper = t.closing * std::max(0.0f, in.damper);
        t.low = t.closing < 0 ? std::max(damper, -t.spring) : 0;
        t.high = t.closing > 0 ? std::min(damper, CONTACT_FORCE_MAX - t.spring) : 0;
        t.give = a.along(t.point, t.normal) + b.along(t.point, t.normal);
        t.damping = 0;
        if (std::isfinite(t.closing) && std::isfinite(t.spring) && std::isfinite(t.give) &&
            std::isfinite(t.low) && std::isfinite(t.high) && std::isfinite(dot(t.point, t.normal)))
            list.push_back(t);
    }
    // Each damper in turn does what stops its touch closing (or parting), within its own force,
    // counting what the others have done; a few rounds settle touches that share the bodies.
    for (int round = 0; round < CONTACT_PENALTY_ROUNDS; round++) {
        double moved = 0;
        for (touch_state &t : list) {
            double target = t.give > 0 ? t.damping + left_closing(t, a, b) / (TICK_SECONDS_F * t.give)
                                       : (t.closing > 0 ? t.high : t.low);
            double change = std::clamp(target, t.low, t.high) - t.damping;
            if (change == 0) continue;
            add_damping(t, change, a, b);
            moved = std::max(moved, std::fabs(change));
        }
        if (moved < 1e-6) break;
    }
    // What the rounds left unsettled: every damper scaled down together until none turns its
    // touch around.
    double scale = 1;
    for (const touch_state &t : list) {
        double left = left_closing(t, a, b);
        if (t.closing == 0 || t.closing * left >= 0) continue;
        scale = std::min(scale, t.closing / (t.closing - left));
    }
    for (touch_state &t : list) {
        double f = std::clamp(t.spring + t.damping * std::max(0.0, scale), 0.0, (double)CONTACT_FORCE_MAX);
        vec3 force = {(float)(t.normal.x * f), (float)(t.normal.y * f), (float)(t.normal.z * f)};
        vec3 at = {(float)t.point.x, (float)t.point.y, (float)t.point.z};
        contact_push(body_b, force, at);
        contact_push(body_a, -force, at);
    }
}
