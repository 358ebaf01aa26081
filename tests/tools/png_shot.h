// A screenshot read back from its PNG file, with the colour statistics of a pixel box that the
// tools' picture tests judge by.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "core/mem.h"
#include "gfx/image.h"

struct png_shot {
    unsigned char *pixels = nullptr;   // null when the file could not be read
    int width = 0, height = 0, channels = 0;
    explicit png_shot(const std::string &file) {
        if (!image_read_png(file.c_str(), &pixels, &width, &height, &channels, nullptr)) pixels = nullptr;
    }
    ~png_shot() { mem_free(pixels); }
    png_shot(const png_shot &) = delete;
    png_shot &operator=(const png_shot &) = delete;
    // The share of the box's pixels (right and bottom edges excluded) that pass.
    template <class F>
    double share(int x0, int y0, int x1, int y1, F test) const {
        double n = 0, hit = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++, n++) hit += test(pixels + ((size_t)y * width + x) * channels);
        return n > 0 ? hit / n : 0;
    }
    // How a box's text stands out from what lies behind it: the brightness (the mean of the
    // three channels, 0..255) its brightest 3% of pixels reach over its median. A bright, busy
    // picture under a label leaves little.
    double text_contrast(int x0, int y0, int x1, int y1) const {
        std::vector<int> light;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) {
                const unsigned char *c = pixels + ((size_t)y * width + x) * channels;
                light.push_back(c[0] + c[1] + c[2]);
            }
        if (light.empty()) return 0;
        std::sort(light.begin(), light.end());
        return (light[light.size() * 97 / 100] - light[light.size() / 2]) / 3.0;
    }
    // The mean of the three channels over the box, 0..255.
    double mean(int x0, int y0, int x1, int y1) const {
        return 255 * share(x0, y0, x1, y1, [](const unsigned char *c) { return (c[0] + c[1] + c[2]) / 765.0; });
    }
};

// The rules the menu pictures are judged by: a 1024 x 768 screenshot, the highlight of a selected
// box (0.9 at 0.8 over the backdrop) and white text.
inline bool png_shot_full_screen(const png_shot &s) {
    return s.pixels && s.width == 1024 && s.height == 768 && s.channels >= 3;
}

inline bool png_shot_highlight(const unsigned char *c) {
    return c[0] > 170 && c[1] > 170 && c[2] > 170;
}

inline bool png_shot_white(const unsigned char *c) {
    return c[0] > 215 && c[1] > 215 && c[2] > 215;
}
