// The side panel's items at work: a key or click on the focused item, Save, the switch points
// of a timing gate and Snap to Gradient.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/vfs.h"

#include "editor/draw.h"
#include "editor/edinfo.h"
#include "editor/editor_pov.h"
#include "editor/ground.h"
#include "editor/state.h"
#include "race/contacts.h"
#include "race/objects.h"
#include "race/timing.h"
#include "race/track.h"
#include "terrain/journal.h"
#include "terrain/terrain.h"
#include "ui/menu_start.h"
#include "ui/widget.h"

int editor_item_shown(int item, int mode) {
    if (item < 0 || item >= EDITOR_ITEM_DUMMY) return 0;
    if (item <= EDITOR_ITEM_RADIUS) return 1;
    if (item <= EDITOR_ITEM_HEIGHT) return mode == EDITOR_MODE_BILLBOARDS;
    if (item <= EDITOR_ITEM_COPY_GRADIENT) return mode == EDITOR_MODE_GRADIENT_PLACEMENT;
    if (item <= EDITOR_ITEM_FLATTEN) return mode == EDITOR_MODE_GRADIENT_EDIT;
    if (item <= EDITOR_ITEM_CLEAR_SWITCH_POINT) return mode == EDITOR_MODE_TIMING_GATE;
    if (item == EDITOR_ITEM_TILE) return mode == EDITOR_MODE_TILEMAP;
    if (item <= EDITOR_ITEM_SNAP_TO_GRADIENT) return mode == EDITOR_MODE_STATUES;
    return mode == EDITOR_MODE_DECALS;
}

// Says on the log that the race will refuse the laps the file now holds: 1, or 0 when it takes
// them or the file holds no timing at all.
static int warn_refused_laps() {
    timing_file_view t = timing_file();
    if (t.count <= 0 && t.lengths[0] <= 0 && t.lengths[1] <= 0) return 0;
    const char *refusal = timing_refusal(t.count, t.laps, t.lengths);
    if (!refusal) return 0;
    console_printf("Warning: saved; the race will refuse the laps of '%s': %s\n", track_name ? track_name : "", refusal);
    return 1;
}

// The player chose, on the save-over page, to save over another game's save.
static int save_over_chosen = 0;
static void editor_save_over() {
    save_over_chosen = 1;
    editor_save();
    save_over_chosen = 0;
}

int editor_save() {
    terrain_field *f = editor_state.terrain;
    if (!f) return 0;
    if (f->no_save) {
        console_print("Warning: the track was not saved: its heights could not be read from 'terrain.png' when it "
                      "was loaded, and saving would put a flat field in their place\n");
        editor_set_status("Not saved: terrain.png unreadable");
        return 0;
    }
    // Every file goes into one save of the track's folder and all are put in place together; a
    // save cut short before is finished first, and one that can't be finished is not written over.
    std::string folder = track_name ? std::string("@") + track_name : "";
    if (!folder.empty() && !terrain_journal_begin(folder.c_str())) {
        if (path_last_error_code() == PATH_ERROR_FOLDER_BUSY) {
            console_print("Warning: the track was not saved: another game is saving it (see above)\n");
            editor_set_status("Not saved: another game saving");
            return 0;
        }
        console_print("Warning: the track was not saved: its last save can't be finished (see above)\n");
        editor_set_status("Not saved: last save unfinished");
        return 0;
    }
    // Another game's save since this game read the track is never written over unasked.
    if (!folder.empty() && !save_over_chosen && terrain_journal_changed_since_noted(folder.c_str())) {
        terrain_journal_abandon();
        console_print("Warning: the track was not saved: another game has saved it since it was loaded here; "
                      "saving now would put this game's track over that save");
        editor_set_status("Not saved: saved elsewhere since");
        menu_ask_save_over(editor_save_over);
        return 0;
    }
    // In this order, each on its own: one that fails is left out, and keeps none of the others
    // from being written.
    struct {
        const char *name;
        int (*write)(terrain_field *f);
        int written;
        std::string reason;   // the system's cause of a failure, "" when it gave none
        int bad_line;         // not written: the file did not read whole from this line on
    } files[] = {{"billboards", [](terrain_field *) { return track_write_billboards(); }, 0, "", 0},
                 {"timing_gates", [](terrain_field *) { return track_write_timing_gates(); }, 0, "", 0},
                 {"terrain", editor_save_terrain, 0, "", 0},
                 {"statues", [](terrain_field *) { return track_write_statues(); }, 0, "", 0},
                 {"edinfo", [](terrain_field *) { return editor_save_edinfo(); }, 0, "", 0}};
    int failed = 0, left = 0;
    for (auto &file : files) {
        path_note_error(0);
        file.written = file.write(f);
        if (file.written) continue;
        file.reason = path_last_error();
        file.bad_line = track_file_bad_line(file.name);
        failed++;
        left += file.bad_line > 0;
    }
    terrain_journal_commit_outcome done = folder.empty() ? TERRAIN_JOURNAL_COMMITTED : terrain_journal_commit();
    if (done == TERRAIN_JOURNAL_NOT_WRITTEN) {
        // Nothing was put in place: every file written is one that failed.
        for (auto &file : files)
            if (file.written) {
                file.written = 0;
                file.reason = path_last_error();
                failed++;
            }
    } else if (done != TERRAIN_JOURNAL_COMMITTED) {
        // The files are renamed, or stand whole with their journal for the next load to put in place.
        editor_set_status(done == TERRAIN_JOURNAL_UNFINISHED ? "Save unfinished: next load ends it"
                                                             : "Save not flushed: see the log");
        return 0;
    }
    if (failed > 0) {
        // The log names each file with its cause (the writer said why a file was left as it is);
        // the status names them all when they fit its row.
        std::string names;
        const char *first_left = nullptr;
        int first_line = 0;
        for (const auto &file : files) {
            if (file.written) continue;
            if (file.bad_line) {
                if (!first_left) {
                    first_left = file.name;
                    first_line = file.bad_line;
                }
            } else if (file.reason.empty()) {
                console_printf("Warning: save failed: %s\n", file.name);
            } else {
                console_printf("Warning: save failed: %s (%s)\n", file.name, file.reason.c_str());
            }
            names += (names.empty() ? "" : ", ") + std::string(file.name);
        }
        char *text = editor_state.status_text;
        size_t size = sizeof editor_state.status_text;
        if (left == failed && left == 1) {
            snprintf(text, size, "Not saved: %s has a bad line %d", first_left, first_line);
            if (!editor_row_fits(text)) snprintf(text, size, "Not saved: %s, see the log", first_left);
        } else if (left == failed) {
            snprintf(text, size, "Not saved: %s have bad lines", names.c_str());
            if (!editor_row_fits(text)) snprintf(text, size, "Not saved: %d files, see the log", failed);
        } else {
            snprintf(text, size, "Save failed: %s", names.c_str());
            if (!editor_row_fits(text)) snprintf(text, size, "Save failed: %d files, see the log", failed);
        }
        editor_set_status(text);
        return 0;
    }
    f->modified_flags &= ~TERRAIN_CHANGED_UNSAVED;
    editor_set_status(warn_refused_laps() ? "Saved; the race will refuse the laps" : "Saved!");
    return 1;
}

