// The decal tools: picking, moving and turning the selected decal with its group, stamping
// copies (one at a time or with the whole group), selecting into the group, deleting, and
// growing or shrinking the group. The list changes through the terrain's insert and delete, so
// the bins always name the decals the editor names; indexes are kept, never decal pointers
// across a change of the list.
#include <algorithm>
#include <cmath>
#include <vector>

#include "editor/editor_tools.h"
#include "editor/state.h"
#include "terrain/decal.h"
#include "terrain/terrain.h"

namespace {

constexpr int LEVEL_TOP = 0, LEVEL_UNDER = 1, LEVEL_OVER = 2, LEVEL_BOTTOM = 3;
constexpr int ORIENT_COPY = 0, ORIENT_RANDOM = 1, ORIENT_FLOW = 2, ORIENT_FLOW2 = 3, ORIENT_UPHILL = 4;

terrain_field *decal_field() {
    terrain_field *f = editor_state.terrain;
    return f && f->decals.items ? f : nullptr;
}

int decal_count() {
    terrain_field *f = decal_field();
    return f ? f->decals.count : 0;
}

int selected_decal() {
    int i = editor_state.selected_decal;
    return i >= 0 && i < decal_count() ? i : -1;
}

std::vector<int> group_list() {
    const growable_array &g = editor_state.decal_group;
    const int *items = (const int *)g.items;
    return items ? std::vector<int>(items, items + g.count) : std::vector<int>();
}

void set_group(const std::vector<int> &members) {
    growable_array &g = editor_state.decal_group;
    g.count = 0;
    for (int i : members)
        if (!plyx_array_append(&g, &i)) break;
}

// Whether decal i takes part in the tools: every decal, or with Hide different only those alike
// to the selected one.
struct decal_filter {
    terrain_field *f;
    int hide;
    decal shown;
    explicit decal_filter(terrain_field *field) : f(field), hide(0), shown() {
        int s = selected_decal();
        if (s >= 0 && editor_rows.hide_different.current == 1) {
            hide = 1;
            shown = *decal_at(f, s);
        }
    }
    bool operator()(int i) const { return !hide || editor_decals_alike(*decal_at(f, i), shown); }
};

bool near_point(const decal &d, float x, float z, double radius) {
    return std::hypot((double)d.x - x, (double)d.z - z) < radius;
}

// The turn handle: four marker units behind the decal along its facing.
bool near_handle(const decal &d, float x, float z, double radius) {
    double handle = 4.0 * editor_marker_unit();
    return std::hypot((double)d.x - handle * d.sin - x, (double)d.z - handle * d.cos - z) < radius;
}

float wrap_angle(double a) {
    double t = (a + M_PI) / (2 * M_PI);
    return (float)(2 * M_PI * (t - std::floor(t)) - M_PI);
}

void set_angle(decal &d, double angle) {
    d.angle = (float)angle;
    d.sin = std::sin(d.angle);
    d.cos = std::cos(d.angle);
}

// The pose decal d takes when the group moves from pose a to pose b, scaled by k about b.
decal moved_pose(const decal &d, const decal &a, const decal &b, double k) {
    double theta = (double)b.angle - a.angle, c = std::cos(theta), s = std::sin(theta);
    double dx = (double)d.x - a.x, dz = (double)d.z - a.z;
    decal out = d;
    out.x = (float)(b.x + k * (dx * c + dz * s));
    out.z = (float)(b.z + k * (dz * c - dx * s));
    set_angle(out, wrap_angle((double)b.angle + ((double)d.angle - a.angle)));
    return out;
}

bool pose_ok(const terrain_field *f, const decal &d) {
    return decal_values_ok(f, d.x, d.z, d.angle, d.size, d.aspect) != 0;
}

// Decal i takes a new pose, its bins following.
void repose(terrain_field *f, int i, const decal &pose) {
    decal_bins_remove(f, i);
    *decal_at(f, i) = pose;
    decal_bins_insert(f, i);
}

// The new poses of the group's decals for a move from a to b scaled by k: empty (with ok false)
// when one would leave the reach of the decal file.
std::vector<decal> group_poses(terrain_field *f, const std::vector<int> &group, const decal &a, const decal &b,
                               double k, bool *ok) {
    std::vector<decal> poses;
    *ok = true;
    for (int i : group) {
        if (i < 0 || i >= f->decals.count) continue;
        poses.push_back(moved_pose(*decal_at(f, i), a, b, k));
        if (!pose_ok(f, poses.back())) {
            *ok = false;
            return {};
        }
    }
    return poses;
}

void apply_group_poses(terrain_field *f, const std::vector<int> &group, const std::vector<decal> &poses) {
    size_t next = 0;
    for (int i : group)
        if (i >= 0 && i < f->decals.count && next < poses.size()) repose(f, i, poses[next++]);
}

}  // namespace

