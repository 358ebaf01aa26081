// Loading track folders into the field: the files and their fallbacks, hostile headers and files,
// render modes, and what a load leaves behind.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/mem.h"
#include "core/settings.h"
#include "core/vfs.h"
#include "gfx/texture.h"
#include "race/track.h"
#include "tests/terrain/terrain_test_support.h"

// 1 when the record is as empty as after terrain_free.
static bool field_empty(const terrain_field *f) {
    // The listed array pointers are checked as a group: any one still non-null means a load or
    // free left an array behind.
    const void *arrays[] = {f->heights, f->shading, f->shadows, f->tile_map, f->node_bits, f->triangle_normals,
                            f->shading_dirty, f->triangle_dirty, f->lod_textures, f->lod_stamps,
                            f->low_detail_textures, f->composition, f->lighting};
    for (const void *a : arrays)
        if (a) return false;
    // Only this first row of slots is scanned here; any nonzero texture name in it means the
    // record still holds a texture.
    for (uint32_t name : f->slot_textures[0][0][0])
        if (name) return false;
    // The empty state is not all zeros: last_view_x must be TERRAIN_NO_VIEW and
    // ground_texture_size must be back at 128, so a cleared record has to be reset field by field.
    return f->k == 0 && f->n == 0 && f->kind_count == 0 && f->render_mode == 0 && f->framebuffer == 0 &&
           f->no_save == 0 && f->last_view_x == TERRAIN_NO_VIEW && f->ground_texture_size == 128;
}

