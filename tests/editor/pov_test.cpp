// The scene export on a track in memory: models declared once, statues with their textures and
// turned matrices, billboards without the flying dust, the ground's figures; a write that fails
// keeps the old scene; the warning while "terrain.png" does not match. POV-Ray itself renders
// the scene with its image files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/stream.h"
#include "core/vfs.h"
#include "editor/editor_pov.h"
#include "gfx/image.h"
#include "race/objects.h"
#include "race/particles.h"
#include "tests/editor/editor_fixture.h"

namespace {

// A model of one triangle, made by hand: what the export reads of a model.
struct hand_model {
    model_mesh mesh{};
    float positions[9] = {-1, 0, 0, 1, 0, 0, 0, 2, 0};
    float normals[9] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    float uvs[6] = {0, 0, 1, 0, 0.5f, 1};
    int32_t triangles[3] = {0, 1, 2};
    explicit hand_model(const char *name) {
        mesh.name = name;
        mesh.vertex_count = 3;
        mesh.triangle_count = 1;
        mesh.positions = positions;
        mesh.normals = normals;
        mesh.uvs = uvs;
        mesh.triangles = triangles;
    }
};

hand_model box_model("@models/box.jm"), post_model("@models/post.jm");

model_mesh *load_model(const char *name) {
    for (hand_model *m : {&box_model, &post_model})
        if (std::string(name) == m->mesh.name) return &m->mesh;
    return nullptr;
}

const char *name_of_model(const model_mesh *m) {
    return m ? m->name : nullptr;
}

// Textures: every name not beginning "@missing" gets the next number.
std::vector<std::string> &texture_names() {
    static std::vector<std::string> names;
    return names;
}

uint32_t load_texture(const char *name) {
    if (std::string(name).rfind("@missing", 0) == 0) return 0;
    texture_names().push_back(name);
    return (uint32_t)texture_names().size();
}

const char *name_of_texture(uint32_t id) {
    return id >= 1 && id <= texture_names().size() ? texture_names()[id - 1].c_str() : nullptr;
}

int count_of(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

std::string format(const char *f, double a, double b, double c) {
    char text[160];
    snprintf(text, sizeof text, f, a, b, c);
    return text;
}

// A track "tracks/scene" on a field of 129 x 129 samples 2 ft apart whose heights rise from -3
// to 9.8 ft, with empty object tables and loaders that need no graphics; "@" writes go to the
// home folder.
struct scene_track {
    temp_dir home;
    std::string folder;
    editor_field field;
    scene_track()
        : field(129, 2, [](int x, int z) { return (float)(x + z) * 0.05f - 3; }) {
        test_isolate_home(home);
        folder = home.file("xdg/ZR Simulator/tracks/scene/");
        track_name = "tracks/scene";
        snprintf(field->folder, sizeof field->folder, "@tracks/scene");
        texture_names().clear();
        track_loaders = {load_texture, load_model, name_of_texture, name_of_model};
        track_lists_create();
        // As a track load leaves them: no particle has a row yet.
        track_objects_clear();
    }
    ~scene_track() {
        track_objects_clear();
        track_lists_free();
        track_name = nullptr;
    }
    int exported = EDITOR_POV_FAILED;   // the last export's result
    // "track.pov" after a successful export.
    std::string scene() {
        console_clear();
        exported = editor_export_pov();
        EXPECT_NE(exported, EDITOR_POV_FAILED);
        return test_read_file(folder + "track.pov");
    }
    statue &row(int i) { return ((statue *)track_statues.items)[i]; }
};

const char GROUND[] = "#declare ground = height_field {\n\tpng \"terrain.png\"\n\tscale <1, 1, -1>\n\ttranslate <0, 0, 1>\n"
                      "\tscale <256.000000,12.800000,256.000000>\n\ttranslate <0,-3.000000,0>\n}\n";

}  // namespace

// Without statues the scene is the empty billboard union and the ground over the field's
// extent and height range.
TEST(editor_pov, NoStatuesStartsWithTheBillboards) {
    scene_track t;
    EXPECT_EQ(t.scene(), std::string("#declare billboards = union {\n}\n") + GROUND);
}

// Each model declared once, at its first statue; one object per statue with a model, its
// texture's image type and name, its orientation column by column and its place.
TEST(editor_pov, StatuesShareTheirModelsDeclarations) {
    scene_track t;
    ASSERT_EQ(track_add_statue(10, 0, 20, 0.5f, "@models/box.jm", "@textures/wood.ppm", nullptr), 0);
    ASSERT_EQ(track_add_statue(30, 1.5f, 40, 4.0f, "@models/post.jm", "paint.png", nullptr), 1);
    ASSERT_EQ(track_add_statue(50, 0, 60, 0, "@models/box.jm", nullptr, nullptr), 2);
    ASSERT_EQ(track_add_statue(70, 0, 80, 0, "@missing.jm", "@textures/wood.ppm", nullptr), 3);
    ASSERT_EQ(track_add_statue(90, 0, 100, 0, "@models/post.jm", ".ppm", nullptr), 4);
    // The first statue's orientation: nine numbers that show their order.
    for (int i = 0; i < 9; i++) t.row(0).orientation[i] = (float)(i + 1);
    std::string scene = t.scene();

    EXPECT_EQ(scene.rfind("#declare _box = mesh2 {\n", 0), 0u) << scene;
    EXPECT_EQ(count_of(scene, "#declare _box = "), 1);
    EXPECT_EQ(count_of(scene, "#declare _post = "), 1);
    EXPECT_EQ(count_of(scene, "#declare "), 5);
    EXPECT_LT(scene.find("#declare _post = mesh2 {\n"), scene.find("#declare statues"));
    auto object = [&](int i, const char *model, const char *texture) {
        const statue &s = t.row(i);
        const float *m = s.orientation;
        char matrix[400];
        snprintf(matrix, sizeof matrix, "\t\tmatrix <%f,%f,%f,%f,%f,%f,%f,%f,%f,0,0,0>\n", m[0], m[3], m[6], m[1], m[4],
                 m[7], m[2], m[5], m[8]);
        return std::string("\tobject {\n\t\t") + model + "\n" + texture + matrix +
               format("\t\ttranslate <%f,%f,%f>\n\t}\n", s.x, s.y, s.z);
    };
    std::string statues =
        "#declare statues = union {\n" +
        object(0, "_box", "\t\ttexture { uv_mapping pigment { image_map { ppm \"textures/wood.ppm\"} } scale <1,-1,1> }\n") +
        object(1, "_post", "\t\ttexture { uv_mapping pigment { image_map { png \"paint.png\"} } scale <1,-1,1> }\n") +
        object(2, "_box", "") +
        object(4, "_post", "\t\ttexture { uv_mapping pigment { image_map { png \".ppm\"} } scale <1,-1,1> }\n") + "}\n";
    size_t at = scene.find("#declare statues");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(scene.substr(at), statues + "#declare billboards = union {\n}\n" + GROUND);
    EXPECT_NE(scene.find("\t\tmatrix <1.000000,4.000000,7.000000,2.000000,5.000000,8.000000,3.000000,6.000000,9.000000,0,0,0>\n"),
              std::string::npos);
    // A statue placed at height offset 1.5 stands that far over the ground.
    EXPECT_NE(scene.find(format("\t\ttranslate <30.000000,%f,40.000000>\n", 1.5 + (30 + 40) * 0.025 - 3, 0, 0)),
              std::string::npos)
        << scene;
}

// A statue's texture name is written inside quotes, and the scene language can open and write
// files: names with any character outside letters, digits and "_-./", and names that lead out of
// the track's folder (a leading "/" or a ".." part), are left out with a warning, the statue
// itself and the good names stay.
TEST(editor_pov, TextureNamesThatCouldWriteFilesAreLeftOut) {
    const char *hostile[] = {
        "@x.png\"} } } #fopen F \"/tmp/owned\" write #write(F, \"x\") #fclose F #declare q = {{ \"",
        "a\\\".png",              // a backslash before a quote
        "@#include\"evil.inc\"",
        "tab\there.png",
        "@../../../../tmp/owned.png",   // out of the track's folder
        "textures/../../owned.png",
        "/tmp/owned.png",
    };
    scene_track t;
    for (const char *name : hostile) {
        track_objects_clear();
        ASSERT_EQ(track_add_statue(10, 0, 20, 0.5f, "@models/box.jm", "@textures/wood.png", nullptr), 0);
        ASSERT_EQ(track_add_statue(30, 0, 40, 0.5f, "@models/post.jm", name, nullptr), 1);
        std::string scene = t.scene();
        EXPECT_EQ(scene.find("#fopen"), std::string::npos) << scene;
        EXPECT_EQ(scene.find("#include"), std::string::npos) << scene;
        EXPECT_EQ(scene.find("evil"), std::string::npos) << scene;
        EXPECT_EQ(scene.find("here"), std::string::npos) << scene;
        EXPECT_EQ(scene.find("owned"), std::string::npos) << scene;
        // Every quote in the scene belongs to a good name or the ground's picture.
        EXPECT_EQ(count_of(scene, "\""), 4) << scene;
        EXPECT_NE(scene.find("image_map { png \"textures/wood.png\"} }"), std::string::npos) << scene;
        EXPECT_EQ(count_of(scene, "\tobject {\n\t\t_post\n\t\tmatrix"), 1) << scene;
        EXPECT_NE(editor_console_text().find("Warning: statue 2: texture '"), std::string::npos)
            << editor_console_text();
        EXPECT_NE(editor_console_text().find("left out of 'track.pov'"), std::string::npos);
    }
}

// The particles' rows are left out, flying or not; the flaggers' rows and the track's own stay,
// in row order; a billboard whose texture did not load has no macro to call.
TEST(editor_pov, BillboardsWithoutTheFlyingDust) {
    scene_track t;
    ASSERT_EQ(particle_create_billboards(), 1);
    roost_type roost{};
    roost.kind = 1;
    roost.texture = load_texture("@roost.png");
    roost.size = 1;
    float at[3] = {40, 2, 40}, speed[3] = {0, 10, 0};
    ASSERT_EQ(particle_spawn(at, speed, &roost), 1);
    int flagger = track_add_billboard(20, 0, 30, 4, 1, "@flags/start.png");
    track_first_file_billboard = track_billboards.count;
    int tree = track_add_billboard(100, 0.5f, 110, 12, 0.5f, "#ff8000#@trees/pine.png");
    track_add_billboard(120, 0, 130, 12, 0.5f, "@missing_tree.png");
    int bush = track_add_billboard(140, 0, 150, 3, 1, "bush.png");
    ASSERT_GT(flagger, PARTICLE_COUNT - 1);
    std::string scene = t.scene();
    auto call = [&](int row, const char *macro) {
        const billboard &b = ((billboard *)track_billboards.items)[row];
        return std::string("object {\n\t") + macro + "()\n" + format("\ttranslate <%f,%f,%f>\n}\n", b.x, b.y, b.z);
    };
    EXPECT_EQ(scene, "#declare billboards = union {\n" + call(flagger, "_start") + call(tree, "_pine") +
                         call(bush, "bush") + "}\n" + GROUND);
    EXPECT_EQ(scene.find("roost"), std::string::npos);
}

// A scene that cannot be written: no temporary file, then a disk that fills; the old scene stays.
TEST(editor_pov, AFailedWriteKeepsTheOldScene) {
    scene_track t;
    std::string old = t.scene();
    track_add_statue(10, 0, 20, 0.5f, "@models/box.jm", nullptr, nullptr);
    path_fail_errno = EROFS;
    path_fail_step = PATH_STEP_OPEN;
    console_clear();
    EXPECT_EQ(editor_export_pov(), 0);
    EXPECT_NE(editor_console_text().find("Can't open 'track.pov' (create failed: read-only)"), std::string::npos)
        << editor_console_text();
    EXPECT_EQ(test_read_file(t.folder + "track.pov"), old);

    EXPECT_TRUE(test_in_child_with_file_limit((long)old.size() / 2, [] {
        console_clear();
        return editor_export_pov() == 0 &&
               editor_console_text().find("Warning: couldn't write 'track.pov' (write failed: file too large)") !=
                   std::string::npos;
    }));
    EXPECT_EQ(test_read_file(t.folder + "track.pov"), old);
    EXPECT_EQ(test_temporaries(t.folder), std::vector<std::string>{});
}

// A scene put in place whose folder cannot be flushed: the status says so, never a plain "Pov!".
TEST(editor_pov, AFolderNotFlushedIsSaid) {
    scene_track t;
    path_fail_rules = {{"track.pov", PATH_STEP_FOLDER}};
    path_fail_errno = EIO;
    console_clear();
    int result = editor_export_pov();
    path_fail_rules.clear();
    EXPECT_EQ(result, EDITOR_POV_UNFLUSHED);
    EXPECT_STREQ(editor_pov_status(result), "Pov! not flushed: see the log");
    EXPECT_NE(editor_console_text().find("Warning: '@tracks/scene/track.pov' was saved but its folder not flushed to "
                                         "the disk (flush failed: input/output error)"),
              std::string::npos)
        << editor_console_text();
    EXPECT_TRUE(test_file_exists(t.folder + "track.pov"));
}

// The scene's ground matches "terrain.png" only after a Save of the heights as they stand; the
// result (the status) and the log say which is wrong.
TEST(editor_pov, WarnsWhileTerrainImageDoesNotMatch) {
    scene_track t;
    const char *warning = "Warning: save the track so that 'terrain.png' matches 'track.pov'";
    auto warned = [&] {
        t.scene();
        return editor_console_text().find(warning) != std::string::npos;
    };
    // Loaded heights, but no "terrain.png" in the home folder.
    EXPECT_TRUE(warned());
    EXPECT_EQ(t.exported, EDITOR_POV_NO_GROUND);
    EXPECT_STREQ(editor_pov_status(t.exported), "Pov! No terrain.png: save first");
    ASSERT_EQ(editor_save_terrain(t.field.field.get()), 1);
    EXPECT_TRUE(test_file_exists(t.folder + "terrain.png"));
    EXPECT_FALSE(warned());
    EXPECT_STREQ(editor_pov_status(t.exported), "Pov!");
    // A height edited since (no edit pending before it).
    t.field->dirty_samples[0] = 1;
    t.field->dirty_samples[2] = 0;
    terrain_set_height(t.field.field.get(), 5, 5, 4);
    EXPECT_TRUE(warned());
    EXPECT_STREQ(editor_pov_status(t.exported), "Pov! terrain.png is old: save");
    // A track script setting the flag word changes no height.
    ASSERT_EQ(editor_save_terrain(t.field.field.get()), 1);
    t.field->modified_flags = 2;
    EXPECT_FALSE(warned());
    EXPECT_EQ(t.exported, EDITOR_POV_WRITTEN);
}

// POV-Ray reads the scene with its image files and a wrapper that declares the billboard
// macros, and renders it.
TEST(editor_pov, PovRayRendersTheScene) {
    scene_track t;
    track_add_statue(100, 0, 100, 0.5f, "@models/box.jm", "@wood.png", nullptr);
    track_add_statue(120, 0, 110, 1.0f, "@models/box.jm", "@wood.png", nullptr);
    track_add_statue(90, 0, 130, 2.0f, "@models/post.jm", nullptr, nullptr);
    track_add_billboard(110, 0, 120, 8, 0.5f, "@trees/pine.png");
    track_add_billboard(130, 0, 120, 8, 0.5f, "@trees/pine.png");
    ASSERT_EQ(editor_save_terrain(t.field.field.get()), 1);
    t.scene();
    unsigned char wood[4 * 4 * 3];
    for (size_t i = 0; i < sizeof wood; i++) wood[i] = (unsigned char)(i * 37);
    ASSERT_EQ(image_write_png_rgb((t.folder + "wood.png").c_str(), wood, 4, 4), 1);
    ASSERT_TRUE(test_write_file(t.folder + "render.pov",
                                "#version 3.7;\n"
                                "global_settings { assumed_gamma 1.0 }\n"
                                "#macro _pine() cone { <0, 0, 0>, 2, <0, 8, 0>, 0 pigment { rgb <0, 0.5, 0> } } #end\n"
                                "#include \"track.pov\"\n"
                                "camera { location <128, 80, -60> look_at <128, 0, 128> }\n"
                                "light_source { <128, 300, -100> rgb 1 }\n"
                                "object { statues }\n"
                                "object { billboards }\n"
                                "object { ground pigment { rgb 0.6 } }\n"));
    std::string out;
    int status = test_run({"sh", "-c", "command -v povray"}, {}, &out, 30);
    ASSERT_EQ(status, 0) << "povray is not installed: tools/setup-debian.sh installs it";
    status = test_run({"sh", "-c", "cd \"$0\" && povray +W32 +H24 -D +Irender.pov +Orender.png", t.folder}, {}, &out, 120);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("Parse Error"), std::string::npos) << out;
    EXPECT_TRUE(test_file_exists(t.folder + "render.png"));
    EXPECT_EQ(out.find(" Warning:"), std::string::npos) << out << test_read_file(t.folder + "track.pov");
}