void editor_set_switch_points(int set) {
    int gate = editor_state.selected_gate;
    timing_file_view t = timing_file();
    if (gate < 0 || gate >= t.count) return;
    int from = set ? gate + TIMING_NO_SEGMENT : gate, to = set ? gate : gate + TIMING_NO_SEGMENT;
    std::vector<int> after[2];
    for (int part = 0; part < 2; part++) {
        after[part].assign(t.laps[part], t.laps[part] + t.lengths[part]);
        for (int &entry : after[part])
            if (entry == from) entry = to;
    }
    const int *const laps[2] = {after[0].data(), after[1].data()};
    // A clear that would leave laps the race refuses, where it took them, is refused itself.
    const char *refusal = timing_refusal(t.count, laps, t.lengths);
    if (refusal && !timing_refusal(t.count, t.laps, t.lengths)) {
        console_printf("Warning: switch point of checkpoint %d not cleared: after it %s, and the race would "
                       "refuse the laps\n", gate, refusal);
        editor_set_status("Refused: laps need 3 switch points");
        return;
    }
    for (int part = 0; part < 2; part++)
        if (!std::equal(after[part].begin(), after[part].end(), t.laps[part])) {
            std::copy(after[part].begin(), after[part].end(), t.laps[part]);
            editor_mark_changed();
        }
}

void editor_snap_to_gradient() {
    const terrain_field *f = editor_state.terrain;
    const editor_gradient *g = editor_selected_gradient();
    int row = editor_state.selected_statue;
    if (!f || f->heights_frozen || !g || !editor_statue_exists(row)) return;
    statue &s = ((statue *)track_statues.items)[row];
    double x = (double)s.x - g->start_x, z = (double)s.z - g->start_z;
    double r = std::hypot(x, z);
    // The profile distance nearest to r; t stays 0 unless a point is strictly nearer.
    double t = 0, best = std::fabs(r);
    const editor_point *points = editor_gradient_points(g);
    for (int i = 0; i < g->points.count; i++) {
        double miss = std::fabs((double)points[i].distance - r);
        if (miss < best) {
            best = miss;
            t = points[i].distance;
        }
    }
    double n = (double)g->end_x - g->start_x, m = (double)g->end_z - g->start_z;
    double length2 = n * n + m * m;
    double px = 0, pz = 0, q = 0;
    if (length2 > 0) {
        double along = (x * n + z * m) / length2;
        px = n * along;
        pz = m * along;
        q = std::hypot(px - x, pz - z);
    }
    // Nearer the circle of radius t around the start, or on a gradient without length (no line).
    if (length2 == 0 || q >= std::fabs(t - r)) {
        // On the start itself no direction exists: the statue stays where it is.
        if (r > 0) {
            s.yaw = editor_normalise_yaw(s.yaw, (float)std::atan2(-z, x));
            s.x = (float)(g->start_x + x * t / r);
            s.z = (float)(g->start_z + z * t / r);
        }
    } else {
        s.yaw = editor_normalise_yaw(s.yaw, (float)std::atan2(-px, -pz));
        s.x = (float)(g->start_x + px);
        s.z = (float)(g->start_z + pz);
    }
    s.y = 0;
    s.file.x = s.x;
    s.file.z = s.z;
    s.file.yaw = s.yaw;
    track_place_statue(row);
    editor_mark_changed();
    // Riders meet it where it now stands.
    track_rebuild_statue_grid();
}