// Each case starts from a fresh fixture track and edits it. The result is written as a folder
// named after the label, so messages quote '@tracks/<label>/…'. That folder is then loaded into
// the one shared field. A case with a check must load and pass it; a case without one must fail
// and leave the field empty.
TEST(terrain_load, TrackFolders) {
    terrain_env env;
    struct load_case {
        const char *label;
        std::function<void(track_files &)> edit;
        std::function<void(terrain_env &)> check;   // null: the load fails
        const char *message;                       // on the console (or in the log) when given
    };
    // A 100 x 100 16-bit image, smaller than the 129-sample grid. Each value is x * 600 + z, so
    // the largest, 99 * 600 + 99 = 59499, still fits in 16 bits.
    const std::string grey16 = datagen_png_grey16(100, 100, [] {
        std::vector<uint16_t> v(100 * 100);
        // Row-major with x fastest, the order the PNG helper is given its samples.
        for (int z = 0; z < 100; z++)
            for (int x = 0; x < 100; x++) v[x + 100 * z] = (uint16_t)(x * 600 + z);
        return v;
    }());
    load_case cases[] = {
        {"colon samples", [](track_files &) {},
         [](terrain_env &e) {
             // The fixture's header has k 6. That gives 2 * 64 + 1 = 129 samples a side and 128
             // spaces of 2.0, so an extent of 256. The grid has 64 tiles a side, so each tile is
             // 256 / 64 = 4 wide.
             EXPECT_EQ(e.f->k, 6);
             EXPECT_EQ(e.f->n, 129);
             EXPECT_EQ(e.f->extent, 256.0f);
             EXPECT_EQ(e.f->tile_size, 4.0f);
             EXPECT_EQ(e.height(0, 0), 10.0f);
             EXPECT_EQ(e.height(128, 77), 10.0f);
             EXPECT_EQ(e.f->loaded_heights[5], 10.0f);
             EXPECT_EQ(e.f->kind_count, 4);
             // The half-scale shadingx2 file gives 128 here; compare the full-scale case below,
             // where 255 becomes 127.
             EXPECT_EQ(e.f->shading[0], 128);
             EXPECT_EQ(e.f->shadows[100], 0);
             EXPECT_EQ(e.f->no_save, 0);
             EXPECT_EQ(e.f->edit_generation, 1);
             EXPECT_EQ(e.f->detail_factor, TERRAIN_DETAIL_MIN);   // the setting was 0
         },
         nullptr},
        {"header only", [](track_files &t) { t["terrain.hf"] = "6 2.0 3 10\n"; },
         [](terrain_env &e) {
             // With the header only, every height is the header's third number, 3. no_save is set
             // so the made-up heights are never written back over the track.
             EXPECT_EQ(e.height(64, 64), 3.0f);
             EXPECT_EQ(e.f->no_save, 1);
         },
         "Warning: can't read heights from '@tracks/header only/terrain.png'; this terrain will not be saved"},
        {"corrupt image",
         [](track_files &t) {
             t["terrain.hf"] = "6 2.0 3 10\n";
             // The real PNG signature gets past any type check, so the failure comes from decoding
             // the rest.
             t["terrain.png"] = "\x89PNG\r\n\x1a\nnot really";
         },
         [](terrain_env &e) {
             EXPECT_EQ(e.height(1, 1), 3.0f);
             EXPECT_EQ(e.f->no_save, 1);
         },
         "Warning: can't read heights from '@tracks/corrupt image/terrain.png'"},
        {"small image",
         [&](track_files &t) {
             // A range of 0 to 65535 makes each height equal its 16-bit sample, so the expected
             // values read straight off the image.
             t["terrain.hf"] = "6 2.0 0 65535\n";
             t["terrain.png"] = grey16;
         },
         [](terrain_env &e) {
             EXPECT_NEAR(e.height(50, 20), 50 * 600 + 20, 0.01);
             // Samples beyond the image's last column or row repeat it rather than stretching the
             // image. At x = 128 the value is column 99's: 99 * 600 + 50 = 59450.
             EXPECT_NEAR(e.height(128, 50), 99 * 600 + 50, 0.01);
             EXPECT_NEAR(e.height(50, 128), 50 * 600 + 99, 0.01);
             EXPECT_NEAR(e.height(128, 128), 99 * 600 + 99, 0.01);
             EXPECT_EQ(e.f->no_save, 0);
         },
         nullptr},
        {"8-bit image",
         [](track_files &t) {
             t["terrain.hf"] = "6 2.0 0 65535\n";
             // An 8-bit grey of 100 is widened to 16 bits by 257: 100 * 257 = 25700, which is the
             // height under the 0 to 65535 range.
             t["terrain.png"] = datagen_png(test_flat_image(129, 129, 1, {100, 100, 100, 255}));
         },
         [](terrain_env &e) { EXPECT_NEAR(e.height(7, 9), 25700, 0.01); },
         nullptr},
        {"kind beyond the last", [](track_files &t) { t["tilemap"] = std::string(64 * 64, '\x09'); },
         [](terrain_env &e) { EXPECT_EQ(e.f->tile_map[123], 3); },
         nullptr},
        {"short tilemap", [](track_files &t) { t["tilemap"] = std::string(10, '\x02'); },
         [](terrain_env &e) {
             // The 10 bytes present fill tiles 0 to 9. The rest, up to tile 4095, the last of 64 *
             // 64, stay kind 0, and a warning is given instead of a failure.
             EXPECT_EQ(e.f->tile_map[9], 2);
             EXPECT_EQ(e.f->tile_map[10], 0);
             EXPECT_EQ(e.f->tile_map[4095], 0);
         },
         "Warning: tilemap has 10 of 4096 tiles"},
        {"full-scale shading",
         [](track_files &t) {
             // shadingx2.ppm is erased so the full-scale shading.ppm is the file read.
             t.erase("shadingx2.ppm");
             std::vector<int> rgb((size_t)129 * 129 * 3, 255);
             // Index 1 is the green channel of the first sample, checked below as shading[1].
             rgb[1] = 100;
             t["shading.ppm"] = datagen_pnm("P6", 129, 129, 255, rgb);
             t["shadows.pgm"] = datagen_pnm("P5", 129, 129, 255, std::vector<int>(129 * 129, 200));
         },
         [](terrain_env &e) {
             // Full-scale values are halved when stored: 255 becomes 127 and 100 becomes 50.
             // Shadows are stored inverted: 200 becomes 255 - 200 = 55.
             EXPECT_EQ(e.f->shading[0], 127);
             EXPECT_EQ(e.f->shading[1], 50);
             EXPECT_EQ(e.f->shadows[77], 55);
         },
         nullptr},
        {"gzip height field",
         [](track_files &t) {
             // The plain file is erased after it is compressed, so the heights can only come from
             // the .gz copy.
             t["terrain.hf.gz"] = datagen_gzip(t["terrain.hf"]);
             t.erase("terrain.hf");
         },
         [](terrain_env &e) { EXPECT_EQ(e.height(3, 3), 10.0f); },
         nullptr},
        {"shadows of the wrong size",
         [](track_files &t) { t["shadows.pgm"] = datagen_pnm("P5", 128, 129, 255, std::vector<int>(128 * 129, 255)); },
         nullptr, "Bad shadow dimensions (128x129)"},
        {"no shading", [](track_files &t) { t.erase("shadingx2.ppm"); }, nullptr,
         "Can't open '@tracks/no shading/shading.ppm'"},
        {"shading of the wrong size",
         [](track_files &t) { t["shadingx2.ppm"] = datagen_pnm("P6", 10, 10, 255, std::vector<int>(300, 1)); },
         nullptr, "Bad shading dimensions (10x10)"},
        {"unreadable shadows", [](track_files &t) { t["shadows.pgm"] = "P5\n129 129\n255\n"; }, nullptr,
         "Error reading shadows"},
        {"no tilemap", [](track_files &t) { t.erase("tilemap"); }, nullptr, "Can't open '@tracks/no tilemap/tilemap'"},
    };
    for (load_case &c : cases) {
        // A new copy for every case, so one case's edit never carries into the next.
        track_files files = fixture_track();
        c.edit(files);
        write_track(env.t, c.label, files);
        console_clear();
        int ok = env.load(c.label);
        // The load returns exactly 1 when the case has a check and 0 when it has none.
        EXPECT_EQ(ok, c.check ? 1 : 0) << c.label;
        if (c.message) {
            // Some messages go to the log file in the isolated home instead of the console, so
            // either place passes.
            bool logged = test_read_file(env.t.file("log.txt")).find(c.message) != std::string::npos;
            EXPECT_TRUE(test_console_has(c.message) || logged) << c.label;
        }
        if (ok && c.check) c.check(env);
        if (!ok) {
            // A failed load must undo its partial work itself, before any terrain_free.
            EXPECT_TRUE(field_empty(env.f.get())) << c.label;
        }
        // The free runs after failures as well, and it must leave the same empty state whether or
        // not the load succeeded.
        terrain_free(env.f.get());
        EXPECT_TRUE(field_empty(env.f.get())) << c.label;
    }
}

