// The editor's frame: the track from straight above at the panel's zoom, the statues lit by the
// track's sun, the mode's overlay, then the panel under the projection the menus draw with.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>

#include "core/settings.h"
#include "editor/draw.h"
#include "editor/editor.h"
#include "editor/state.h"
#include "gfx/model.h"
#include "gfx/shader.h"
#include "present/scene.h"
#include "terrain/terrain.h"
#include "terrain/tile.h"

// World units of room above the highest and below the lowest ground in the depth range.
static const float DEPTH_MARGIN = 1000.0f;

// The top view: orthographic over the view's half-extents, looking straight down on the view
// centre, 2^Zoom times the scale at which the window's height spans the terrain's extent.
// Near and far follow the ground (and y 0, where the markers lie) at this scale.
static void set_top_view(const terrain_field *f) {
    double hx = view_state.half_x, hy = view_state.half_y;
    double scale = std::exp2(editor_rows.zoom.value) * 2 / f->extent * hy;
    double high = std::max(f->max_height, 0.0f) + DEPTH_MARGIN;
    double low = std::min(f->min_height, 0.0f) - DEPTH_MARGIN;
    // A point at height y lies at eye depth scale y - 1.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-hx, hx, -hy, hy, 1 - scale * high, 1 - scale * low);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glRotatef(90, 1, 0, 0);
    glTranslatef(0, -1, 0);
    glScalef((float)scale, (float)scale, (float)scale);
    glTranslatef(-editor_state.view_centre_x, 0, -editor_state.view_centre_z);
}

static void end_top_view() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

// The statues from above the view centre, as high over the highest ground as the view is
// tall: their level of detail follows the zoom, and statues that turn to the viewer stay put
// while the pointer moves.
static void draw_statues(const terrain_field *f) {
    float visible = (float)(f->extent / std::exp2(editor_rows.zoom.value));
    float eye[3] = {editor_state.view_centre_x, f->max_height + visible, editor_state.view_centre_z};
    for (int i = 0; i < 3; i++) camera_position[i] = eye[i];
    glEnable(GL_NORMALIZE);   // the view's scale shrinks the normals of the fixed-function path
    scene_draw_statues(eye);
    glDisable(GL_NORMALIZE);
}

// What the menus and the HUD expect after a view.
static void leave_state() {
    glDisable(GL_ALPHA_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    shader_use(SHADER_SLOT_FIXED);
    if (gl_ext.glActiveTextureARB) gl_ext.glActiveTextureARB(GL_TEXTURE0_ARB);
}

void editor_draw() {
    terrain_field *f = editor_state.terrain;
    if (!f || !f->heights || !(f->extent > 0) || view_state.width <= 0 || view_state.height <= 0) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    int mode = editor_state.mode;
    // 0. What the overlay makes on a thread of its own, begun.
    editor_overlay_begin(mode);
    float mx, mz;
    editor_mouse_world(&mx, &mz);
    // 1. Ground textures due, around the pointer, before the clear (a composition may draw into
    // the back buffer). Outside the Decals mode only the LOD textures.
    f->eye[0] = mx, f->eye[1] = 0, f->eye[2] = mz;
    f->view_direction[0] = f->view_direction[1] = f->view_direction[2] = 0;
    int forced = mode != EDITOR_MODE_DECALS;
    if (forced) tile_set_finest_override(EDITOR_TEXTURE_LEVEL);
    for (int i = 0; i < EDITOR_TILE_PASSES; i++) tile_render_pending(f);
    // 2. The top view, cleared.
    glViewport(0, 0, view_state.width, view_state.height);
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
    set_top_view(f);
    if (game_settings.shaders_active) {
        static const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        shader_set_envmat(identity);
    }
    glDisable(GL_CULL_FACE);
    glDisable(GL_FOG);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // 3. The ground.
    glDisable(GL_LIGHTING);
    terrain_draw(f);
    if (forced) tile_set_finest_override(-1);
    // 4, 5. The statues in the track's light, their outlines first.
    scene_light();
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GEQUAL, 0.75f);
    editor_draw_statue_outlines();
    draw_statues(f);
    // 6. Their collision spheres.
    if (mode == EDITOR_MODE_STATUES && editor_rows.show_collidable.current == 1) editor_draw_collidable();
    // 7. The mode's overlay, over everything.
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_LIGHTING);
    glDepthFunc(GL_ALWAYS);
    editor_draw_overlay(mode, mx, mz);
    end_top_view();
    glPopAttrib();
    leave_state();
    // 8. The panel.
    editor_draw_panel();
    leave_state();
}
