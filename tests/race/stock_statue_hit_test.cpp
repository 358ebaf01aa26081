// Riding into the stock tracks' solid statues at speed: every kind of statue with a shape stops
// the bike or throws its rider, where it stands on its stock track.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "bike/bike_step.h"
#include "bike/rider.h"
#include "bike/shape.h"
#include "race/objects.h"
#include "race/race.h"
#include "race/statue.h"
#include "race/timing.h"
#include "terrain/terrain.h"
#include "tests/race/practice_race.h"

namespace {

// Where a rider meets a statue: its lowest sphere, of those the one farthest along the statue's
// forward axis, then the one nearest its middle (the bale's middle, a banner's pole, a tent's
// leg, the tower's foot, the gate arm's lowest row), and the level direction to ride in.
struct target {
    float x, y, z;       // world centre of that sphere
    float dx, dz;        // the statue's forward axis, level and of unit length
};

target target_of(const statue &st, const float *from) {
    const collision_shape *source = st.shape->source_shape ? st.shape->source_shape : st.shape;
    static const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float *m = st.rotation_free == 0 ? st.orientation : identity;
    int best = 0;
    for (int i = 1; i < source->count; i++) {
        const vec3 &a = source->rows[i].centre, &b = source->rows[best].centre;
        if (a.y != b.y ? a.y < b.y : a.z != b.z ? a.z > b.z : std::fabs(a.x) < std::fabs(b.x)) best = i;
    }
    vec3 c = source->rows[best].centre;
    target t;
    t.x = st.x + m[0] * c.x + m[1] * c.y + m[2] * c.z;
    t.y = st.y + m[3] * c.x + m[4] * c.y + m[5] * c.z;
    t.z = st.z + m[6] * c.x + m[7] * c.y + m[8] * c.z;
    // From the side where the ground lies lower: uphill or level, so the bike meets the statue
    // on its wheels and never jumps it from a crest.
    float l = std::hypot(m[2], m[8]);
    t.dx = m[2] / l;
    t.dz = m[8] / l;
    bool flip = terrain_height_at(terrain_current, t.x - 10 * t.dx, t.z - 10 * t.dz) <
                terrain_height_at(terrain_current, t.x + 10 * t.dx, t.z + 10 * t.dz);
    if (from) {   // a gate arm: from where the riders line up behind it
        float ahead = (from[0] - t.x) * t.dx + (from[2] - t.z) * t.dz;
        flip = ahead < 0;
    }
    if (flip) {
        t.dx = -t.dx;
        t.dz = -t.dz;
    }
    return t;
}

// A fresh start of the player alone at gate 0: the rider on the bike, the arms raised.
int player_roles[RIDER_SLOTS];
bool player_race_reset() {
    memset(player_roles, 0, sizeof player_roles);
    player_roles[0] = 1;
    return race_reset(player_roles, 0, 0, 0, 3, 0) == 1;
}

struct ride_result {
    int hit_tick = -1;          // the statue's first hit
    int thrown = 0;             // the rider came off within a second of it
    float slowest = 1e9f;       // the frame's least speed toward the statue in that second
    float farthest = -1e9f;     // how far past the target the frame came then
};

// The player's bike rolling at the hit speed toward the target from 12 ft in front of it; a
// second and a half of race ticks.
ride_result ride_into(int row, const float *from, float speed) {
    statue &st = ((statue *)track_statues.items)[row];
    target t = target_of(st, from);
    rider_slot *s = rider_slot_at(0);
    race_test_roll(0, t.x + 12 * t.dx, t.z + 12 * t.dz, -t.dx, -t.dz, speed);
    st.last_hit_tick = 0;
    ride_result out;
    for (int i = 0; i < 192; i++) {
        race_tick();
        if (out.hit_tick < 0 && st.last_hit_tick > 0) out.hit_tick = st.last_hit_tick;
        if (out.hit_tick < 0 || race_state.current_tick > out.hit_tick + 128) continue;
        if (s->respawn_counter > 0) out.thrown = 1;
        const dReal *fv = dBodyGetLinearVel(bike_frame_body(s));
        out.slowest = std::fmin(out.slowest, (float)-(fv[0] * t.dx + fv[2] * t.dz));
        const dReal *fp = dBodyGetPosition(bike_frame_body(s));
        out.farthest = std::fmax(out.farthest, (float)-((fp[0] - t.x) * t.dx + (fp[2] - t.z) * t.dz));
    }
    return out;
}

}  // namespace

