// zr-drive runs of the track editor on the practice track ("--editor --hidden-hud" at 1024 x
// 768), the files they leave and what their tests read off the editor's panel.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tools/drive_run.h"
#include "tests/tools/png_shot.h"

// zr-drive's options followed by the game's: the practice track in the editor, no HUD.
inline std::vector<std::string> editor_drive_options(std::vector<std::string> options) {
    for (const char *o : {"--", "--track", "tracks/practice", "--editor", "--hidden-hud"}) options.push_back(o);
    return options;
}

// A file of the practice track in the run's home folder, where the editor saves.
inline std::string editor_track_file(const drive_run &r, const char *name) {
    return r.folder() + "tracks/practice/" + name;
}

// The height the terrain's reader gives at (x, z) of the practice track in the run's home folder
// (the stock one while the run saved none).
inline double editor_saved_height(const drive_run &r, double x, double z) {
    std::string out;
    char at[2][32];
    snprintf(at[0], sizeof at[0], "%g", x);
    snprintf(at[1], sizeof at[1], "%g", z);
    int code = test_run({test_binary_dir() + "/tools/terrain-info", "tracks/practice", "--height", at[0], at[1]},
                        {"ZR_HOME=" + test_binary_dir() + "/game", "XDG_DATA_HOME=" + r.home.path}, &out);
    double h = NAN;
    size_t p = out.find("height=");
    if (code != 0 || p == std::string::npos || sscanf(out.c_str() + p, "height=%lf", &h) != 1) ADD_FAILURE() << out;
    return h;
}

inline bool editor_screen_size(const png_shot &s) {
    return s.pixels && s.width == 1024 && s.height == 768 && s.channels >= 3;
}

// The share of panel row r's inside that shows a lit button.
inline double editor_row_lit(const png_shot &s, int r) {
    return s.share(10, 14 + 18 * r, 242, 23 + 18 * r, png_shot_highlight);
}

// The rightmost pixel of light text on panel row r, 0 for none.
inline int editor_text_end(const png_shot &s, int r) {
    for (int x = 246; x > 6; x--)
        if (s.share(x, 13 + 18 * r, x + 1, 23 + 18 * r, png_shot_highlight) > 0) return x;
    return 0;
}
