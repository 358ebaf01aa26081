// Billboard rows: adding them with their colour tag, the depth-sort space, the ground height.
#include <cstring>

#include "core/util.h"
#include "gfx/model.h"
#include "gfx/texture.h"
#include "race/objects.h"
#include "race/track.h"
#include "terrain/terrain.h"

// The loader hooks the track uses; track_add_billboard calls only the texture entry, turning a
// billboard's texture name into the id it stores.
track_loader_table track_loaders = {tex_load, model_load, tex_name, model_name};
// One int32 entry per billboard per two slots: each added row appends two, each removed row drops
// two, so the count stays twice the number of billboards.
growable_array billboard_order;
int track_first_file_statue = 0;
int track_first_file_billboard = 0;

// With no terrain, no height array, no samples or a spacing that is not positive, the ground is
// taken as 0, so a billboard then sits at its height offset.
float track_ground_height(float x, float z) {
    const terrain_field *f = terrain_current;
    if (!f || !f->heights || f->n < 1 || !(f->spacing > 0)) return 0;
    return terrain_height_at(f, x, z);
}

static int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A tag is '#', six hex digits, then '#': "#ff8000#flag" gives rgb 255,128,0 and name "flag". On
// any other text it returns 0 and leaves rgb and name untouched.
int track_billboard_colour_tag(const char *text, uint8_t rgb[3], const char **name) {
    if (!text || strlen(text) <= 7 || text[0] != '#' || text[7] != '#') return 0;
    int d[6];
    for (int i = 0; i < 6; i++)
        if ((d[i] = hex_digit(text[1 + i])) < 0) return 0;
    // Each pair of digits is high nibble then low: "80" is 8*16+0 = 128.
    for (int i = 0; i < 3; i++) rgb[i] = (uint8_t)(d[2 * i] * 16 + d[2 * i + 1]);
    *name = text + 8;
    return 1;
}

// Returns the new row's index, or -1 with nothing added.
int track_add_billboard(float x, float height_offset, float z, float size, float aspect,
                        const char *texture) {
    if (track_objects_missing("billboard")) return -1;
    billboard b = {};
    // Untagged billboards are white and opaque.
    b.r = b.g = b.b = b.a = 255;
    const char *name = texture;
    uint8_t rgb[3];
    if (track_billboard_colour_tag(texture, rgb, &name)) {
        b.r = rgb[0];
        b.g = rgb[1];
        b.b = rgb[2];
    }
    // A tag with nothing after it ("#ff0000#") gives texture 0, a colour alone.
    b.texture = name && *name && track_loaders.texture ? (int32_t)track_loaders.texture(name) : 0;
    b.x = x;
    b.z = z;
    b.height_offset = height_offset;
    // The world height is fixed at add time from the terrain under it; the offset is kept so the
    // file record holds the value as given.
    b.y = track_ground_height(x, z) + height_offset;
    b.size = size;
    b.aspect = aspect;
    b.file = {x, height_offset, z, size, aspect, b.r, b.g, b.b, name && *name ? util_intern(name) : nullptr};
    // The order array is created on first use, with room for 32 entries.
    if (!billboard_order.items && !plyx_array_init(&billboard_order, sizeof(int32_t), 32)) return -1;
    int before = billboard_order.count;
    int32_t zero = 0;
    // If the second append fails, the count is rolled back so no row is left with only one entry.
    if (!plyx_array_append(&billboard_order, &zero) || !plyx_array_append(&billboard_order, &zero)) {
        billboard_order.count = before;
        return -1;
    }
    // Adding needs track_billboards already created; otherwise the two order entries are taken
    // back and -1 is returned.
    if (!track_billboards.items || !plyx_array_append(&track_billboards, &b)) {
        billboard_order.count = before;
        return -1;
    }
    return track_billboards.count - 1;
}

// Rows past the end or below 0 are ignored; later rows move down one, so their indices drop by
// one.
void track_remove_billboard(int row) {
    if (row < 0 || row >= track_billboards.count) return;
    billboard *rows = (billboard *)track_billboards.items;
    memmove(rows + row, rows + row + 1, sizeof(billboard) * (size_t)(track_billboards.count - row - 1));
    track_billboards.count--;
    // Two sort entries a row: the scene rewrites them every frame, only their number counts.
    billboard_order.count = billboard_order.count >= 2 ? billboard_order.count - 2 : 0;
}