TEST(terrain_load, HostileHeadersAndFilesFailCleanly) {
    terrain_env env;
    write_track(env.t, "good", fixture_track());
    // A header that is read but out of range gives both messages, so these cases expect both on
    // the console.
    const char *const bad_header[] = {"Bad height field parameters", "Error reading heights"};
    struct {
        const char *label;
        std::function<void(track_files &)> edit;
        std::vector<const char *> messages;
    } cases[] = {
        {"k 5", [](track_files &t) { t["terrain.hf"] = fixture_heights(5, "2.0 0 10", [](int, int) { return 1u; }); },
         {bad_header[0], bad_header[1]}},
        {"k 12", [](track_files &t) { t["terrain.hf"] = "12 2.0 0 10\n:"; }, {bad_header[0], bad_header[1]}},
        {"k -1", [](track_files &t) { t["terrain.hf"] = "-1 2.0 0 10\n:"; }, {bad_header[0], bad_header[1]}},
        {"spacing 0", [](track_files &t) { t["terrain.hf"].replace(0, 10, "6 0.0 0 10"); }, {bad_header[0], bad_header[1]}},
        {"spacing -2", [](track_files &t) { t["terrain.hf"] = fixture_heights(6, "-2 0 10", [](int, int) { return 1u; }); },
         {bad_header[0], bad_header[1]}},
        {"spacing 1e39", [](track_files &t) { t["terrain.hf"] = fixture_heights(6, "1e39 0 10", [](int, int) { return 1u; }); },
         {bad_header[0], bad_header[1]}},
        {"spacing 0.002", [](track_files &t) { t["terrain.hf"] = fixture_heights(6, "0.002 0 10", [](int, int) { return 1u; }); },
         {bad_header[0], bad_header[1]}},
        {"spacing below a quarter foot", [](track_files &t) { t["terrain.hf"] = fixture_heights(6, "0.24 0 10", [](int, int) { return 1u; }); },
         {bad_header[0], bad_header[1]}},
        {"spacing 2000", [](track_files &t) { t["terrain.hf"] = fixture_heights(6, "2000 0 10", [](int, int) { return 1u; }); },
         {bad_header[0], bad_header[1]}},
        {"max 1e39", [](track_files &t) { t["terrain.hf"] = fixture_heights(6, "2 0 1e39", [](int, int) { return 1u; }); },
         {bad_header[0], bad_header[1]}},
        {"three numbers", [](track_files &t) { t["terrain.hf"] = "6 2.0 0\n:"; }, {bad_header[0], bad_header[1]}},
        {"cut short", [](track_files &t) { t["terrain.hf"].resize(t["terrain.hf"].size() - 1); },
         {"Error reading heights"}},
        {"no addtile",
         [](track_files &t) {
             t.erase("texturelist");
             // Without a texturelist the kinds come from tileinfo, and a tileinfo with no addtile
             // entry is refused.
             t["tileinfo"] = "name dirt\ntexture @a.png\n";
         },
         {"Error reading tileinfo"}},
        {"empty texturelist", [](track_files &t) { t["texturelist"] = "\n  \n"; }, {"Error reading texturelist"}},
        {"no kinds at all", [](track_files &t) { t.erase("texturelist"); }, {"Can't open '@tracks/no kinds at all/texturelist'"}},
        {"no height field", [](track_files &t) { t.erase("terrain.hf"); }, {"Can't open '@tracks/no height field/terrain.hf'"}},
    };
    // After each refused folder, the good folder must still load into the same record with n 129.
    // This shows the failure left nothing that spoils a later load.
    for (auto &c : cases) {
        track_files files = fixture_track();
        c.edit(files);
        write_track(env.t, c.label, files);
        console_clear();
        EXPECT_EQ(env.load(c.label), 0) << c.label;
        for (const char *m : c.messages) EXPECT_TRUE(test_console_has(m)) << c.label << ": " << m;
        EXPECT_TRUE(field_empty(env.f.get())) << c.label;
        ASSERT_EQ(env.load("good"), 1) << c.label;
        EXPECT_EQ(env.f->n, 129);
        terrain_free(env.f.get());
    }
}