// One statue of every shape each stock track holds: the trackside ones ridden into at 48 mph;
// a raised gate arm from its riders' side at the speed a rider behind the first row brings.
TEST(race_stock_statue_hit, EveryShapeStopsOrThrowsARider) {
    const struct {
        const char *track, *shape;
        float speed;   // ft/s
    } cases[] = {
        {"tracks/practice", "@haybale-stack.shp", 70}, {"tracks/practice", "@banner.shp", 70},
        {"tracks/practice", "@startgate.shp", 15},     {"tracks/hillside", "@haybale-stack.shp", 70},
        {"tracks/hillside", "@banner.shp", 70},    {"tracks/hillside", "@tent.shp", 70},
        {"tracks/hillside", "@lighttower.shp", 70}, {"tracks/hillside", "@startgate.shp", 15},
    };
    for (const char *track : {"tracks/practice", "tracks/hillside"}) {
        SCOPED_TRACE(track);
        practice_race_fixture f(track);
        ASSERT_NE(f.window.w, nullptr);
        ASSERT_EQ(f.physics, 1);
        ASSERT_TRUE(player_race_reset());
        const dReal *p = dBodyGetPosition(bike_frame_body(rider_slot_at(0)));
        const float start[3] = {(float)p[0], (float)p[1], (float)p[2]};   // behind gate 0
        // Every shape the track's statues carry has its case.
        std::set<std::string> shapes, listed;
        for (int row = 0; row < track_statues.count; row++) {
            const statue &st = ((const statue *)track_statues.items)[row];
            if (st.shape) shapes.insert(shape_name(st.shape));
        }
        for (const auto &c : cases)
            if (!strcmp(c.track, track)) listed.insert(c.shape);
        EXPECT_EQ(shapes, listed);
        for (const auto &c : cases) {
            if (strcmp(c.track, track)) continue;
            SCOPED_TRACE(c.shape);
            int row = 0;
            while (row < track_statues.count) {
                const statue &st = ((const statue *)track_statues.items)[row];
                if (st.shape && !strcmp(shape_name(st.shape), c.shape)) break;
                row++;
            }
            ASSERT_LT(row, track_statues.count);
            ASSERT_TRUE(player_race_reset());   // a fresh start for every ride
            ride_result r = ride_into(row, row == starting_gates[0].statue ? start : nullptr, c.speed);
            ASSERT_GE(r.hit_tick, 0) << "never touched";
            // Thrown, or the bike's speed toward it down to a third; never through it (the whole
            // bike past the spot it struck).
            EXPECT_TRUE(r.thrown || r.slowest < c.speed / 3)
                << "hit at tick " << r.hit_tick << ", slowest " << r.slowest << " ft/s, rider on the bike";
            EXPECT_LT(r.farthest, 8.0f) << "hit at tick " << r.hit_tick << ", thrown " << r.thrown;
        }
    }
}

namespace {

const statue &statue_row(int row) {
    return ((const statue *)track_statues.items)[row];
}

// The level unit vectors of a statue's x axis (along a bale row) and z axis.
void level_axes(const statue &st, float *ax, float *az, float *nx, float *nz) {
    float a = std::hypot(st.orientation[0], st.orientation[6]), n = std::hypot(st.orientation[2], st.orientation[8]);
    *ax = st.orientation[0] / a;
    *az = st.orientation[6] / a;
    *nx = st.orientation[2] / n;
    *nz = st.orientation[8] / n;
}

}  // namespace

