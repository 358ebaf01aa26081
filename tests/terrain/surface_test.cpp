// The surface on fields built in memory: heights and normals on the alternating-diagonal mesh,
// hostile coordinates, the marks of a height edit, vertex normals and shading.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

#include "tests/terrain/terrain_test_support.h"

// Scales v to length 1 by multiplying by the reciprocal square root of its squared length; each
// component is then compared against it within 1e-5.
static vec3 unit(vec3 v) {
    return v * (1.0f / sqrtf(vec3_length2(v)));
}

TEST(terrain_surface, HeightsAndNormalsOnTheMesh) {
    // Nine samples 2 apart span 16 units, and every sample is 5. Points inside, on the far edge
    // and far outside (-100, 1e6) must all read exactly 5, with no tolerance.
    memory_field flat(9, 2.0f, [](int, int) { return 5.0f; });
    for (float x : {0.0f, 3.3f, 16.0f, -100.0f, 1e6f})
        for (float z : {0.0f, 7.9f, -100.0f}) EXPECT_EQ(terrain_height_at(flat.get(), x, z), 5.0f) << x << " " << z;

    // Cell (0, 0) is even: its diagonal runs from (0, 0) to (1, 1).
    memory_field ramp(3, 1.0f, [](int x, int) { return (float)x; });
    // Height equals x, which is a plane, so whichever triangle holds the point the answer is x.
    // (0.5, 0.25) and (0.25, 0.5) lie on opposite sides of the even diagonal, and (1.5, 0.5) lies
    // in the odd cell (1, 0).
    struct {
        float x, z, h;
    } cases[] = {{0.5f, 0.25f, 0.5f}, {0.25f, 0.5f, 0.25f}, {0.4f, 0.4f, 0.4f}, {1.5f, 0.5f, 1.5f}};
    for (auto &c : cases) EXPECT_FLOAT_EQ(terrain_height_at(ramp.get(), c.x, c.z), c.h) << c.x << " " << c.z;

    // On a plane every normal is the plane's, at every sample, the border included.
    const float a = 0.25f, b = -0.5f, s = 2.0f;
    // World height is a X + b Z with X = x s, so the upward normal is (-a, 1, -b), here (-0.25, 1,
    // 0.5) before scaling.
    memory_field plane(9, s, [&](int x, int z) { return a * x * s + b * z * s; });
    vec3 want = unit({-a, 1, -b});
    // Vertex normals are checked on all 81 samples, including the edges and corners, where a
    // sample lacks neighbours on one side.
    for (int z = 0; z < 9; z++)
        for (int x = 0; x < 9; x++) {
            vec3 v = terrain_vertex_normal(plane.get(), x, z);
            EXPECT_NEAR(v.x, want.x, 1e-5) << x << " " << z;
            EXPECT_NEAR(v.y, want.y, 1e-5) << x << " " << z;
            EXPECT_NEAR(v.z, want.z, 1e-5) << x << " " << z;
        }
    for (float x : {0.3f, 5.1f, 9.9f, 15.5f})
        for (float z : {0.7f, 6.2f, 15.9f}) {
            vec3 n;
            terrain_normal_at(plane.get(), x, z, &n);
            // The unnormalised normal is expected to have y = s * s = 4, so for this plane it is
            // (-1, 4, 2); only its direction is compared with want.
            EXPECT_NEAR(n.y, s * s, 1e-5);
            vec3 u = unit(n);
            EXPECT_NEAR(u.x, want.x, 1e-5);
            EXPECT_NEAR(u.z, want.z, 1e-5);
        }
}

TEST(terrain_surface, NeighbouringTrianglesAgreeOnEdgesAndDiagonals) {
    // The fixed seed 7 makes the heights and the 400 picked cells the same on every run, since
    // both draw from this one generator.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> height(-3.0f, 3.0f);
    const int n = 17;
    memory_field f(n, 1.0f, [&](int, int) { return height(rng); });
    auto H = [&](int x, int z) { return f.heights[x + (size_t)n * z]; };
    for (int trial = 0; trial < 400; trial++) {
        // Cells run from 0 to n - 2, so cx + 1 and cz + 1 stay inside the grid.
        int cx = (int)(rng() % (n - 1)), cz = (int)(rng() % (n - 1));
        float t = (float)(rng() % 64) / 64.0f;   // exact in binary
        // The cell's diagonal by parity, and its edge x = cx: lines both triangles share.
        float x, z, expected;
        // Even cells have their diagonal from (cx, cz) to (cx + 1, cz + 1), odd cells from (cx, cz
        // + 1) to (cx + 1, cz). Along it both triangles are linear between the two end samples, so
        // the height is their plain mix at t; t = 0.5 gives their mean.
        if ((cx + cz) % 2 == 0) {
            x = cx + t, z = cz + t;
            expected = H(cx, cz) + t * (H(cx + 1, cz + 1) - H(cx, cz));
        } else {
            x = cx + t, z = cz + 1 - t;
            expected = H(cx, cz + 1) + t * (H(cx + 1, cz) - H(cx, cz + 1));
        }
        EXPECT_NEAR(terrain_height_at(f.get(), x, z), expected, 1e-5) << cx << " " << cz << " " << t;
        // The edge x = cx, between (cx, cz) and (cx, cz + 1), is shared with the cell to the left.
        // Its height is the plain mix of those two samples whichever cell's triangle is used.
        float edge = H(cx, cz) + t * (H(cx, cz + 1) - H(cx, cz));
        EXPECT_NEAR(terrain_height_at(f.get(), (float)cx, cz + t), edge, 1e-5) << cx << " " << cz;
    }
}