// A ':' block too short for the samples its header promises fails before the field is
// allocated: nine bytes must not cost the 4097 x 4097 grid.
TEST(terrain_load, ShortHeightBlockFailsBeforeAllocating) {
    // The check needs the sanitizer's allocation hooks, so without them the test skips instead of
    // passing vacuously.
    if (!test_watch_allocations()) GTEST_SKIP() << "no allocation hooks in this build";
    terrain_env env;
    // Two headers with k 11 (a 4097 x 4097 grid), with the ':' on the header line and on its own
    // line. The third has k 6 with only two sample bytes after the ':'.
    for (const char *header : {"11 1 0 1:", "11 1 0 1\n:", "6 2 0 10\n:\1\2"}) {
        track_files files = fixture_track();
        files["terrain.hf"] = header;
        write_track(env.t, "short", files);
        console_clear();
        // Called again after the setup's own allocations so that only the load's blocks are
        // measured.
        test_watch_allocations();
        EXPECT_EQ(env.load("short"), 0) << header;
        // One MiB is far below the grid: 4097 * 4097 floats would be about 67 MB.
        EXPECT_LT(test_largest_allocation(), (size_t)1 << 20) << header;
        EXPECT_TRUE(test_console_has("Error reading heights")) << header;
        // These headers are valid; the failure must come from the short data, not from the
        // parameters.
        EXPECT_FALSE(test_console_has("Bad height field parameters")) << header;
        EXPECT_TRUE(field_empty(env.f.get())) << header;
    }
}

