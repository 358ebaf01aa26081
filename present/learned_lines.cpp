// The robots' learned lines in the scene, drawn at debug level 2 to see what they ride.
#include <GL/gl.h>

#include <cmath>

#include "present/scene.h"
#include "race/robots.h"
#include "race/timing.h"

// 1 - 0.001 x the squared distance from the eye, within 1/16..1: near lines stand out.
static float line_alpha(const float eye[3], const line_point &p) {
    double dx = p.x - eye[0], dy = p.y - eye[1], dz = p.z - eye[2];
    double a = 1.0 - 0.001 * (dx * dx + dy * dy + dz * dz);
    return (float)(a > 1.0 ? 1.0 : a >= 0.0625 ? a : 0.0625);
}

void scene_draw_learned_lines(const float eye[3]) {
    int rows = timing_gates.first_lap_timed < line_store.row_count ? timing_gates.first_lap_timed
                                                                    : line_store.row_count;
    if (!line_store.slots || rows <= 0) return;
    glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (int row = 0; row < rows; row++) {
        const line_slot *slots = line_store_row(row);
        for (int k = 0; slots && k < LINE_SLOTS_PER_SEGMENT; k++) {
            const line_slot &line = slots[k];
            if (!line.points || line.point_count < 2) continue;
            glBegin(GL_LINE_STRIP);
            for (int i = 0; i < line.point_count; i++) {
                const line_point &p = line.points[i];
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
                    glEnd();   // a point that cannot be drawn breaks the strip
                    glBegin(GL_LINE_STRIP);
                    continue;
                }
                glColor4f(1, 1, 1, line_alpha(eye, p));
                glVertex3f(p.x, p.y, p.z);
            }
            glEnd();
        }
    }
    glPopAttrib();
}