TEST(terrain_surface, HostileCoordinatesReadTheBorder) {
    const int n = 9;
    // The height x + 10 z shows which sample was read: 35 is column 0 halfway between rows 3 and
    // 4, and 43 is column 8. The cases expect NaN and negative values at index 0, and +inf and
    // 1e30 at index 8.
    memory_field f(n, 1.0f, [](int x, int z) { return (float)(x + 10 * z); });
    const float inf = INFINITY, nan = NAN;
    struct {
        float x, z, h;
    } cases[] = {
        {nan, 3.5f, 35},      {-inf, 3.5f, 35},   {inf, 3.5f, 8 + 35}, {-1e30f, 3.5f, 35},
        {1e30f, 3.5f, 8 + 35}, {2.0f, nan, 2},     {2.0f, -inf, 2},     {2.0f, inf, 2 + 80},
        {2.0f, 1e30f, 2 + 80}, {nan, nan, 0},     {inf, inf, 88},      {-inf, 1e30f, 80},
    };
    for (auto &c : cases) {
        EXPECT_FLOAT_EQ(terrain_height_at(f.get(), c.x, c.z), c.h) << c.x << " " << c.z;
        vec3 normal;
        terrain_normal_at(f.get(), c.x, c.z, &normal);
        // Even when the coordinates are not numbers, the normal must come out finite and pointing
        // up.
        EXPECT_TRUE(std::isfinite(normal.x) && std::isfinite(normal.z) && normal.y > 0);
    }
}

// The set bits of a bit array.
static std::set<size_t> bits_of(const std::vector<unsigned char> &bits) {
    std::set<size_t> out;
    // Walks every bit of every byte, so a mark set past the grid's samples would also appear in
    // the set and fail the comparison.
    for (size_t i = 0; i < bits.size() * 8; i++)
        if (terrain_bit(bits.data(), i)) out.insert(i);
    return out;
}

TEST(terrain_surface, SetHeightMarksWhatDependsOnTheSample) {
    const int n = 9;
    memory_field f(n, 2.0f, [](int, int) { return 1.0f; });
    // Resets the three dirty bit arrays and the flags before each edit, so every case sees only
    // the marks of its own call.
    auto clear = [&] {
        std::fill(f.triangle_dirty.begin(), f.triangle_dirty.end(), 0);
        std::fill(f.shading_dirty.begin(), f.shading_dirty.end(), 0);
        std::fill(f.normal_dirty.begin(), f.normal_dirty.end(), 0);
        f->modified_flags = 0;
    };
    auto samples = [&](int x0, int x1, int z0, int z1) {
        std::set<size_t> s;
        for (int z = z0; z <= z1; z++)
            for (int x = x0; x <= x1; x++) s.insert(x + (size_t)n * z);
        return s;
    };
    // Triangles are numbered c + 2 (n - 1) r, two per cell and 16 per row here. Columns 4 to 7 of
    // rows 3 and 4 are the eight triangles of the four cells meeting at sample (3, 4).
    auto triangles = [&](int c0, int c1, int r0, int r1) {
        std::set<size_t> s;
        for (int r = r0; r <= r1; r++)
            for (int c = c0; c <= c1; c++) s.insert(c + (size_t)2 * (n - 1) * r);
        return s;
    };
    // Shading and normal marks cover the sample and its eight neighbours, clipped to the grid: 3 x
    // 3 at (3, 4), 2 x 2 at a corner. A corner sample touches a single cell, so only that cell's
    // two triangles are marked.
    struct {
        int column, row;
        std::set<size_t> shading, tris;
    } cases[] = {
        {3, 4, samples(2, 4, 3, 5), triangles(4, 7, 3, 4)},
        {0, 0, samples(0, 1, 0, 1), triangles(0, 1, 0, 0)},
        {8, 8, samples(7, 8, 7, 8), triangles(14, 15, 7, 7)},
        {8, 0, samples(7, 8, 0, 1), triangles(14, 15, 0, 0)},
    };
    for (auto &c : cases) {
        clear();
        terrain_set_height(f.get(), c.column, c.row, 7.0f);
        EXPECT_EQ(f.heights[c.column + (size_t)n * c.row], 7.0f);
        EXPECT_EQ(bits_of(f.shading_dirty), c.shading) << c.column << " " << c.row;
        EXPECT_EQ(bits_of(f.normal_dirty), c.shading) << c.column << " " << c.row;
        EXPECT_EQ(bits_of(f.triangle_dirty), c.tris) << c.column << " " << c.row;
        EXPECT_EQ(f->modified_flags, TERRAIN_CHANGED_ANY);   // no edit: ruts change the ground too
        // All heights started at 1, so the first edit to 7 raises max_height, and the later cases
        // keep it at 7.
        EXPECT_EQ(f->max_height, 7.0f);
    }
    // min_height follows an edit that goes below the previous minimum.
    terrain_set_height(f.get(), 1, 1, -2.0f);
    EXPECT_EQ(f->min_height, -2.0f);

    // Outside the grid, while frozen, or with a height that is no number: nothing at all.
    std::vector<float> before = f.heights;
    // Steps 0 and 1 put the sample outside the grid (column n, row -1). Step 2 freezes heights for
    // that step only, and steps 3 and 4 pass NaN and infinity. None of them may change the
    // heights, marks, flags or extremes.
    for (int step = 0; step < 5; step++) {
        clear();
        f->heights_frozen = step == 2;
        if (step == 0) terrain_set_height(f.get(), n, 3, 4.0f);
        if (step == 1) terrain_set_height(f.get(), 3, -1, 4.0f);
        if (step == 2) terrain_set_height(f.get(), 3, 3, 4.0f);
        if (step == 3) terrain_set_height(f.get(), 3, 3, NAN);
        if (step == 4) terrain_set_height(f.get(), 3, 3, INFINITY);
        EXPECT_EQ(f.heights, before) << step;
        EXPECT_TRUE(bits_of(f.shading_dirty).empty()) << step;
        EXPECT_TRUE(bits_of(f.triangle_dirty).empty()) << step;
        EXPECT_EQ(f->modified_flags, 0) << step;
        EXPECT_EQ(f->max_height, 7.0f);
        EXPECT_EQ(f->min_height, -2.0f);
    }
}