// A player meets a row of bales along a corner at an angle, at a bale's end or between two
// bales, from the field or off the course over the corner's bank, rolling or with the throttle
// held open in fourth: at 48 mph the row stops the bike or throws its rider, and the bike never
// ends up past it.
TEST(race_stock_statue_hit, ABaleRowStopsABikeFromAnyAngleAnywhereAlongIt) {
    practice_race_fixture f("tracks/practice");
    ASSERT_NE(f.window.w, nullptr);
    ASSERT_EQ(f.physics, 1);
    ASSERT_TRUE(player_race_reset());
    // The first row of bales: the stacks from the first one on.
    int first = 0;
    while (first < track_statues.count &&
           !(statue_row(first).shape && !strcmp(shape_name(statue_row(first).shape), "@haybale-stack.shp")))
        first++;
    ASSERT_LT(first + 9, track_statues.count);
    const int k = first + 6;   // a stack amid the row, and its neighbour
    const statue &bale = statue_row(k), &after = statue_row(k + 1);
    float ax, az, field_x, field_z;
    level_axes(bale, &ax, &az, &field_x, &field_z);
    // Pointing to the field, the side where the ground lies lower.
    if (terrain_height_at(terrain_current, bale.x + 10 * field_x, bale.z + 10 * field_z) >
        terrain_height_at(terrain_current, bale.x - 10 * field_x, bale.z - 10 * field_z)) {
        field_x = -field_x;
        field_z = -field_z;
    }
    const float speed = 70;   // ft/s
    const struct {
        const char *where;
        float x, z;
    } points[] = {
        {"a bale's middle", bale.x, bale.z},
        {"a bale's end", bale.x + 1.35f * ax, bale.z + 1.35f * az},
        {"between two bales", (bale.x + after.x) / 2, (bale.z + after.z) / 2},
    };
    for (int side = 0; side < 2; side++)
        for (int throttle = 0; throttle < 2; throttle++)
            for (const auto &p : points)
                for (float degrees : {-60.0f, -30.0f, 0.0f, 30.0f, 60.0f}) {
                    SCOPED_TRACE(testing::Message() << (side ? "from the course, " : "from the field, ")
                                                    << (throttle ? "throttle open, " : "rolling, ") << p.where
                                                    << ", " << degrees << " degrees off square");
                    // n points to the side the bike comes from.
                    float nx = side ? -field_x : field_x, nz = side ? -field_z : field_z;
                    ASSERT_TRUE(player_race_reset());
                    float a = degrees * 3.14159265f / 180;
                    // Toward the row, turned by the angle.
                    float dx = -(nx * std::cos(a) - ax * std::sin(a)), dz = -(nz * std::cos(a) - az * std::sin(a));
                    rider_slot *s = rider_slot_at(0);
                    ASSERT_TRUE(race_test_roll(0, p.x - 16 * dx, p.z - 16 * dz, dx, dz, speed));
                    if (throttle) bike_select_gear(s, 4);
                    for (int row = first; row < track_statues.count; row++)
                        ((statue *)track_statues.items)[row].last_hit_tick = 0;
                    int hit = -1, thrown = 0;
                    float across = speed * std::cos(a), slowest = 1e9f, farthest = -1e9f;
                    for (int i = 0; i < 256; i++) {
                        if (throttle) s->controls.throttle = s->controls.clutch = 1;
                        race_tick();
                        for (int row = first; hit < 0 && row < track_statues.count; row++)
                            if (statue_row(row).last_hit_tick > 0) hit = statue_row(row).last_hit_tick;
                        if (hit < 0 || race_state.current_tick > hit + 128) continue;
                        if (s->respawn_counter > 0) thrown = 1;
                        const dReal *v = dBodyGetLinearVel(bike_frame_body(s));
                        slowest = std::fmin(slowest, (float)-(v[0] * nx + v[2] * nz));
                        const dReal *o = dBodyGetPosition(bike_frame_body(s));
                        farthest = std::fmax(farthest, (float)-((o[0] - p.x) * nx + (o[2] - p.z) * nz));
                    }
                    ASSERT_GE(hit, 0) << "never touched the row";
                    EXPECT_TRUE(thrown || slowest < across / 3)
                        << "slowest " << slowest << " ft/s across the row of " << across << ", rider on the bike";
                    EXPECT_LT(farthest, 8.0f) << "thrown " << thrown << ", slowest " << slowest << " ft/s";
                }
}