// The README's example scene around each stock track's export: POV-Ray declares every macro the
// track's billboards call, reads the statues' images (taken from the game data, as the README
// tells the player to give them) and renders it.
TEST(editor_pov, ReadmeSceneRendersEveryStockTrack) {
    std::string readme = test_read_file(test_source_dir() + "/README.md");
    size_t from = readme.find("```\n#version 3.7;\n");
    ASSERT_NE(from, std::string::npos) << "the README's example scene";
    from += 4;
    size_t to = readme.find("```", from);
    ASSERT_NE(to, std::string::npos);
    const std::string scene = readme.substr(from, to - from);
    std::string out;
    ASSERT_EQ(test_run({"sh", "-c", "command -v povray"}, {}, &out, 30), 0)
        << "povray is not installed: tools/setup-debian.sh installs it";
    for (const char *track : {"tracks/practice", "tracks/hillside"}) {
        SCOPED_TRACE(track);
        editor_track t(track, 320, 240);
        ASSERT_TRUE(t.ready());
        ASSERT_EQ(editor_save_terrain(editor_state.terrain), 1);
        ASSERT_EQ(editor_export_pov(), EDITOR_POV_WRITTEN);
        std::string pov = test_read_file(t.saved + "track.pov");
        ASSERT_NE(pov.find("#declare billboards"), std::string::npos);
        // Every image the statues name, from the game data.
        int images = 0;
        for (const char *kind : {"image_map { png \"", "image_map { ppm \""})
            for (size_t at = pov.find(kind); at != std::string::npos; at = pov.find(kind, at + 1)) {
                size_t start = at + strlen(kind), end = pov.find('"', start);
                std::string name = pov.substr(start, end - start);
                if (test_file_exists(t.saved + name)) continue;
                file_stream *s = stream_open(("@" + name).c_str(), "rb");
                ASSERT_NE(s, nullptr) << name;
                std::string bytes((size_t)stream_remaining(s), '\0');
                EXPECT_EQ(stream_read(s, bytes.data(), (int)bytes.size()), (int)bytes.size());
                stream_close(s);
                ASSERT_TRUE(test_write_file(t.saved + name, bytes)) << name;
                images++;
            }
        EXPECT_GT(images, 2);
        ASSERT_TRUE(test_write_file(t.saved + "render.pov", scene));
        int status = test_run({"sh", "-c", "cd \"$0\" && povray +W48 +H36 -D +Irender.pov +Orender.png", t.saved},
                              {}, &out, 300);
        EXPECT_EQ(status, 0) << out;
        EXPECT_EQ(out.find("Parse Error"), std::string::npos) << out;
        EXPECT_TRUE(test_file_exists(t.saved + "render.png"));
    }
}
