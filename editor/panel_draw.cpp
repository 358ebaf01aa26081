// The side panel: a dark band over the window's left side, and on it one row every 1.5 cells
// (a cell is a 64th of the window's height): the mode buttons, the settings every mode shares,
// the read-outs, the current mode's rows, the pointer's world point and the status.
#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "editor/draw.h"
#include "editor/state.h"
#include "gfx/font.h"
#include "gfx/texture.h"
#include "race/objects.h"
#include "race/timing.h"
#include "race/track.h"
#include "terrain/terrain.h"
#include "ui/widget.h"

static layout_cell panel_cell;

// The pen of row r: its top (1 + 1.5 r) cells below the window's top, half a cell in.
static layout_pen row_pen(float row) {
    return {0.5f, -(2 + EDITOR_ROW_PITCH * row)};
}

// Draws at row r with the frame's origin on the row.
template <class Draw>
static void at_row(float row, Draw draw) {
    layout_pen pen = row_pen(row);
    glPushMatrix();
    glTranslatef(pen.x, pen.y, 0);
    draw(pen);
    glPopMatrix();
}

static int focused(int item) {
    return editor_state.focused_item == item;
}

static void button_row(float row, widget &w, int item) {
    int lit = focused(item) || (item < EDITOR_MODES && item == editor_state.mode);
    at_row(row, [&](const layout_pen &pen) { widget_button(&w, lit, pen, panel_cell, EDITOR_ROW_WIDTH, 0.5f); });
}

static void choice_row(float row, choice_widget &c, int item) {
    at_row(row, [&](const layout_pen &pen) {
        widget_choice(&c, focused(item), pen, panel_cell, EDITOR_ROW_WIDTH, 0, 0.5f);
    });
}

static void slider_row(float row, slider_widget &s, int item) {
    at_row(row, [&](const layout_pen &pen) {
        widget_slider(&s, focused(item), pen, panel_cell, EDITOR_ROW_WIDTH, 0, 0.5f);
    });
}

int editor_row_fits(const char *text) {
    return font_text_width(text) <= EDITOR_ROW_WIDTH;
}

// A read-out, cut to the row's width.
static void text_row(float row, const char *text) {
    char shown[256];
    snprintf(shown, sizeof shown, "%s", text);
    for (size_t n = strlen(shown); n > 0 && !editor_row_fits(shown); n--) shown[n - 1] = 0;
    widget w = {shown, {}};
    at_row(row, [&](const layout_pen &pen) { widget_label(&w, 0, pen, panel_cell, EDITOR_ROW_WIDTH, 0, 0); });
}

static void text_rowf(float row, const char *format, double a, double b = 0, double c = 0) {
    char text[128];
    snprintf(text, sizeof text, format, a, b, c);
    text_row(row, text);
}

// The band, 21 cells wide and as high as the window, fading out over a further quarter cell.
static void draw_band() {
    float w = EDITOR_BAND_CELLS, h = EDITOR_PANEL_CELLS, fade = 0.25f;
    widget_fill_rect(0, 0, 0, 0.5f, 0, 0, w, -h);
    glPushAttrib(GL_LIGHTING_BIT);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBegin(GL_QUADS);
    glColor4f(0, 0, 0, 0.5f);
    glVertex2f(w, -h);
    glColor4f(0, 0, 0, 0);
    glVertex2f(w + fade, -h);
    glVertex2f(w + fade, 0);
    glColor4f(0, 0, 0, 0.5f);
    glVertex2f(w, 0);
    glEnd();
    glDisable(GL_BLEND);
    glPopAttrib();
}

// How the selected gate's entries stand in the lap lists.
static const char *switch_point_text() {
    int gate = editor_state.selected_gate, yes = 0, no = 0;
    timing_file_view timing = timing_file();
    for (int part = 0; part < 2 && gate >= 0; part++)
        for (int i = 0; i < timing.lengths[part]; i++) {
            yes += timing.laps[part][i] == gate;
            no += timing.laps[part][i] == gate + TIMING_NO_SEGMENT;
        }
    if (yes && no) return "Switch Point: Mixed";
    if (yes) return "Switch Point: Yes";
    if (no) return "Switch Point: No";
    return "Gate not referenced";
}

// The texture a tile kind shows: its own, or in the software method (kinds kept as images) the
// texture its name loads.
static uint32_t tile_texture(const terrain_field *f, int kind) {
    if (f->kinds[kind].texture) return f->kinds[kind].texture;
    const char *name = f->kind_names[kind].texture;
    return *name ? tex_load(name) : 0;
}