TEST(terrain_load, RenderModesAndTheirTextures) {
    terrain_env env;
    write_track(env.t, "modes", fixture_track());
    // 512 is asked for. The expected sizes show only mode 3 keeps it, while modes 1 and 2 load
    // with 256.
    game_settings.ground_texture_size = 512;
    struct {
        int requested, mode, size;
        const char *line;
    } cases[] = {
        {1, 1, 256, "Terrain texture rendering with TexSubImage"},
        {2, 2, 256, "Terrain texture rendering with CopyTexSubImage"},
        {3, 3, 512, "Terrain texture rendering with framebuffer objects"},
        {7, 1, 256, "Terrain texture rendering with TexSubImage"},
    };
    // The framebuffer extension must be present, or mode 3 could not be the result for request 3.
    ASSERT_EQ(gl_info.ext_framebuffer_object, 1);
    for (auto &c : cases) {
        console_clear();
        // A request of 7 is not a mode, and it loads as mode 1 with the TexSubImage line.
        ASSERT_EQ(env.load("modes", c.requested), 1) << c.requested;
        terrain_field *f = env.f.get();
        EXPECT_EQ(f->render_mode, c.mode);
        EXPECT_EQ(f->ground_texture_size, c.size);
        EXPECT_TRUE(test_console_has(c.line)) << c.requested;
        // Only mode 3 creates a framebuffer.
        EXPECT_EQ(f->framebuffer != 0, c.mode == 3);
        EXPECT_EQ(f->extra_maps, 0);
        // Placeholders in every slot and LOD texture; far-field textures beyond mode 1 only.
        EXPECT_TRUE(glIsTexture(f->slot_textures[0][5][3][3]));
        EXPECT_EQ(f->slot_textures[1][0][0][0], 0u);
        EXPECT_TRUE(glIsTexture(f->lod_textures[0]));
        EXPECT_EQ(f->lod_stamps[0], 0);   // composed by the load
        EXPECT_EQ(f->m, c.mode == 1 ? 0 : 1);
        if (c.mode != 1) {
            EXPECT_TRUE(glIsTexture(f->low_detail_textures[0]));
            EXPECT_EQ(f->low_detail_texel_scale, 1.0f / 256);
        }
        // One texture per distinct checker image: a level's slots share one until a slot is
        // composed; the LOD textures, composed by the load, have their own, never the shared
        // placeholder. The free deletes each once.
        std::set<uint32_t> names;
        // Across six levels, both corner slots of a level must hold that level's placeholder. So
        // all slots of a level share one name until composed.
        for (int level = 0; level < 6; level++)
            for (uint32_t name : {f->slot_textures[0][level][0][0], f->slot_textures[0][level][3][3]}) {
                EXPECT_EQ(name, f->placeholders[level]) << level;
                names.insert(name);
            }
        EXPECT_NE(f->lod_textures[0], f->placeholders[6]);
        names.insert(f->lod_textures[0]);
        names.insert(f->placeholders[6]);
        // Six level placeholders, plus placeholders[6], plus the load's own LOD texture, give 8
        // distinct names.
        EXPECT_EQ(names.size(), 8u);
        terrain_free(f);
        // Each name must be deleted by the free; a name still live here would be a leaked texture.
        for (uint32_t name : names) EXPECT_FALSE(glIsTexture(name));
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    }
    // Extra maps: shaders for the terrain, dynamic lighting and a GL render mode.
    game_settings.ground_texture_size = 64;
    // The extra maps need terrain shaders and dynamic lighting together, and then only in render
    // modes 2 and 3.
    game_settings.terrain_uses_shaders = 1;
    track_lighting.dynamic_lighting = 1;
    for (int requested : {1, 2, 3}) {
        ASSERT_EQ(env.load("modes", requested), 1);
        terrain_field *f = env.f.get();
        EXPECT_EQ(f->extra_maps, requested != 1) << requested;
        EXPECT_EQ(f->normal_map != nullptr, requested != 1);
        EXPECT_EQ(f->slot_textures[2][4][1][2] != 0, requested != 1);
        if (f->normal_map) {
            EXPECT_EQ(f->normal_map[0], 128);   // flat
            EXPECT_EQ(f->normal_map[1], 255);   // lit
        }
        terrain_free(f);
    }
}

