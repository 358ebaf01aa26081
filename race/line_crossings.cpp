// Which lines of a store row cross each other: the steps' boxes on a grid, so that only steps
// whose boxes share a cell meet the crossing test and the work grows with the points, not with
// their square.
#include <algorithm>
#include <cmath>
#include <vector>

#include "race/lines.h"

static_assert(LINE_SLOTS_PER_SEGMENT <= 64, "a row's crossings are bits of one word per slot");

namespace {

// The box of one step (points[index] to points[index + 1]) of a slot, x and z.
struct step_box {
    double x0, z0, x1, z1;
    int slot, index;
};

// Square cells over the boxes' extent; positions outside fall into the edge cells.
struct step_grid {
    double x0 = 0, z0 = 0, cell = 1;
    int nx = 1, nz = 1;
    int column(double x) const { return std::clamp((int)std::floor((x - x0) / cell), 0, nx - 1); }
    int row(double z) const { return std::clamp((int)std::floor((z - z0) / cell), 0, nz - 1); }
    long long cells_of(const step_box &b) const {
        return (long long)(column(b.x1) - column(b.x0) + 1) * (row(b.z1) - row(b.z0) + 1);
    }
};

}  // namespace

// Two steps cross only where a point lies in both boxes: each step's ends lie on both sides of
// (or on) the other's line, so the lines meet inside both steps. The boxes are widened by a hair
// so that rounding in the side values never decides a pair the boxes left out.
static step_box box_of(const line_slot &t, int slot, int i) {
    const line_point &a = t.points[i], &b = t.points[i + 1];
    double pad = LINE_CROSSING_PAD * (1 + std::max({std::fabs((double)a.x), std::fabs((double)a.z),
                                                     std::fabs((double)b.x), std::fabs((double)b.z)}));
    return {std::min<double>(a.x, b.x) - pad, std::min<double>(a.z, b.z) - pad,
            std::max<double>(a.x, b.x) + pad, std::max<double>(a.z, b.z) + pad, slot, i};
}

// Cells about as many as the steps and no smaller than a typical step, grown until the boxes
// take at most LINE_GRID_ENTRIES_PER_STEP entries each on average (long steps span many cells).
static step_grid grid_for(const std::vector<step_box> &boxes) {
    step_grid g;
    double x1 = -INFINITY, z1 = -INFINITY, size = 0;
    g.x0 = g.z0 = INFINITY;
    for (const step_box &b : boxes) {
        g.x0 = std::min(g.x0, b.x0);
        g.z0 = std::min(g.z0, b.z0);
        x1 = std::max(x1, b.x1);
        z1 = std::max(z1, b.z1);
        size += std::max(b.x1 - b.x0, b.z1 - b.z0);
    }
    double n = (double)boxes.size(), w = x1 - g.x0, h = z1 - g.z0;
    if (boxes.empty() || !std::isfinite(w) || !std::isfinite(h)) return step_grid{};
    g.cell = std::max({size / n, std::sqrt(w * h / n), std::max(w, h) / LINE_GRID_SIDE_MAX, 1e-9});
    for (;;) {
        g.nx = (int)std::min(w / g.cell + 1, (double)LINE_GRID_SIDE_MAX);
        g.nz = (int)std::min(h / g.cell + 1, (double)LINE_GRID_SIDE_MAX);
        long long entries = 0;
        for (const step_box &b : boxes) entries += g.cells_of(b);
        if (entries <= LINE_GRID_ENTRIES_PER_STEP * (long long)boxes.size() || (g.nx == 1 && g.nz == 1)) return g;
        g.cell *= 2;
    }
}

long long autopilot_crossing_matrix(int row, uint64_t crossing[LINE_SLOTS_PER_SEGMENT]) {
    for (int k = 0; k < LINE_SLOTS_PER_SEGMENT; k++) crossing[k] = 0;
    const line_slot *slots = line_store_row(row);
    if (!slots) return 0;
    std::vector<step_box> boxes;
    for (int k = 0; k < LINE_SLOTS_PER_SEGMENT; k++)
        for (int i = 0; i + 1 < slots[k].point_count; i++) boxes.push_back(box_of(slots[k], k, i));
    step_grid g = grid_for(boxes);

    // Each cell's steps, cell after cell.
    std::vector<int> start((size_t)g.nx * g.nz + 1, 0), members;
    for (const step_box &b : boxes)
        for (int cz = g.row(b.z0); cz <= g.row(b.z1); cz++)
            for (int cx = g.column(b.x0); cx <= g.column(b.x1); cx++) start[(size_t)cz * g.nx + cx + 1]++;
    for (size_t c = 1; c < start.size(); c++) start[c] += start[c - 1];
    members.resize((size_t)start.back());
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (int i = 0; i < (int)boxes.size(); i++) {
        const step_box &b = boxes[(size_t)i];
        for (int cz = g.row(b.z0); cz <= g.row(b.z1); cz++)
            for (int cx = g.column(b.x0); cx <= g.column(b.x1); cx++) members[(size_t)fill[(size_t)cz * g.nx + cx]++] = i;
    }

    long long tested = 0;
    for (int cz = 0; cz < g.nz; cz++)
        for (int cx = 0; cx < g.nx; cx++) {
            size_t c = (size_t)cz * g.nx + cx;
            for (int u = start[c]; u < start[c + 1]; u++)
                for (int v = u + 1; v < start[c + 1]; v++) {
                    const step_box &p = boxes[(size_t)members[(size_t)u]], &q = boxes[(size_t)members[(size_t)v]];
                    if (p.slot == q.slot || (crossing[p.slot] >> q.slot & 1)) continue;
                    if (p.x1 < q.x0 || q.x1 < p.x0 || p.z1 < q.z0 || q.z1 < p.z0) continue;
                    // A pair is tested in the cell of its boxes' common corner only.
                    if (g.column(std::max(p.x0, q.x0)) != cx || g.row(std::max(p.z0, q.z0)) != cz) continue;
                    tested++;
                    const line_point *a = &slots[p.slot].points[p.index], *b = a + 1;
                    const line_point *d0 = &slots[q.slot].points[q.index], *d1 = d0 + 1;
                    if (autopilot_crosses_segment(a, b, d0, d1) && autopilot_crosses_segment(d0, d1, a, b)) {
                        crossing[p.slot] |= 1ULL << q.slot;
                        crossing[q.slot] |= 1ULL << p.slot;
                    }
                }
        }
    return tested;
}
