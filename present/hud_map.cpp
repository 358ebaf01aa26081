// The HUD's track map with every rider's mark and the viewed rider's arrow, and the race's
// title at its start.
#include <cmath>
#include <cstdio>

#include "core/tick.h"
#include "present/hud.h"
#include "race/race.h"
#include "race/timing.h"

// Each slot's last arrow heading on the ground (x, z), unit length, kept between frames so that
// the arrow keeps its heading while the frame's backward axis points almost straight up or down;
// arrow_known marks the slots that have had a usable heading.
float hud_arrow_direction[160][2];
static int arrow_known[160];

static const float white[4] = {1, 1, 1, 1};

// The slot's arrow direction on the ground (x, z), unit length: the frame's backward axis
// projected, or the last one while that is too short (+z before any).
static void arrow_direction(int slot, const float back[3], float out[2]) {
    // Only x and z are used, which drops the axis's height. For example, back = (3, 0.5, 4) gives
    // length 5 and the direction (0.6, 0.8).
    float x = back[0], z = back[2];
    float length = std::sqrt(x * x + z * z);
    if (std::isfinite(length) && length >= 1e-6f) {
        hud_arrow_direction[slot][0] = x / length;
        hud_arrow_direction[slot][1] = z / length;
        arrow_known[slot] = 1;
    } else if (!arrow_known[slot]) {
        hud_arrow_direction[slot][0] = 0;
        hud_arrow_direction[slot][1] = 1;
    }
    out[0] = hud_arrow_direction[slot][0];
    out[1] = hud_arrow_direction[slot][1];
}

// A square mark of half-size h at map point (u, v) (v along world z, drawn downward).
static void mark(hud_draw_list *list, const hud_frame &frame, float u, float v, float h,
                 const float colour[4]) {
    // Map v is negated because the map's y runs up while world z is drawn downward.
    hud_add_box(list, frame, u - h, -v - h, u + h, -v + h, colour);
    // This relies on hud_add_box adding exactly one item, the last one; clearing its blending
    // makes the marks opaque.
    list->items.back().blend = 0;
}

static void arrow(hud_draw_list *list, const hud_frame &frame, const hud_snapshot &snap) {
    const hud_slot_view &v = snap.slots[snap.slot];
    float d[2];
    arrow_direction(snap.slot, v.back, d);
    float u = v.x / snap.terrain_extent, w = v.z / snap.terrain_extent;
    // k is the arrow's size and e is the width of its black outline. Both shrink as the map grows:
    // at map_scale 1, k is about 0.0234 and e about 0.0117.
    float k = 3.0f / (128 * snap.map_scale), e = 3.0f / (256 * snap.map_scale);
    // The first shape is the second one grown by e. It is drawn first in black, so that the red
    // arrow drawn over it shows a black rim. Negative local z is the tip, pointing against the
    // backward direction.
    const float shapes[2][6][2] = {
        {{0, -(k + e)}, {-(k + e), k + e}, {k + e, k + e}, {0, -(k + e)}, {-k / 2 - e, 2 * k + e}, {k / 2 + e, 2 * k + e}},
        {{0, -k}, {-k, k}, {k, k}, {0, -k}, {-k / 2, 2 * k}, {k / 2, 2 * k}}};
    const float colours[2][4] = {{0, 0, 0, 1}, {1, 0, 0, 1}};
    for (int s = 0; s < 2; s++) {
        hud_vertex t[6];
        for (int i = 0; i < 6; i++) {
            float lx = shapes[s][i][0], lz = shapes[s][i][1];
            // Local z along the backward direction, local x at right angles to it.
            float mx = u + lx * d[1] + lz * d[0], mz = w - lx * d[0] + lz * d[1];
            t[i] = {mx, -mz, 0, 0, {colours[s][0], colours[s][1], colours[s][2], colours[s][3]}};
        }
        // The two items are untextured and opaque, and they follow each other, so they draw in one
        // triangle run.
        hud_add_triangles(list, frame, 0, 0, t, 6);
    }
}