TEST(terrain_load, StockTracksLoadMatchTheirShadingAndLeaveNothing) {
    // Set before any load so the memory tracker counts every allocation the loads make.
    setenv("ZR_CHECK_ALLOC", "1", 1);
    temp_dir t;
    test_isolate_home(t);
    setenv("ZR_HOME", (test_binary_dir() + "/game").c_str(), 1);
    vfs_build_index();
    gl_test_window window;
    std::unique_ptr<terrain_field> f(new terrain_field{});
    game_settings.terrain_uses_shaders = 1;
    struct {
        const char *name;
        int mode, k, kinds, extra;
    } tracks[] = {{"tracks/practice", 1, 6, 18, 0}, {"tracks/hillside", 3, 8, 18, 1}};
    // -1 until the first round's last free, so the later comparisons fail if it is never recorded.
    int live = -1;
    for (int round = 0; round < 2; round++)
        for (auto &track : tracks) {
            console_clear();
            track_name = track.name;
            track_read_lighting();
            // practice is loaded in mode 1 and hillside in mode 3, so both texture paths are run
            // on real data.
            ASSERT_EQ(terrain_load(f.get(), (std::string("@") + track.name).c_str(), track.mode), 1) << track.name;
            EXPECT_EQ(f->k, track.k);
            EXPECT_EQ(f->kind_count, track.kinds);
            EXPECT_EQ(f->extra_maps, track.extra) << track.name;
            EXPECT_EQ(f->no_save, 0);
            // The stock tracks must load without any warning, in either case of the word.
            for (auto &line : console_log.lines) {
                EXPECT_EQ(strstr(line, "Warning"), nullptr) << line;
                EXPECT_EQ(strstr(line, "warning"), nullptr) << line;
            }
            // The stored shading is what the terrain computes from the track's own files.
            if (round == 0) {
                long differ = 0;
                for (int z = 0; z < f->n; z++)
                    for (int x = 0; x < f->n; x++) {
                        unsigned char rgb[3];
                        terrain_shade_sample(f.get(), x, z, rgb);
                        // A sample counts as differing when any of its three bytes differs from
                        // the stored shading.
                        differ += memcmp(rgb, f->shading + 3 * (x + (size_t)f->n * z), 3) != 0;
                    }
                EXPECT_EQ(differ, 0) << track.name;
            }
            terrain_free(f.get());
            track_name = nullptr;
            // A second round of loads, and a failed load, hold no more memory than the first.
            if (round == 0 && &track == &tracks[1]) live = mem_tracker.live_count;
        }
    // After a second round of loads and frees, the live allocation count must match the count
    // after the first round.
    EXPECT_EQ(mem_tracker.live_count, live);
    // A missing folder fails and must not raise the count either.
    EXPECT_EQ(terrain_load(f.get(), "@tracks/nowhere", 1), 0);
    EXPECT_EQ(mem_tracker.live_count, live);
    tex_purge(1);
    vfs_shutdown();
}

