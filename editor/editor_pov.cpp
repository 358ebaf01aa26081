// The scene export: statues (their models declared once, found through a set of names),
// billboards as macro calls and the ground over "terrain.png", written as one file for POV-Ray.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/console.h"
#include "core/folders.h"
#include "core/stream.h"
#include "core/vfs.h"
#include "editor/editor_pov.h"
#include "editor/editor_tools.h"
#include "editor/state.h"
#include "gfx/model.h"
#include "race/objects.h"
#include "race/particles.h"
#include "race/track.h"
#include "terrain/terrain.h"

// The edit generation of the heights the track's "terrain.png" holds; -1 unknown.
static int file_generation = -1;

void editor_note_file_heights(const terrain_field *f) {
    file_generation = f ? f->edit_generation : -1;
}

int editor_save_terrain(terrain_field *f) {
    int good = terrain_save(f);
    if (good) file_generation = f->edit_generation;
    return good;
}

static const char *statue_model_name(const statue &t) {
    const char *name = t.model && track_loaders.model_name ? track_loaders.model_name(t.model) : nullptr;
    return name && *name ? name : nullptr;
}

static const char *texture_name(int32_t texture) {
    const char *name = texture && track_loaders.texture_name ? track_loaders.texture_name((uint32_t)texture) : nullptr;
    return name && *name ? name : nullptr;
}

// The models, each declared once by its first statue, then the statues that have one.
static void write_statues(file_stream *s) {
    const statue *rows = (const statue *)track_statues.items;
    int count = rows ? track_statues.count : 0;
    if (count <= 0) return;
    std::unordered_set<std::string_view> declared;
    for (int i = 0; i < count; i++) {
        const char *name = statue_model_name(rows[i]);
        if (!name || !declared.insert(name).second) continue;
        stream_puts(s, "#declare ");
        editor_pov_name(s, name);
        stream_puts(s, " = ");
        model_write_pov(rows[i].model, s);
    }
    stream_puts(s, "#declare statues = union {\n");
    for (int i = 0; i < count; i++) {
        const statue &t = rows[i];
        const char *name = statue_model_name(t);
        if (!name) continue;
        stream_puts(s, "\tobject {\n\t\t");
        editor_pov_name(s, name);
        stream_puts(s, "\n");
        const char *texture = texture_name(t.texture);
        const char *file = texture && texture[0] == '@' ? texture + 1 : texture;
        if (file && !editor_pov_safe_file_name(file)) {
            // Quotes, "#" and the like would let a track's names write to the scene language.
            console_printf("Warning: statue %d: texture '%s' has characters the scene cannot hold, left out of "
                           "'track.pov'\n",
                           i + 1, texture);
            texture = file = nullptr;
        } else if (file && !path_name_stays_inside(file)) {
            // The scene is read in the track's folder: its pictures are the track's own.
            console_printf("Warning: statue %d: texture '%s' lies outside the track's folder, left out of "
                           "'track.pov'\n",
                           i + 1, texture);
            texture = file = nullptr;
        }
        if (texture) {
            size_t n = strlen(texture);
            const char *type = n > 4 && strcmp(texture + n - 4, ".ppm") == 0 ? "ppm" : "png";
            stream_printf(s, "\t\ttexture { uv_mapping pigment { image_map { %s \"%s\"} } scale <1,-1,1> }\n", type,
                          file);
        }
        const float *m = t.orientation;
        // Column by column: POV-Ray's matrix multiplies row vectors.
        stream_printf(s, "\t\tmatrix <%f,%f,%f,%f,%f,%f,%f,%f,%f,0,0,0>\n", m[0], m[3], m[6], m[1], m[4], m[7], m[2],
                      m[5], m[8]);
        stream_printf(s, "\t\ttranslate <%f,%f,%f>\n\t}\n", t.x, t.y, t.z);
    }
    stream_puts(s, "}\n");
}

// Every billboard with a texture but the particles' rows: dust in flight is no part of the track.
static void write_billboards(file_stream *s) {
    const billboard *rows = (const billboard *)track_billboards.items;
    int count = rows ? track_billboards.count : 0;
    std::vector<bool> flying(count > 0 ? (size_t)count : 0, false);
    for (int i = 0; i < PARTICLE_COUNT; i++) {
        int row = particle_pool[i].billboard;
        if (row >= 0 && row < count) flying[(size_t)row] = true;
    }
    stream_puts(s, "#declare billboards = union {\n");
    for (int i = 0; i < count; i++) {
        const char *name = texture_name(rows[i].texture);
        if (flying[(size_t)i] || !name) continue;
        stream_puts(s, "object {\n\t");
        editor_pov_name(s, name);
        stream_printf(s, "()\n\ttranslate <%f,%f,%f>\n}\n", rows[i].x, rows[i].y, rows[i].z);
    }
    stream_puts(s, "}\n");
}

static void write_ground(file_stream *s, const terrain_field *f) {
    float extent = f ? f->extent : 0, low = f ? f->min_height : 0, high = f ? f->max_height : 0;
    stream_puts(s, "#declare ground = height_field {\n\tpng \"terrain.png\"\n");
    stream_puts(s, "\tscale <1, 1, -1>\n\ttranslate <0, 0, 1>\n");
    stream_printf(s, "\tscale <%f,%f,%f>\n", extent, high - low, extent);
    stream_printf(s, "\ttranslate <0,%f,0>\n}\n", low);
}

static int write_scene(file_stream *s) {
    write_statues(s);
    write_billboards(s);
    write_ground(s, editor_state.terrain);
    // A failed write shows in the stream's error state, which the close reports.
    return 1;
}

// The track's folder in the home folder holds a "terrain.png".
static bool home_terrain_image() {
    const char *home = path_search_dir(0);
    if (!home || !track_name) return false;
    std::string path = std::string(home) + track_name + "/terrain.png";
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int editor_export_pov() {
    int written = track_write_file("track.pov", write_scene);
    if (!written) return EDITOR_POV_FAILED;
    const terrain_field *f = editor_state.terrain;
    int result = !home_terrain_image()                                 ? EDITOR_POV_NO_GROUND
                 : !f || f->edit_generation != file_generation ? EDITOR_POV_OLD_GROUND
                                                                        : EDITOR_POV_WRITTEN;
    if (result != EDITOR_POV_WRITTEN)
        console_print("Warning: save the track so that 'terrain.png' matches 'track.pov'\n");
    // The log says why the folder was not flushed and what of the ground is amiss.
    return written == PATH_REPLACED_UNFLUSHED ? EDITOR_POV_UNFLUSHED : result;
}

const char *editor_pov_status(int result) {
    switch (result) {
    case EDITOR_POV_WRITTEN: return "Pov!";
    case EDITOR_POV_NO_GROUND: return "Pov! No terrain.png: save first";
    case EDITOR_POV_OLD_GROUND: return "Pov! terrain.png is old: save";
    case EDITOR_POV_UNFLUSHED: return "Pov! not flushed: see the log";
    default: return "Pov failed";
    }
}
