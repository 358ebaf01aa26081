// The ground tools' test helpers: fields of 129 x 129 samples 2 ft apart (k = 6, extent 256), the
// window pixel of a world point at the start-up view, strokes of the edit button held for a
// number of ticks, and the heights compared sample by sample.
#pragma once

#include <cmath>
#include <vector>

#include "editor/ground.h"
#include "tests/editor/editor_fixture.h"
#include "ui/widget.h"

constexpr int GROUND_N = 129;
constexpr float GROUND_SPACING = 2.0f;

// Heights of no pattern a plane could follow, in world feet.
inline float ground_bumpy(int x, int z) {
    return (float)((x * 7 + z * 13) % 17) * 0.5f - 0.25f * (float)(x & 3);
}

inline editor_field ground_field(const std::function<float(int x, int z)> &height) {
    return editor_field(GROUND_N, GROUND_SPACING, height);
}

// The pixel over world x (or z) at the start-up view: the view centre 128 under pixel 512 (384),
// 6 pixels a foot at Zoom 1.
inline int ground_pixel_x(double x) {
    return (int)std::lround(512 + (x - 128) * 6);
}
inline int ground_pixel_y(double z) {
    return (int)std::lround(384 + (z - 128) * 6);
}

// The pointer over a world point.
inline void ground_point(double x, double z) {
    editor_test_point(ground_pixel_x(x), ground_pixel_y(z));
}

// A press of the edit button over the world point, ticks ticks held (the pointer moving by
// (dx, dz) feet after each), then the release unless asked not to.
inline void ground_stroke(double x, double z, int ticks, double dx = 0, double dz = 0, bool release = true) {
    ground_point(x, z);
    editor_handle_key(EDITOR_TEST_CLICK, 1);
    for (int t = 0; t < ticks; t++) {
        editor_update();
        ground_point(x + dx * (t + 1), z + dz * (t + 1));
    }
    if (release) editor_handle_key(EDITOR_TEST_CLICK, 0);
}

inline std::vector<float> ground_heights(terrain_field *f) {
    return std::vector<float>(f->heights, f->heights + (size_t)f->n * f->n);
}

inline float ground_at(terrain_field *f, int column, int row) {
    return f->heights[column + (size_t)f->n * row];
}

// The samples whose height differs from before.
inline int ground_changed(terrain_field *f, const std::vector<float> &before) {
    int count = 0;
    for (size_t i = 0; i < before.size(); i++) count += f->heights[i] != before[i];
    return count;
}
