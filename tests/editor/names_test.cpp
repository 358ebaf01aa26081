// The names the scene export gives textures and models.
#include <gtest/gtest.h>

#include <cstdio>

#include "core/stream.h"
#include "editor/editor_tools.h"
#include "tests/support/test_support.h"

TEST(editor_names, PovNames) {
    const struct {
        const char *file, *name;
    } cases[] = {
        {"@banner-zr.png", "banner_zr"},              // "@" dropped, hyphen, extension
        {"tree.png", "tree"},
        {"@decals/worn.png", "_worn"},                // the slash is kept, as "_"
        {"a.b/c/9tree.png", "_9tree"},                // a digit after the slash: no second "_"
        {"9tree.png", "_9tree"},                      // a leading digit without a folder
        {"@.jm", "_"},                                // nothing left: never an empty name
        {"", "_"},
        {"@", "_"},
        {"dir.x/name", "_name"},                      // a dot in a folder is not an extension
        {"a b+c.d.png", "a_b_c_d"},                   // only the last extension goes
        {"\xc3\xa9t\xc3\xa9.png", "__t__"},           // bytes beyond ASCII are not letters
    };
    for (const auto &c : cases) EXPECT_EQ(editor_pov_identifier(c.file), c.name) << c.file;

    temp_dir dir;
    std::string path = dir.file("names.pov");
    FILE *out = fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    file_stream s = {};
    stream_attach(&s, out, 0, 0, "names.pov");
    EXPECT_EQ(editor_pov_name(&s, "@decals/worn.png"), 1);
    fclose(out);
    EXPECT_EQ(test_read_file(path), "_worn");
}