// The Height row's value on the selected billboard, standing on the ground.
static void place_billboard_height() {
    int row = editor_state.selected_billboard;
    if (!editor_billboard_exists(row)) return;
    billboard &b = ((billboard *)track_billboards.items)[row];
    b.height_offset = b.file.height_offset = (float)editor_rows.height.value;
    b.y = editor_height_at(editor_state.terrain, b.x, b.z) + b.height_offset;
    editor_mark_changed();
}

// The Segment Type choice on the selected profile point.
static void apply_segment_type() {
    editor_gradient *g = editor_selected_gradient();
    int p = editor_state.selected_point;
    if (!g || p < 0 || p >= g->types.count) return;
    editor_gradient_types(g)[p] = (uint8_t)editor_rows.segment_type.current;
    editor_mark_changed();
}

static void choose_mode(int item, int code) {
    if (!widget_is_activate(&editor_rows.modes[item], code)) return;
    if (item != editor_state.mode) editor_commit();
    editor_state.mode = item;
}

void editor_panel_activate(int code) {
    editor_panel_record &p = editor_rows;
    int item = editor_state.focused_item;
    if (item < 0 || item >= EDITOR_ITEMS || !editor_item_shown(item, editor_state.mode)) return;
    if (item < EDITOR_MODES) {
        choose_mode(item, code);
        return;
    }
    // A button acts on an activation only.
    auto on_activate = [&](widget &w, void (*action)()) {
        if (widget_is_activate(&w, code)) action();
    };
    switch (item) {
    case EDITOR_ITEM_SUBMODE: widget_choice_key(&p.submode, code); break;
    case EDITOR_ITEM_SAVE: on_activate(p.save, [] { editor_save(); }); break;
    case EDITOR_ITEM_ZOOM: widget_slider_key(&p.zoom, code); break;
    case EDITOR_ITEM_STRENGTH: widget_slider_key(&p.strength, code); break;
    case EDITOR_ITEM_FOCUS: widget_slider_key(&p.focus, code); break;
    case EDITOR_ITEM_RADIUS: widget_slider_key(&p.radius, code); break;
    case EDITOR_ITEM_BILLBOARD_SPACING: widget_slider_key(&p.billboard_spacing, code); break;
    case EDITOR_ITEM_HEIGHT:
        widget_slider_key(&p.height, code);
        place_billboard_height();
        break;
    case EDITOR_ITEM_NEW_GRADIENT: on_activate(p.new_gradient, editor_new_gradient); break;
    case EDITOR_ITEM_COPY_GRADIENT: on_activate(p.copy_gradient, editor_copy_gradient); break;
    case EDITOR_ITEM_SEGMENT_TYPE:
        widget_choice_key(&p.segment_type, code);
        apply_segment_type();
        break;
    case EDITOR_ITEM_GRANULARITY: widget_slider_key(&p.granularity, code); break;
    case EDITOR_ITEM_SET_FROM_TERRAIN: on_activate(p.set_from_terrain, editor_set_from_terrain); break;
    case EDITOR_ITEM_FLATTEN: on_activate(p.flatten, editor_flatten_gradient); break;
    case EDITOR_ITEM_SET_SWITCH_POINT: on_activate(p.set_switch_point, [] { editor_set_switch_points(1); }); break;
    case EDITOR_ITEM_CLEAR_SWITCH_POINT:
        on_activate(p.clear_switch_point, [] { editor_set_switch_points(0); });
        break;
    case EDITOR_ITEM_TILE: widget_slider_key(&p.tile, code); break;
    case EDITOR_ITEM_SHOW_COLLIDABLE: widget_choice_key(&p.show_collidable, code); break;
    case EDITOR_ITEM_SNAP_TO_GRADIENT: on_activate(p.snap_to_gradient, editor_snap_to_gradient); break;
    case EDITOR_ITEM_DECAL_SPACING: widget_slider_key(&p.decal_spacing, code); break;
    case EDITOR_ITEM_ORIENTATION: widget_choice_key(&p.orientation, code); break;
    case EDITOR_ITEM_HIDE_DIFFERENT: widget_choice_key(&p.hide_different, code); break;
    case EDITOR_ITEM_LEVEL: widget_choice_key(&p.level, code); break;
    default: break;
    }
}
