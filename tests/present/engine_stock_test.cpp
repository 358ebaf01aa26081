// The stock engine sounds through the loader and the synthesis: a four-stroke single fires every
// other revolution, a two-stroke every one; load makes it louder; idle wanders a little.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "core/console.h"
#include "core/folders.h"
#include "core/vfs.h"
#include "present/engine_sound.h"
#include "tests/present/engine_test_support.h"
#include "tests/support/test_support.h"
#include "tools/engine-sound/sound_measure.h"

namespace {

struct stock_run {
    sound_measures m;
    std::string bytes;
};

// Two seconds at a fixed engine speed and load, 60 passes a second; the first quarter second
// (the ring's first lead) left out.
stock_run run(const char *engine_class, const char *texture, float rpm, float load) {
    auto e = std::make_unique<engine_sound>();
    engine_sound_load_class(e.get(), engine_class, texture);
    float torque = e->params.low_torque + load * (e->params.high_torque - e->params.low_torque);
    e->last_rpm = rpm;
    static unsigned char out[ENGINE_RING];
    stock_run r;
    for (int pass = 0; pass < 150; pass++) {
        int n = engine_sound_synthesize(e.get(), rpm, torque, (pass * 735) % ENGINE_RING, out);
        r.bytes.append((const char *)out, (size_t)n);
    }
    r.bytes.erase(0, 11025);
    const unsigned char *b = (const unsigned char *)r.bytes.data();
    r.m = sound_measure(b, r.bytes.size(), 44100, 0.45 * 60.0 / rpm, 0.2, 60.0 / rpm);
    return r;
}

}  // namespace

TEST_F(present_engine_stock, FourStrokeSingleFiresEveryOtherRevolution) {
    struct {
        const char *engine_class, *texture;
        float idle;
    } bikes[] = {{"250f", "@yz250fv2014.png", 1800}, {"450f", nullptr, 1600}};
    for (auto &bike : bikes) {
        const float speeds[] = {bike.idle, 3000, 6000, 9000};
        for (float rpm : speeds) {
            stock_run loads[2];
            for (int load = 0; load < 2; load++) {
                loads[load] = run(bike.engine_class, bike.texture, rpm, (float)load);
                const sound_measures &m = loads[load].m;
                std::string label = std::string(bike.engine_class) + " at " +
                                    std::to_string((int)rpm) + " load " + std::to_string(load);
                SCOPED_TRACE(testing::Message() << "period " << m.period * 1000 << " ms (expected " << 120000.0 / rpm
                                                << ") at one revolution " << m.at_revolution << " jitter "
                                                << m.jitter << "% rms " << m.rms << " clipped " << m.clipped
                                                << "% mean " << m.mean);
                EXPECT_NEAR(m.period, 120.0 / rpm, 0.03 * 120.0 / rpm) << label;
                if (rpm <= 3000) {
                    EXPECT_LE(m.at_revolution, 0.6) << label;
                }
                EXPECT_NEAR(m.mean, 127, 3) << label;
                if (rpm == bike.idle) {
                    EXPECT_GE(m.jitter, 0.5) << label;
                    EXPECT_LE(m.jitter, 5) << label;
                }
            }
            EXPECT_GE(loads[1].m.rms, 2 * loads[0].m.rms) << bike.engine_class << " " << rpm;
        }
    }
    EXPECT_EQ(console_log.head, 0);  // every stock table loads without a message
}

TEST_F(present_engine_stock, TwoStrokeFiresEveryRevolutionAndTheTopStaysUnclipped) {
    stock_run two = run("125", nullptr, 6000, 1);
    EXPECT_NEAR(two.m.period, 60.0 / 6000, 0.03 * 60.0 / 6000);
    EXPECT_NEAR(two.m.mean, 127, 3);
    // Near the top the class's pipe still lets every firing through; the default bike's longer
    // pipe rings at about the firing period there, so only its clipping is held.
    stock_run top = run("250f", nullptr, 12000, 1);
    EXPECT_LE(top.m.clipped, 1.0);
    EXPECT_NEAR(top.m.period, 120.0 / 12000, 0.03 * 120.0 / 12000);
    EXPECT_LE(run("250f", "@yz250fv2014.png", 12000, 1).m.clipped, 1.0);
    EXPECT_EQ(console_log.head, 0);
}

// The engine-sound tool's firing rate: near the top the longer pipes make every other firing
// louder (or every third at load 0), yet the rate found is the firing rate, and a two-stroke's
// stays one firing a revolution.
TEST_F(present_engine_stock, FiringRateNearTheTopIsTheFiringRate) {
    struct {
        const char *engine_class, *texture;
        float rpm, firings_per_revolution;
    } cases[] = {{"250f", "@yz250fv2014.png", 12000, 0.5}, {"250f", nullptr, 13500, 0.5},
                 {"450f", nullptr, 12000, 0.5},            {"450f", nullptr, 3000, 0.5},
                 {"125", nullptr, 12000, 1},               {"250", nullptr, 9000, 1}};
    for (auto &c : cases)
        for (int load = 0; load < 2; load++) {
            stock_run r = run(c.engine_class, c.texture, c.rpm, (float)load);
            sound_measures m = sound_measure_single((const unsigned char *)r.bytes.data(),
                                                    r.bytes.size(), 44100, 60.0 / c.rpm);
            double expected = c.rpm * c.firings_per_revolution / 60;
            ASSERT_GT(m.period, 0) << c.engine_class << " " << c.rpm << " load " << load;
            EXPECT_NEAR(1 / m.period, expected, 0.03 * expected)
                << c.engine_class << " " << c.rpm << " load " << load;
        }
}