int editor_decals_alike(const decal &a, const decal &b) {
    return a.texture == b.texture && a.pixels == b.pixels && a.normal_texture == b.normal_texture;
}

int editor_decal_insert_index(int i) {
    terrain_field *f = decal_field();
    int count = decal_count();
    if (!f || i < 0 || i >= count) return count;
    const decal &d = *decal_at(f, i);
    switch (editor_rows.level.current) {
    case LEVEL_TOP: return count;
    case LEVEL_BOTTOM: return 0;
    case LEVEL_UNDER: {
        int at = i;
        while (at > 0 && editor_decals_alike(*decal_at(f, at - 1), d)) at--;
        return at;
    }
    default: {
        int at = i + 1;
        while (at < count && editor_decals_alike(*decal_at(f, at), d)) at++;
        return at;
    }
    }
}

int editor_move_decal_group(const decal &a, const decal &b, float scale) {
    terrain_field *f = decal_field();
    if (!f) return 0;
    std::vector<int> group = group_list();
    bool ok;
    std::vector<decal> poses = group_poses(f, group, a, b, scale, &ok);
    if (!ok) return 0;
    editor_mark_changed();
    apply_group_poses(f, group, poses);
    return 1;
}

void editor_stamp_decal(int duplicating, float x, float z) {
    terrain_field *f = decal_field();
    int s = selected_decal();
    if (!f || s < 0) return;
    std::vector<int> group = group_list();
    if (f->decals.count + 1 + (int)group.size() > DECAL_LIST_MAX) {
        editor_set_status("Too many decals");
        return;
    }
    const decal source = *decal_at(f, s);
    double spacing = editor_rows.decal_spacing.value, length = spacing * source.size;
    // The point the copy faces from: with the pointer on the decal itself (no direction), one
    // step along the decal's own facing (the way its marker points).
    double mx = x, mz = z;
    double ux = mx - source.x, uz = mz - source.z, distance = std::hypot(ux, uz);
    if (duplicating && !(distance > 0)) {
        ux = -source.sin;
        uz = -source.cos;
        mx = source.x + ux;
        mz = source.z + uz;
    } else if (distance > 0) {
        ux /= distance;
        uz /= distance;
    }
    decal copy = source;
    if (duplicating) {
        copy.x = (float)(source.x + ux * length);
        copy.z = (float)(source.z + uz * length);
    } else {
        copy.x = x;
        copy.z = z;
    }
    double angle = source.angle;
    switch (editor_rows.orientation.current) {
    case ORIENT_COPY: break;
    case ORIENT_RANDOM: angle = editor_random_angle(); break;
    case ORIENT_FLOW: angle = std::atan2(source.x - mx, source.z - mz); break;
    case ORIENT_FLOW2: {
        double bx = source.x - length * source.sin / 2, bz = source.z - length * source.cos / 2;
        angle = std::atan2(bx - mx, bz - mz);
        double half = length / 2, sx = half * std::sin(angle), sz = half * std::cos(angle);
        copy.x = (float)(duplicating ? bx - sx : copy.x + sx);
        copy.z = (float)(duplicating ? bz - sz : copy.z + sz);
        break;
    }
    case ORIENT_UPHILL: {
        vec3 n;
        terrain_normal_at(f, copy.x, copy.z, &n);
        double length2 = (double)n.x * n.x + (double)n.y * n.y + (double)n.z * n.z;
        double flat2 = length2 > 0 ? ((double)n.x * n.x + (double)n.z * n.z) / length2 : 0;
        angle = flat2 >= 1.0 / 1024 ? std::atan2(n.x, n.z) : editor_random_angle();
        break;
    }
    default: break;
    }
    set_angle(copy, angle);
    // The group's copies keep their places about the new decal; nothing is made when any of them
    // (or the copy) would leave the reach of the decal file.
    bool ok;
    std::vector<decal> poses = group_poses(f, group, source, copy, 1, &ok);
    if (!ok || !pose_ok(f, copy)) return;
    // Sequence: the copy, then each group copy, each at its own insert place in the list as it
    // grows. Copies sharing a place lie in that order for Top and Over Current, and in reverse
    // for Bottom and Under Current (each goes in front of the run that now holds the others).
    struct insertion {
        int gap, order;
        decal d;
    };
    std::vector<insertion> inserts;
    inserts.push_back({editor_decal_insert_index(s), 0, copy});
    size_t next = 0;
    for (int i : group)
        if (i >= 0 && i < f->decals.count) {
            inserts.push_back({editor_decal_insert_index(i), (int)inserts.size(), poses[next++]});
        }
    int level = editor_rows.level.current;
    bool reverse = level == LEVEL_BOTTOM || level == LEVEL_UNDER;
    std::vector<insertion> sorted = inserts;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const insertion &a, const insertion &b) {
        if (a.gap != b.gap) return a.gap < b.gap;
        return reverse ? a.order > b.order : a.order < b.order;
    });
    std::vector<int> gaps;
    std::vector<decal> items;
    std::vector<int> place(inserts.size());
    for (size_t k = 0; k < sorted.size(); k++) {
        gaps.push_back(sorted[k].gap);
        items.push_back(sorted[k].d);
        place[(size_t)sorted[k].order] = sorted[k].gap + (int)k;
    }
    if (!decal_list_insert(f, gaps.data(), items.data(), (int)items.size())) return;
    editor_mark_changed();
    editor_state.selected_decal = place[0];
    std::vector<int> copies(place.begin() + 1, place.end());
    set_group(copies);
}

