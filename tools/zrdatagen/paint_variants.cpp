// The paint variants under "paint/": recolours of the stock model textures at the same size and
// layout (a turn of the hue about the grey axis, then a fixed tint), so the paint choosers offer
// more than "default". Integer arithmetic only.
#include <algorithm>

#include "tools/zrdatagen/datagen.h"
#include "tools/zrdatagen/modelgen.h"

namespace {

struct paint_recolour {
    long turn;             // 256 steps a full turn; red -> green -> blue for a positive turn
    datagen_rgba tint;
    int tint_percent;
};

// 1/sqrt(3) scaled by 65536.
constexpr long long INV_SQRT3 = 37837;

int clamp_byte(long long v) {
    return (int)std::min<long long>(255, std::max<long long>(0, v));
}

}  // namespace

// Every pixel turned about the grey axis (lightness kept), then mixed with the tint; alpha kept.
datagen_image datagen_recolour(datagen_image img, long turn, datagen_rgba tint, int tint_percent) {
    const long long c = datagen_cos256(turn), s = datagen_sin256(turn);
    int channels = img.channels;
    if (channels < 3) return img;
    for (size_t i = 0; i + 2 < img.pixels.size(); i += (size_t)channels) {
        unsigned char *p = &img.pixels[i];
        long long rgb[3] = {p[0], p[1], p[2]};
        long long sum = rgb[0] + rgb[1] + rgb[2];
        for (int k = 0; k < 3; k++) {
            // (cos) v + (1 - cos) mean + (sin / sqrt 3) (axis x v), all over 65536.
            long long cross = rgb[(k + 2) % 3] - rgb[(k + 1) % 3];
            long long v = c * rgb[k] * 3 + (65536 - c) * sum + s * INV_SQRT3 * cross * 3 / 65536;
            int turned = clamp_byte(v / (3 * 65536));
            int tinted = (turned * (100 - tint_percent) + (&tint.r)[k] * tint_percent) / 100;
            p[k] = (unsigned char)clamp_byte(tinted);
        }
    }
    return img;
}

static std::string recoloured(const datagen_image &img, const paint_recolour &r) {
    return datagen_png(datagen_recolour(img, r.turn, r.tint, r.tint_percent));
}

// Team blue (hue 240 degrees) turned to red, yellow and green.
static const paint_recolour TO_RED = {85, {255, 40, 30, 255}, 15};
static const paint_recolour TO_YELLOW = {128, {255, 220, 0, 255}, 40};
static const paint_recolour TO_GREEN = {171, {40, 200, 60, 255}, 15};
static const paint_recolour TO_WHITE = {0, {245, 245, 245, 255}, 65};
static const paint_recolour TO_GOLD = {0, {212, 170, 40, 255}, 45};

std::string datagen_paint_rider_body_red() {
    return recoloured(datagen_rider_body_image(), TO_RED);
}

std::string datagen_paint_rider_body_yellow() {
    return recoloured(datagen_rider_body_image(), TO_YELLOW);
}

std::string datagen_paint_rider_head_white() {
    return recoloured(datagen_rider_head_image(), TO_WHITE);
}

std::string datagen_paint_rider_head_red() {
    return recoloured(datagen_rider_head_image(), TO_RED);
}

std::string datagen_paint_wheels_gold() {
    return recoloured(datagen_wheels_image(), TO_GOLD);
}

// The default bike's texture (base word 0) in green.
std::string datagen_paint_default_bike_green() {
    return recoloured(datagen_bike_image(0), TO_GREEN);
}
