// The drawing step of a pass: the view of view_mode, the boards, the captions and the menus,
// then the buffer swap.
#include <GL/gl.h>

#include <cstdio>

#include "bike/rider.h"
#include "core/globals.h"
#include "core/loading.h"
#include "core/settings.h"
#include "editor/editor.h"
#include "game/chase_camera.h"
#include "game/frame_capture.h"
#include "game/frame_loop.h"
#include "game/loading_screen.h"
#include "gfx/font.h"
#include "net/client.h"
#include "platform/plyx.h"
#include "present/camera.h"
#include "present/hud.h"
#include "present/scene.h"
#include "race/race.h"
#include "ui/menu.h"
#include "ui/widget.h"

// White text with a shadow, centred across the screen on a line of a 30-line frame (a rider's
// name too wide for the screen cut at its width).
static void draw_caption(const char *text, float line) {
    const int lines = 30;
    widget_push_lines_frame(lines);
    glTranslatef(0.0f, line, 0.0f);
    float width = view_state.half_y > 0 ? lines * view_state.half_x / view_state.half_y : 0;
    font_draw_centered_shadowed(1, 1, 1, 1, 0.0f, width, font_fit_text(text, width, 0).c_str());
    widget_pop_frame();
}

// The title picture's share of light left under the menus: its bright, busy drawing dimmed to
// what a race shows under them, so the menus' grey labels read as well over it.
static const float SPLASH_UNDER_MENUS = 0.5f;

// The splash view, dimmed while a menu page is over it.
static void draw_splash() {
    loading_draw_screen("");
    if (menu_page == MENU_NONE) return;
    const float w = view_state.half_x, h = view_state.half_y;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -1);
    widget_fill_rect(0, 0, 0, 1 - SPLASH_UNDER_MENUS, -w, h, w, -h);
}

int frame_draw() {
    plyx_surface *surface = frame_io.begin_frame(game_window);
    if (!surface) return 1;
    if (frame_loop.windowed && game_window) {
        settings.xres = game_window->width;
        settings.yres = game_window->height;
    }
    float fov = (float)settings.fov.value;
    scene_set_projection((float)surface->width, (float)surface->height, fov);
    view_state.width = surface->width;
    view_state.height = surface->height;
    // The console's cover holds its own lines over the whole view: the HUD's and the captions'
    // texts would show through it between them.
    int covered = menu_page == MENU_CHAT;
    int slot = viewed_slot, hud = run_options.show_hud && !covered;
    switch (frame_loop.view_mode) {
    case VIEW_ONBOARD:
        // The camera rides on the frame: the rider body sways on its springs and leaves the
        // bike in a fall.
        scene_draw_rider_view(bike_frame_body(rider_slot_at(slot)), slot);
        break;
    case VIEW_EDITOR:
        editor_draw();
        break;
    case VIEW_CHASE:
        camera_draw_chase(slot, fov);
        break;
    case VIEW_CAMERA: {
        int trackside = scene_draw_camera_view();
        // A trackside camera following a demo or network rider by itself names whom it follows
        // (the free camera and the key-frame path do not).
        if (hud && trackside && camera_tracking && slot >= 0 && slot < RIDER_SLOTS && rider_status[slot] == 1 &&
            rider_has_bike(slot) && race_rider_names[slot] && race_rider_names[slot][0])
            draw_caption(race_rider_names[slot], -28.0f);
        break;
    }
    default:
        draw_splash();
        break;
    }
    // The gauges, map and title over the rider views; the board over every view. A menu page
    // covers the rider's gauges: its items would be drawn over the pit board (a list's last rows,
    // Next Page, the lower gates).
    int rider_view = (frame_loop.view_mode == VIEW_ONBOARD || frame_loop.view_mode == VIEW_CHASE) && menu_page == MENU_NONE;
    if (hud) hud_draw(slot, rider_view);
    if (run_options.record_video && !frame_loop.paused && frame_loop.view_mode != VIEW_SPLASH)
        video_write_frame(stdout, surface->width, surface->height);
    if (frame_loop.paused && run_options.show_pause_text && !covered) draw_caption("Paused", -1.0f);
    if (!covered && frame_player_view() && net_connected() && net_client.slot == RIDER_NO_SLOT)
        draw_caption("Warmup mode - collisions disabled", -28.0f);
    menu_draw_page();
    screenshot_finish_frame(surface->width, surface->height);
    frame_stage("draw");
    if (run_options.glfinish) glFinish();
    if (!frame_io.end_frame(game_window)) return 0;
    frame_stage("flip");
    return 1;
}