void editor_pick_decal(float x, float z) {
    editor_state_record &s = editor_state;
    terrain_field *f = decal_field();
    int picked = -1, state = 0;
    if (f) {
        decal_filter takes(f);
        double r = editor_pick_radius();
        for (int i = 0; i < f->decals.count && picked < 0; i++)
            if (takes(i) && near_point(*decal_at(f, i), x, z, r)) picked = i, state = 1;
        for (int i = 0; i < f->decals.count && picked < 0; i++)
            if (takes(i) && near_handle(*decal_at(f, i), x, z, r)) picked = i, state = 2;
    }
    if (picked < 0) {
        s.drag_state = 0;
        editor_stamp_decal(0, x, z);
        return;
    }
    s.drag_state = state;
    if (picked != s.selected_decal) s.decal_group.count = 0;
    s.selected_decal = picked;
}

void editor_select_decals(int remove_allowed, float radius, float x, float z) {
    terrain_field *f = decal_field();
    if (!f) return;
    int count = f->decals.count, s = selected_decal();
    double reach = std::max((double)radius, (double)editor_pick_radius());
    std::vector<int> group = group_list();
    std::vector<unsigned char> member((size_t)count, 0);
    for (int i : group)
        if (i >= 0 && i < count) member[(size_t)i] = 1;
    decal_filter takes(f);
    std::vector<unsigned char> drop((size_t)count, 0);
    bool dropped = false;
    for (int i = 0; i < count; i++) {
        if (i == s || !takes(i)) continue;
        const decal &d = *decal_at(f, i);
        if (!near_point(d, x, z, reach) && !near_handle(d, x, z, reach)) continue;
        if (!member[(size_t)i]) {
            member[(size_t)i] = 1;
            group.push_back(i);
        } else if (remove_allowed) {
            drop[(size_t)i] = 1;
            dropped = true;
        }
    }
    if (dropped) group.erase(std::remove_if(group.begin(), group.end(), [&](int i) { return i >= 0 && i < count && drop[(size_t)i]; }),
                             group.end());
    set_group(group);
}