void hud_build_map(hud_draw_list *list, const hud_snapshot &snap) {
    if (!snap.map_texture) return;
    // A non-finite or non-positive map_scale falls back to 1. The copy s carries the cleaned scale
    // to arrow, which divides by it.
    float scale = std::isfinite(snap.map_scale) && snap.map_scale > 0 ? snap.map_scale : 1;
    hud_snapshot s = snap;
    s.map_scale = scale;
    float m = scale * snap.half_y * 0.4668050f;
    // The map is a square m on a side whose top-right corner is the view's top-right corner
    // (half_x, half_y).
    hud_frame frame = {snap.half_x - m, snap.half_y, m};
    // t0 = 1 at the bottom edge and t1 = 0 at the top, so the picture is upright.
    hud_add_quad(list, frame, snap.map_texture, 0, -1, 1, 0, 0, 1, 1, 0, white);
    float extent = snap.terrain_extent;
    // The map itself is already drawn; the marks need a positive, finite extent because positions
    // are divided by it. The negated test also stops on NaN.
    if (!(extent > 0) || !std::isfinite(extent)) return;
    const float black[4] = {0, 0, 0, 1};
    float big = 1.0f / (64 * scale), small = 1.0f / (128 * scale);
    // This pass draws a black mark, twice the size of the coloured ones, for each present rider
    // that is not a ghost. The next pass draws the coloured marks on top of these.
    for (int i = 0; i < 160; i++) {
        const hud_slot_view &v = snap.slots[i];
        if (!v.present || race_rider_is_ghost(i)) continue;
        mark(list, frame, v.x / extent, v.z / extent, big, black);
    }
    int n = race_state.running_count < 0 ? 0 : race_state.running_count > 160 ? 160 : race_state.running_count;
    // The order is walked backwards, so the leader (k = 0) is drawn last and lies on top.
    for (int k = n - 1; k >= 0; k--) {
        int slot = race_state.running_order[k].slot;
        if (slot < 0 || slot >= 160) continue;
        const hud_slot_view &v = snap.slots[slot];
        const float grey[4] = {0.25f, 0.25f, 0.25f, 1}, green[4] = {0, 1, 0, 1};
        const float *c = rider_check_finished(slot) ? grey : k == 0 ? green : white;
        mark(list, frame, v.x / extent, v.z / extent, small, c);
    }
    // arrow gets s, so the scale it divides by is never zero or non-finite.
    if (snap.has_rider && snap.slot >= 0 && snap.slot < 160) arrow(list, frame, s);
}

void hud_build_title(hud_draw_list *list, const hud_snapshot &snap) {
    float time = (float)((race_state.current_tick) * TICK_SECONDS);
    // The title shows for the first 3 seconds; the negated test also stops on NaN.
    if (!(time < 3)) return;
    // The title is fully opaque up to 2 s and then fades out linearly: at 2.5 s, alpha is 0.5.
    float alpha = 3 - time;
    alpha = alpha < 0 ? 0 : alpha > 1 ? 1 : alpha;
    const float colour[4] = {1, 1, 1, alpha};
    // With unit 0.1, a text 1 unit high is 0.1 eye units tall, centred over -10..10 around the
    // view's centre.
    hud_frame centre = {0, 0, 0.1f};
    // A title, when one is set, replaces the track title and the race length.
    if (snap.title) {
        hud_add_text(list, centre, -10, 0, 1, colour, HUD_ALIGN_CENTRE, 10, HUD_TEXT_SHADOW, snap.title);
        return;
    }
    if (snap.track_title) hud_add_text(list, centre, -10, 0, 1, colour, HUD_ALIGN_CENTRE, 10, HUD_TEXT_SHADOW, snap.track_title);
    char length[128];
    hud_format_race_length(length, sizeof length);
    hud_add_text(list, centre, -10, -1, 1, colour, HUD_ALIGN_CENTRE, 10, HUD_TEXT_SHADOW, length);
}
