// Save writes back what a track maker wrote even where it did not load: statues whose model,
// texture or shape is missing, billboards whose texture is missing, and a timing part the race
// could not accept; through a load, Save and reload the rows stay byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "core/util.h"
#include "race/objects.h"
#include "race/timing.h"
#include "tests/editor/editor_fixture.h"

namespace {

// The practice track's files in the home folder, as the writers write them.
const char STATUES[] =
    "[10.000000 0.000000 20.000000] 0.500000 @missing_model.jm @startgate.ppm null\n"
    "[30.000000 1.000000 40.000000] 4.000000 @startgate.jm @missing_texture.ppm @missing_shape.shp\n"
    "[50.000000 0.000000 60.000000] -1.000000 @startgate.jm @startgate.ppm @startgate.shp\n";
const char BILLBOARDS[] =
    "[50.000000 0.000000 60.000000] 10.000000 0.500000 @missing_tree.png\n"
    "[70.000000 0.500000 80.000000] 10.000000 0.250000 #ff8000#@missing_bush.png\n";
// One checkpoint and lap lists of one entry each: too few for a race.
const char TIMING_GATES[] =
    "checkpoints:\n15.000000 [100.000000 0.000000 100.000000] [1.000000 0.000000 0.000000]\n"
    "firstlap:\n0 \nnormallap:\n100000 \n";

void reload() {
    const char *track = track_name;
    track_unload();
    track_name = track;
    ASSERT_EQ(track_load(), 1);
}

}  // namespace

TEST(editor_track_files, SaveKeepsWhatDidNotLoad) {
    editor_track t;
    ASSERT_TRUE(t.ready());
    ASSERT_TRUE(test_write_file(t.saved + "statues", STATUES));
    ASSERT_TRUE(test_write_file(t.saved + "billboards", BILLBOARDS));
    ASSERT_TRUE(test_write_file(t.saved + "timing_gates", TIMING_GATES));
    reload();
    // The rows are there, though their models and textures are not, and no timing counts.
    ASSERT_EQ(track_statues.count - track_first_file_statue, 3);
    ASSERT_EQ(track_billboards.count - track_first_file_billboard, 2);
    EXPECT_EQ(((statue *)track_statues.items)[track_first_file_statue].model, nullptr);
    EXPECT_EQ(((billboard *)track_billboards.items)[track_first_file_billboard].texture, 0);
    EXPECT_EQ(timing_gates.count, 0);

    for (int round = 0; round < 2; round++) {
        EXPECT_EQ(editor_save(), 1) << round;
        EXPECT_EQ(test_read_file(t.saved + "statues"), STATUES) << round;
        EXPECT_EQ(test_read_file(t.saved + "billboards"), BILLBOARDS) << round;
        EXPECT_EQ(test_read_file(t.saved + "timing_gates"), TIMING_GATES) << round;
        reload();
    }
}