// The heights read ahead at start-up: what a load takes from them is the field a load in place
// makes, down to the LOD pass and the passes after an edit; anything else is dropped unused.
TEST(terrain_load, HeightsReadAheadLoadAsReadInPlace) {
    terrain_env env;
    // A hash-like 16-bit pattern, so the heights and node errors vary everywhere and any
    // difference shows in the byte comparisons.
    auto hills = [](int x, int z) { return (unsigned)((x * 937 + z * 211) ^ (x * z * 13)) & 0xffffu; };
    track_files files = fixture_track();
    files["terrain.hf"] = fixture_heights(6, "2.0 -5 40", hills);
    write_track(env.t, "hills", files);
    write_track(env.t, "flat", fixture_track());
    // A max of nan makes the header invalid, for the prepare and load failures at the end.
    files["terrain.hf"] = "6 2.0 0 nan\n:";
    write_track(env.t, "bad header", files);

    ASSERT_EQ(env.load("hills"), 1);
    const terrain_field &f = *env.f;
    size_t samples = (size_t)f.n * f.n, nodes = (size_t)terrain_node_count(f.k);
    // The heights block holds 2 * samples floats: the working heights followed by the loaded copy.
    // loaded_heights must point into its second half.
    std::vector<float> heights(f.heights, f.heights + 2 * samples), errors(f.node_errors, f.node_errors + nodes),
        bounds(f.node_bounds, f.node_bounds + nodes);
    // The LOD pass state is copied whole and later compared byte for byte, so a taken load must
    // leave even its work fields as an in-place load does.
    terrain_lod_work lod = f.lod;
    auto same_as_in_place = [&](const char *label) {
        EXPECT_EQ(memcmp(f.heights, heights.data(), 2 * samples * sizeof(float)), 0) << label;
        EXPECT_EQ(f.loaded_heights, f.heights + samples) << label;
        EXPECT_EQ(memcmp(f.node_errors, errors.data(), nodes * sizeof(float)), 0) << label;
        EXPECT_EQ(memcmp(f.node_bounds, bounds.data(), nodes * sizeof(float)), 0) << label;
        EXPECT_EQ(memcmp(&f.lod, &lod, sizeof lod), 0) << label;
    };
    // An edit after the load: the next passes must find the taken pass's state whole.
    auto edited_bounds = [&] {
        // Ten samples of row z = 70 are raised to 55, and then every node is updated (INT_MAX as
        // the limit).
        for (int x = 30; x < 40; x++) terrain_set_height(env.f.get(), x, 70, 55.0f);
        terrain_update_lod_errors(env.f.get(), INT_MAX);
        return std::vector<float>(f.node_bounds, f.node_bounds + nodes);
    };
    // The bounds after the edit on an in-place load, the reference for the same edit after a taken
    // load.
    std::vector<float> edited = edited_bounds();

    ASSERT_EQ(terrain_prepare_heights("@tracks/hills"), 1);
    // This load takes the heights prepared for its own folder, and the result must match the
    // in-place load on every byte compared.
    ASSERT_EQ(env.load("hills"), 1);
    same_as_in_place("taken");
    EXPECT_EQ(edited_bounds(), edited);

    // Prepared for another folder: the load reads its own, and the prepared heights are gone.
    ASSERT_EQ(terrain_prepare_heights("@tracks/hills"), 1);
    ASSERT_EQ(env.load("flat"), 1);
    EXPECT_EQ(env.height(64, 64), 10.0f);
    // Loading another folder dropped the prepared heights, so there is nothing left to take for
    // hills.
    EXPECT_EQ(terrain_take_prepared(env.f.get(), "@tracks/hills", nullptr), 0);
    ASSERT_EQ(env.load("hills"), 1);
    same_as_in_place("after another folder");

    // Nothing is prepared from a folder whose heights do not read plainly; its load fails as ever.
    EXPECT_EQ(terrain_prepare_heights("@tracks/bad header"), 0);
    EXPECT_EQ(terrain_prepare_heights("@tracks/missing"), 0);
    console_clear();
    EXPECT_EQ(env.load("bad header"), 0);
    EXPECT_TRUE(test_console_has("Bad height field parameters"));
    // Clears any prepared state so it does not outlive the test.
    terrain_forget_prepared();
}
