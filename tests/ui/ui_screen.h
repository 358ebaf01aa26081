// A window of the ui tests with the stock fonts, the projection set for its size and a black
// picture to draw on.
#pragma once

#include <GL/gl.h>

#include "present/scene.h"
#include "tests/present/screen_fixture.h"

struct ui_screen : screen_fixture {
    ui_screen(int w, int h) : screen_fixture(w, h) {
        if (!ready()) return;
        scene_set_projection((float)w, (float)h, 60);
        clear();
    }
    void clear() {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
};