TEST(terrain_surface, ShadingAndNormalMap) {
    const int n = 9;
    memory_field f(n, 2.0f, [](int, int) { return 3.0f; });
    unsigned char rgb[3];
    for (int z = 0; z < n; z++)
        for (int x = 0; x < n; x++) {
            terrain_shade_sample(f.get(), x, z, rgb);
            EXPECT_EQ(rgb[0], 127);
            EXPECT_EQ(rgb[2], 127);
        }
    // Full shadow leaves the ambient light; twice the light saturates at half scale.
    f.shadows[4] = 255;
    f.light.ambient[0] = 0.5f;
    f.light.sun_color[1] = 2.0f;
    f.light.sun_color[2] = 4.0f;
    terrain_shade_sample(f.get(), 3, 0, rgb);
    EXPECT_EQ(rgb[0], 191);
    EXPECT_EQ(rgb[1], 255);
    terrain_shade_sample(f.get(), 4, 0, rgb);
    EXPECT_EQ(rgb[0], 63);
    EXPECT_EQ(rgb[1], 0);
    // Out of the grid reads the border sample.
    unsigned char border[3];
    // (-5, 100) clamps to column 0 and row n - 1.
    terrain_shade_sample(f.get(), -5, 100, rgb);
    terrain_shade_sample(f.get(), 0, n - 1, border);
    EXPECT_EQ(memcmp(rgb, border, 3), 0);

    // Reshading recomputes the marked samples only, and their normal-map texels.
    terrain_set_height(f.get(), 6, 6, 3.0f);
    terrain_reshade_dirty(f.get());
    for (int z = 0; z < n; z++)
        for (int x = 0; x < n; x++) {
            size_t i = x + (size_t)n * z;
            bool marked = std::abs(x - 6) <= 1 && std::abs(z - 6) <= 1;
            EXPECT_EQ(f.shading[3 * i], marked ? 191 : 0) << x << " " << z;
            // A flat normal (0, 1, 0) maps to red 128 and green 255 in the normal map.
            EXPECT_EQ(f.normal_map[3 * i], marked ? 128 : 0);
            EXPECT_EQ(f.normal_map[3 * i + 1], marked ? 255 : 0);
        }
    EXPECT_TRUE(bits_of(f.shading_dirty).empty());
    EXPECT_TRUE(bits_of(f.normal_dirty).empty());

    // A slope facing the sun along x: the normal map's red leans away from 128.
    memory_field slope(9, 1.0f, [](int x, int) { return -(float)x; });
    // Height -x at spacing 1 gives the normal (1, 1, 0) / sqrt 2, so red is 128 + (int)(127 *
    // 0.707) = 217. Blue stays 128 because there is no slope along z.
    terrain_normal_texel(slope.get(), 4, 4, rgb);
    EXPECT_EQ(rgb[0], 128 + (int)(127 * (1 / sqrtf(2.0f))));
    EXPECT_EQ(rgb[2], 128);
}