static float mode_rows(float row) {
    editor_panel_record &p = editor_rows;
    const terrain_field *f = editor_state.terrain;
    switch (editor_state.mode) {
    case EDITOR_MODE_BILLBOARDS: {
        slider_row(row++, p.billboard_spacing, EDITOR_ITEM_BILLBOARD_SPACING);
        slider_row(row++, p.height, EDITOR_ITEM_HEIGHT);
        int b = editor_state.selected_billboard;
        const char *name = nullptr;
        if (editor_billboard_exists(b)) {
            uint32_t texture = (uint32_t)((const billboard *)track_billboards.items)[b].texture;
            name = texture ? tex_name(texture) : nullptr;
        }
        text_row(row++, name ? name : "[none]");
        break;
    }
    case EDITOR_MODE_GRADIENT_PLACEMENT: {
        button_row(row++, p.new_gradient, EDITOR_ITEM_NEW_GRADIENT);
        button_row(row++, p.copy_gradient, EDITOR_ITEM_COPY_GRADIENT);
        const editor_gradient *g = editor_selected_gradient();
        if (g) text_rowf(row++, "Length: %.2f", editor_gradient_length(g));
        break;
    }
    case EDITOR_MODE_GRADIENT_EDIT: {
        choice_row(row++, p.segment_type, EDITOR_ITEM_SEGMENT_TYPE);
        slider_row(row++, p.granularity, EDITOR_ITEM_GRANULARITY);
        row += 3 / EDITOR_ROW_PITCH;
        button_row(row++, p.set_from_terrain, EDITOR_ITEM_SET_FROM_TERRAIN);
        button_row(row++, p.flatten, EDITOR_ITEM_FLATTEN);
        const editor_gradient *g = editor_selected_gradient();
        int point = editor_state.selected_point;
        if (g && point >= 0 && point < g->points.count && point < g->types.count) {
            int at = editor_gradient_types(g)[point] != EDITOR_CURVE ? point + 1 : point;
            text_rowf(row++, "Slope: %.3f", editor_gradient_slope(at));
            text_rowf(row++, "Height: %.2f", editor_gradient_points(g)[point].height);
        }
        break;
    }
    case EDITOR_MODE_TIMING_GATE:
        text_row(row++, switch_point_text());
        button_row(row++, p.set_switch_point, EDITOR_ITEM_SET_SWITCH_POINT);
        button_row(row++, p.clear_switch_point, EDITOR_ITEM_CLEAR_SWITCH_POINT);
        break;
    case EDITOR_MODE_TILEMAP: {
        slider_row(row++, p.tile, EDITOR_ITEM_TILE);
        int kind = (int)p.tile.value;
        kind = kind < 0 ? 0 : kind > TERRAIN_KINDS_MAX - 1 ? TERRAIN_KINDS_MAX - 1 : kind;
        text_row(row++, f->kinds[kind].name);
        // The swatch, four cells square below the name.
        const float side = 4;
        glPushMatrix();
        glTranslatef(0.5f, -(1 + EDITOR_ROW_PITCH * row) - side, 0);
        glScalef(side, side, 1);
        editor_draw_tile_swatch(tile_texture(f, kind));
        glPopMatrix();
        row += (side + 0.5f) / EDITOR_ROW_PITCH;
        break;
    }
    case EDITOR_MODE_STATUES:
        choice_row(row++, p.show_collidable, EDITOR_ITEM_SHOW_COLLIDABLE);
        button_row(row++, p.snap_to_gradient, EDITOR_ITEM_SNAP_TO_GRADIENT);
        break;
    case EDITOR_MODE_DECALS:
        slider_row(row++, p.decal_spacing, EDITOR_ITEM_DECAL_SPACING);
        choice_row(row++, p.orientation, EDITOR_ITEM_ORIENTATION);
        choice_row(row++, p.hide_different, EDITOR_ITEM_HIDE_DIFFERENT);
        choice_row(row++, p.level, EDITOR_ITEM_LEVEL);
        break;
    default: break;
    }
    return row;
}

// The rectangles of the rows a mode does not show: neither drawn nor hit.
static void hide_mode_rows() {
    for (int item = EDITOR_ITEM_BILLBOARD_SPACING; item < EDITOR_ITEM_DUMMY; item++)
        widget_hide(const_cast<widget_rect *>(editor_panel[item]));
}

void editor_draw_panel() {
    int height = view_state.height;
    float hx = view_state.half_x, hy = view_state.half_y;
    if (height <= 0 || !(hy > 0)) return;
    float c = (float)height / EDITOR_PANEL_CELLS;
    panel_cell = {c, -c};
    editor_panel_record &p = editor_rows;
    widget_begin_2d();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(-hx, hy, -1);
    float scale = 2 * hy / EDITOR_PANEL_CELLS;
    glScalef(scale, scale, scale);
    draw_band();
    // Anywhere over the band counts as over the panel: a press there never edits the track.
    p.dummy.rect = {0, 0, (int)(EDITOR_BAND_CELLS * c), height};
    float row = 0;
    for (int i = 0; i < EDITOR_MODES; i++) button_row(row++, p.modes[i], i);
    choice_row(row++, p.submode, EDITOR_ITEM_SUBMODE);
    button_row(row++, p.save, EDITOR_ITEM_SAVE);
    slider_row(row++, p.zoom, EDITOR_ITEM_ZOOM);
    slider_row(row++, p.strength, EDITOR_ITEM_STRENGTH);
    slider_row(row++, p.focus, EDITOR_ITEM_FOCUS);
    slider_row(row++, p.radius, EDITOR_ITEM_RADIUS);
    float w = editor_world_per_pixel(), radius = (float)p.radius.value;
    text_rowf(row++, "Actual Radius: %.2f (%.2f)", radius * w, radius * p.focus.value * w);
    text_rowf(row++, "Actual Strength: %.3f", std::exp2(p.strength.value));
    hide_mode_rows();
    row = mode_rows(row);
    float x, z;
    editor_mouse_world(&x, &z);
    text_rowf(row++, "%.2f %.2f %.2f", x, editor_height_at(editor_state.terrain, x, z), z);
    text_row(row, editor_state.status ? editor_state.status : "");
    // The panel's last row: the way back to the race, which stands still while the editor shows
    // (a race started from the menus starts here too).
    text_row(EDITOR_HINT_ROW, "Tab rides the race");
    glPopMatrix();
    widget_end_2d();
}