void editor_delete_decals(float radius, float x, float z) {
    terrain_field *f = decal_field();
    if (!f) return;
    editor_mark_changed();
    int count = f->decals.count, s = selected_decal();
    double reach = radius != 0 ? radius : editor_pick_radius();
    decal_filter takes(f);
    std::vector<unsigned char> marks((size_t)count, 0);
    std::vector<int> removed((size_t)count + 1, 0);
    for (int i = 0; i < count; i++) {
        marks[(size_t)i] = takes(i) && near_point(*decal_at(f, i), x, z, reach);
        removed[(size_t)i + 1] = removed[(size_t)i] + marks[(size_t)i];
    }
    if (removed[(size_t)count] == 0) return;
    bool had_selection = s >= 0;
    decal old_selected = had_selection ? *decal_at(f, s) : decal();
    // The group and the selection name the same decals after the list closes up.
    std::vector<int> group;
    for (int i : group_list())
        if (i >= 0 && i < count && !marks[(size_t)i]) group.push_back(i - removed[(size_t)i]);
    s = s >= 0 && !marks[(size_t)s] ? s - removed[(size_t)s] : -1;
    decal_list_delete_marked(f, marks.data());
    if (s < 0) {
        group.clear();
        // The last decal left like the one deleted.
        for (int i = f->decals.count - 1; had_selection && i >= 0 && s < 0; i--)
            if (editor_decals_alike(*decal_at(f, i), old_selected)) s = i;
    }
    editor_state.selected_decal = s;
    set_group(group);
}

void editor_drag_decal(float x, float z) {
    editor_state_record &st = editor_state;
    terrain_field *f = decal_field();
    int s = selected_decal();
    if (!f || s < 0) return;
    const decal old = *decal_at(f, s);
    decal pose = old;
    if (st.drag_state == 1) {
        if (std::fabs(x - old.x) < 0.001f && std::fabs(z - old.z) < 0.001f) return;
        pose.x = x;
        pose.z = z;
    } else if (st.drag_state == 2) {
        double angle = std::atan2((double)old.x - x, (double)old.z - z);
        if (std::fabs(angle - old.angle) < 0.001) return;
        set_angle(pose, angle);
    } else {
        double spacing = editor_rows.decal_spacing.value, reach = spacing * old.size;
        double distance = std::hypot((double)x - old.x, (double)z - old.z);
        if (editor_rows.orientation.current == ORIENT_FLOW2) {
            double bx = old.x - reach * old.sin / 2, bz = old.z - reach * old.cos / 2;
            distance = std::min(distance, std::hypot(x - bx, z - bz));
        }
        if (distance > reach) editor_stamp_decal(0, x, z);
        return;
    }
    // The decal and its group move together, or not at all.
    std::vector<int> group = group_list();
    bool ok;
    std::vector<decal> poses = group_poses(f, group, old, pose, 1, &ok);
    if (!ok || !pose_ok(f, pose)) return;
    repose(f, s, pose);
    editor_mark_changed();
    apply_group_poses(f, group, poses);
}

void editor_scale_decal_group(float scale) {
    terrain_field *f = decal_field();
    int s = selected_decal();
    if (!f || s < 0) return;
    const decal centre = *decal_at(f, s);
    editor_move_decal_group(centre, centre, scale);
}
