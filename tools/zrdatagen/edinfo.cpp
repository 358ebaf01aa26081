// The stock tracks' "edinfo": one editor gradient over each jump and run of rollers, its points
// the feature's knots on the built ground.
#include <cmath>
#include <cstdio>
#include <string>

#include "terrain/terrain.h"
#include "tools/zrdatagen/trackgen.h"

// The course point at u sixteenths of a sample from course index start, between two points
// where u falls between them.
static datagen_xz knot_place(const datagen_track &t, long start, long u) {
    long i = start + u / 16;
    double f = (double)(u % 16) / 16;
    datagen_xz a = datagen_course_feet(t, i), b = datagen_course_feet(t, i + 1);
    return {a.x + (b.x - a.x) * f, a.z + (b.z - a.z) * f};
}

std::string datagen_track_edinfo(const datagen_track &t, const datagen_track_plan &plan) {
    datagen_ground ground(t);
    std::string out;
    char line[160];
    for (const datagen_feature &f : plan.features) {
        long start = t.straight_start[(size_t)f.segment] + f.offset;
        datagen_xz a = knot_place(t, start, f.knots.front().first), b = knot_place(t, start, f.knots.back().first);
        snprintf(line, sizeof line, "add_gradient %f %f %f %f\n", a.x, a.z, b.x, b.z);
        out += line;
        double dx = b.x - a.x, dz = b.z - a.z, length = std::sqrt(dx * dx + dz * dz);
        for (const auto &knot : f.knots) {
            // The knot's distance in feet, and the ground where the editor puts that distance.
            double d = (double)(knot.first - f.knots.front().first) / 16 * t.spacing;
            double x = a.x + dx / length * d, z = a.z + dz / length * d;
            snprintf(line, sizeof line, "add_point %d %f %f\n", f.point_type, d, (double)ground.height(x, z));
            out += line;
        }
    }
    return out;
}
