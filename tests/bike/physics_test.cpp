// The physics world: opening and closing, the step with its contact group, the engine's handlers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bike/physics.h"
#include "core/console.h"
#include "core/tick.h"
#include "platform/plyx.h"
#include "tests/support/test_support.h"

TEST(bike_physics, StepFallsAndEmptiesTheContactGroup) {
    ASSERT_EQ(physics_open(), 1);
    ASSERT_NE(physics_world, nullptr);
    ASSERT_NE(physics_contact_group, nullptr);
    dVector3 g;
    dWorldGetGravity(physics_world, g);
    EXPECT_EQ(g[0], 0.0);
    EXPECT_EQ(g[1], -32.0);
    EXPECT_EQ(g[2], 0.0);

    dBodyID body = dBodyCreate(physics_world);
    dMass m;
    dMassSetSphereTotal(&m, 2.0, 0.5);
    dBodySetMass(body, &m);
    // A one-tick joint lives until the step after it.
    dContact contact{};
    contact.geom.pos[1] = -0.5;
    contact.geom.normal[1] = 1.0;
    dJointID joint = dJointCreateContact(physics_world, physics_contact_group, &contact);
    dJointAttach(joint, body, nullptr);
    EXPECT_EQ(dBodyGetNumJoints(body), 1);
    EXPECT_EQ(physics_step(), 1);
    EXPECT_EQ(dBodyGetNumJoints(body), 0);
    // Free fall for the rest of a second: velocity -32 ft/s, whatever the first tick did.
    dBodySetLinearVel(body, 0, 0, 0);
    for (int i = 0; i < 128; i++) ASSERT_EQ(physics_step(), 1);
    EXPECT_NEAR(dBodyGetLinearVel(body)[1], -32.0, 1e-9);

    physics_close();
    EXPECT_EQ(physics_world, nullptr);
    EXPECT_EQ(physics_contact_group, nullptr);
    physics_close();  // closing twice is harmless
    // The engine starts again after a close.
    ASSERT_EQ(physics_open(), 1);
    dBodyID again = dBodyCreate(physics_world);
    EXPECT_EQ(physics_step(), 1);
    EXPECT_LT(dBodyGetLinearVel(again)[1], 0.0);
    physics_close();
}

TEST(bike_physics, EngineMessagesGoToTheLog) {
    temp_dir dir;
    std::string path = dir.file("log.txt");
    setenv("PLYX_LOGFILE", path.c_str(), 1);
    unsetenv("PLYX_LOGFILE_FLAGS");
    ASSERT_EQ(physics_open(), 1);
    dMessage(3, "LCP internal error, s <= 0 (s=%.4e)", -1.5);
    std::string long_text(1000, 'x');
    dMessage(4, "%s", long_text.c_str());
    physics_close();
    plyx_log_close();
    std::string log = test_read_file(path);
    EXPECT_NE(log.find("] ODE message 3: LCP internal error, s <= 0 (s=-1.5000e+00)\n"),
              std::string::npos)
        << log;
    // Long messages are cut at 900 characters.
    EXPECT_NE(log.find("] ODE message 4: " + std::string(900, 'x') + "\n"), std::string::npos);
}

TEST(bike_physics, EngineErrorsTakeTheFatalPath) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_EXIT(
        {
            physics_open();
            dError(5, "bad %s", "thing");
        },
        testing::ExitedWithCode(1), "Error: ODE error 5: bad thing");
    EXPECT_EXIT(
        {
            physics_open();
            dDebug(6, "failed check %d", 7);
        },
        testing::ExitedWithCode(1), "Error: ODE error 6: failed check 7");
    // A failed argument check inside the engine: the program's own exit, never an abort.
    EXPECT_EXIT(
        {
            physics_open();
            dBodySetPosition(nullptr, 0, 0, 0);
        },
        testing::ExitedWithCode(1), "Error: ODE error [0-9]+: ");
}

// Only the world's own bodies are known to the step: with all of them disabled it is left out
// (the contact group is still emptied); one enabled body runs it, waking what it is joined to.
TEST(bike_physics, AWorldOfDisabledBodiesIsNotStepped) {
    ASSERT_EQ(physics_open(), 1);
    dBodyID a = physics_body_create(), b = physics_body_create();
    dBodyDisable(a);
    dBodyDisable(b);
    dContact contact{};
    contact.geom.normal[1] = 1.0;
    dJointAttach(dJointCreateContact(physics_world, physics_contact_group, &contact), a, nullptr);
    EXPECT_EQ(physics_step(), 1);
    EXPECT_EQ(dBodyGetNumJoints(a), 0);
    EXPECT_EQ(dBodyGetPosition(a)[1], 0.0);
    dJointID ball = dJointCreateBall(physics_world, nullptr);
    dJointAttach(ball, a, b);
    dBodyEnable(a);
    EXPECT_EQ(physics_step(), 1);
    EXPECT_LT(dBodyGetLinearVel(a)[1], 0.0);
    EXPECT_TRUE(dBodyIsEnabled(b));
    EXPECT_LT(dBodyGetLinearVel(b)[1], 0.0);
    dJointDestroy(ball);
    physics_body_destroy(a);
    physics_body_destroy(b);
    physics_close();
}

// The iterative solver is the last resort for a step the exact solver fails on. Two free bodies
// at rest joined by a slider resting exactly on its high stop, and a soft contact pushing them
// into it: the stop row is at its bound with exactly zero relative acceleration, and the exact
// solver reports the push as a zero step ("LCP internal error"). The step is run again with the
// iterative solver, which holds the stop; the warning comes once a race.
TEST(bike_physics, AFailedExactStepIsRunIterativelyAndSaidOnceARace) {
    ASSERT_EQ(physics_open(), 1);
    console_clear();
    dBodyID a = physics_body_create(), b = physics_body_create();
    dMass m;
    dMassSetSphereTotal(&m, 1.0, 0.5);
    dBodySetMass(a, &m);
    dBodySetMass(b, &m);
    dBodySetPosition(a, 0, 1, 0);
    dJointID slider = physics_slider_create();
    dJointAttach(slider, a, b);
    dJointSetSliderAxis(slider, 0, 1, 0);
    dJointSetSliderParam(slider, dParamLoStop, -1);
    dJointSetSliderParam(slider, dParamHiStop, 0);
    auto push_into_the_stop = [&] {
        dContact c{};
        c.surface.mode = dContactSoftERP | dContactSoftCFM;
        c.surface.soft_erp = 0.5;
        c.surface.soft_cfm = 0.01;
        c.geom.pos[1] = 0.5;
        c.geom.normal[1] = 1;
        c.geom.depth = 0.1;
        dJointAttach(dJointCreateContact(physics_world, physics_contact_group, &c), a, b);
    };
    auto warnings = [] {
        int n = 0;
        for (auto &line : console_log.lines)
            if (strstr(line, "Warning: the exact physics solver failed")) n++;
        return n;
    };
    int messages = physics_message_count, fallbacks = physics_fallback_steps;
    for (int race = 0; race < 2; race++) {
        physics_new_race();
        for (int i = 0; i < 2; i++) {
            // Each time from rest exactly on the stop.
            for (dBodyID body : {a, b}) {
                dBodySetLinearVel(body, 0, 0, 0);
                dBodySetAngularVel(body, 0, 0, 0);
            }
            dBodySetPosition(a, 0, 1, 0);
            dBodySetPosition(b, 0, 0, 0);
            push_into_the_stop();
            ASSERT_EQ(physics_step(), 1);
            // The stop held: the two fall together.
            EXPECT_NEAR(dBodyGetLinearVel(a)[1], dBodyGetLinearVel(b)[1], 1e-3);
            EXPECT_LT(dBodyGetLinearVel(a)[1], 0.0);
        }
        EXPECT_EQ(warnings(), race + 1);
    }
    EXPECT_EQ(physics_message_count - messages, 4);
    EXPECT_EQ(physics_fallback_steps - fallbacks, 4);
    physics_joint_destroy(slider);
    physics_body_destroy(a);
    physics_body_destroy(b);
    physics_close();
}

// The islands given to the iterative solver, by their rows alone: the largest sizes go, each
// size whole, until none left is past the exact solver's limit and their cubes fit its budget.
TEST(bike_physics, IslandsPastTheExactSolversLimitGoIterative) {
    const int most = PHYSICS_DIRECT_ROWS;
    const int half_cost = (int)std::cbrt(PHYSICS_DIRECT_COST / 2) + 1;   // two of them are over
    struct {
        std::vector<int> rows;
        int cut;
    } cases[] = {
        {{}, 0},
        {{0, 0, 3}, 0},
        {std::vector<int>(160, 60), 0},                    // a full field of bikes apart
        {{most}, 0},
        {{most + 1}, most + 1},
        {{most + 1, 30, most + 1, 60}, most + 1},          // equal sizes go together
        {{most + 40, most + 1, 50}, most + 1},
        {{half_cost, half_cost, 60}, half_cost},           // two within the limit, over the budget
        {{half_cost, half_cost - 1, 60}, half_cost},       // the larger goes, the other fits then
    };
    for (auto &c : cases) {
        std::string at;
        for (int r : c.rows) at += std::to_string(r) + " ";
        EXPECT_EQ(physics_iterative_rows(c.rows), c.cut) << at;
    }
}

namespace {

// A world of bodies made through physics_body_create: a hanging chain of `links` spheres joined
// by ball joints (3 rows each) and, unless it is the chain alone, pairs swinging on hinges, a
// sphere on a soft ground contact made every tick, a disabled sphere joined to an enabled one and
// a disabled pair.
struct island_world {
    std::vector<dBodyID> chain, others;
    std::vector<dJointID> joints;
    dBodyID on_ground = nullptr;
    dBodyID sphere(double x, double y, double z) {
        dBodyID b = physics_body_create();
        dMass m;
        dMassSetSphereTotal(&m, 1.0, 0.25);
        dBodySetMass(b, &m);
        dBodySetPosition(b, x, y, z);
        return b;
    }
    dJointID ball(dBodyID a, dBodyID b, double x, double y, double z) {
        dJointID j = dJointCreateBall(physics_world, nullptr);
        dJointAttach(j, a, b);
        dJointSetBallAnchor(j, x, y, z);
        joints.push_back(j);
        return j;
    }
    island_world(int links, bool chain_alone) {
        for (int i = 0; i < links; i++) {
            chain.push_back(sphere(0.5 * (i + 1), 100, 0));
            ball(chain[i], i ? chain[i - 1] : nullptr, 0.5 * i + 0.25, 100, 0);
        }
        if (chain_alone) return;
        for (int k = 0; k < 3; k++) {
            dBodyID a = sphere(-10 - 3 * k, 50, 0), b = sphere(-10 - 3 * k, 50, 1);
            dBodySetAngularVel(a, 0.5 * k, 1, 0);
            dJointID h = dJointCreateHinge(physics_world, nullptr);
            dJointAttach(h, a, b);
            dJointSetHingeAnchor(h, -10 - 3 * k, 50, 0.5);
            dJointSetHingeAxis(h, 1, 0, 0);
            joints.push_back(h);
            others.push_back(a);
            others.push_back(b);
        }
        on_ground = sphere(20, 0.2, 0);
        others.push_back(on_ground);
        dBodyID awake = sphere(30, 40, 0), asleep = sphere(30, 40, 1);
        dBodyDisable(asleep);
        ball(awake, asleep, 30, 40, 0.5);
        dBodyID dead_a = sphere(40, 40, 0), dead_b = sphere(40, 40, 1);
        ball(dead_a, dead_b, 40, 40, 0.5);
        dBodyDisable(dead_a);
        dBodyDisable(dead_b);
        for (dBodyID b : {awake, asleep, dead_a, dead_b}) others.push_back(b);
    }
    void contacts() {
        if (!on_ground) return;
        dContact c{};
        c.surface.mode = dContactApprox1 | dContactSoftERP | dContactSoftCFM;
        c.surface.mu = 1;
        c.surface.soft_erp = 0.2;
        c.surface.soft_cfm = 1e-4;
        c.geom.pos[0] = 20;
        c.geom.normal[1] = 1;
        c.geom.depth = 0.25 - dBodyGetPosition(on_ground)[1];
        dJointAttach(dJointCreateContact(physics_world, physics_contact_group, &c), on_ground, nullptr);
        dBodyAddForce(on_ground, 3, 0, 0);
    }
    ~island_world() {
        for (dJointID j : joints) dJointDestroy(j);
        for (dBodyID b : chain) physics_body_destroy(b);
        for (dBodyID b : others) physics_body_destroy(b);
    }
};

// What a body ends with, bit for bit, and whether it is enabled.
struct body_bits {
    dReal p[3], q[4], v[3], w[3];
    int enabled;
    bool operator==(const body_bits &o) const {
        return !memcmp(p, o.p, sizeof p) && !memcmp(q, o.q, sizeof q) && !memcmp(v, o.v, sizeof v) &&
               !memcmp(w, o.w, sizeof w) && enabled == o.enabled;
    }
};

body_bits bits_of(dBodyID b) {
    body_bits k;
    memcpy(k.p, dBodyGetPosition(b), sizeof k.p);
    memcpy(k.q, dBodyGetQuaternion(b), sizeof k.q);
    memcpy(k.v, dBodyGetLinearVel(b), sizeof k.v);
    memcpy(k.w, dBodyGetAngularVel(b), sizeof k.w);
    k.enabled = dBodyIsEnabled(b);
    return k;
}

enum class stepper { game, exact, iterative };

// The world built afresh and run for `ticks` by the game's step or by one of the engine's own
// steps over the whole world (the iterative one over the chain alone: the engine's shuffle of an
// island's rows draws on one sequence for all islands in turn): the chain's bodies and the others
// at the end.
void run_world(int links, int ticks, stepper how, std::vector<body_bits> *chain, std::vector<body_bits> *others) {
    ASSERT_EQ(physics_open(), 1);
    {
        island_world w(links, how == stepper::iterative);
        for (int t = 0; t < ticks; t++) {
            w.contacts();
            if (how == stepper::game) {
                ASSERT_EQ(physics_step(), 1);
                continue;
            }
            if (how == stepper::exact) {
                dWorldStep(physics_world, TICK_SECONDS);
            } else {
                dRandSetSeed(0);
                dWorldSetQuickStepNumIterations(physics_world, PHYSICS_ITERATIONS);
                dWorldQuickStep(physics_world, TICK_SECONDS);
            }
            dJointGroupEmpty(physics_contact_group);
        }
        chain->clear();
        others->clear();
        for (dBodyID b : w.chain) chain->push_back(bits_of(b));
        for (dBodyID b : w.others) others->push_back(bits_of(b));
    }
    physics_close();
}

}  // namespace

// A world whose islands are all within the exact solver's limit is stepped exactly as the
// engine's exact step of the whole world steps it. With one island past the limit, that island
// moves exactly as the engine's iterative step moves it, and every other body, its enabled state
// included, still exactly as in the exact step of the whole world.
TEST(bike_physics, OnlyTheLargeIslandLeavesTheExactSolver) {
    const int ticks = 24;
    for (int links : {PHYSICS_DIRECT_ROWS / 3 - 4, PHYSICS_DIRECT_ROWS / 3 + 4}) {
        bool split = links * 3 > PHYSICS_DIRECT_ROWS;
        SCOPED_TRACE(links);
        std::vector<body_bits> chain, others, exact_chain, exact_others, quick_chain, quick_others;
        int splits = physics_split_steps;
        run_world(links, ticks, stepper::game, &chain, &others);
        EXPECT_EQ(physics_split_steps - splits, split ? ticks : 0);
        EXPECT_EQ(physics_iterative_bodies, split ? links : 0);
        EXPECT_EQ(physics_largest_rows, 3 * links);
        run_world(links, ticks, stepper::exact, &exact_chain, &exact_others);
        run_world(links, ticks, stepper::iterative, &quick_chain, &quick_others);
        ASSERT_EQ(others.size(), exact_others.size());
        ASSERT_EQ(quick_chain.size(), chain.size());
        for (size_t i = 0; i < others.size(); i++) EXPECT_TRUE(others[i] == exact_others[i]) << "body " << i;
        // The disabled body joined to an enabled one woke; the disabled pair slept on.
        EXPECT_EQ(others[8].enabled, 1);
        EXPECT_EQ(others[9].enabled, 0);
        EXPECT_EQ(others[10].enabled, 0);
        const std::vector<body_bits> &want = split ? quick_chain : exact_chain;
        const std::vector<body_bits> &not_want = split ? exact_chain : quick_chain;
        for (size_t i = 0; i < chain.size(); i++) EXPECT_TRUE(chain[i] == want[i]) << "link " << i;
        EXPECT_FALSE(chain.back() == not_want.back());
    }
}

// A body made outside physics_body_create and joined to a large island makes its islands unknown:
// the engine would wake the island's disabled bodies through it and step them twice, so the
// whole world takes the exact step.
TEST(bike_physics, AnIslandWithABodyMadeElsewhereStaysExact) {
    ASSERT_EQ(physics_open(), 1);
    {
        const int links = PHYSICS_DIRECT_ROWS / 3 + 4;
        island_world w(links, true);
        dBodyID stranger = dBodyCreate(physics_world);
        dBodySetPosition(stranger, 0.5 * (links + 1), 100, 0);
        dJointID first = w.ball(stranger, w.chain.back(), 0.5 * links + 0.25, 100, 0);
        int splits = physics_split_steps;
        ASSERT_EQ(physics_step(), 1);
        EXPECT_EQ(physics_split_steps, splits);
        EXPECT_EQ(physics_iterative_bodies, 0);
        // Joined the other way round: the same.
        dJointDisable(first);
        w.ball(w.chain.back(), stranger, 0.5 * links + 0.25, 100, 0);
        ASSERT_EQ(physics_step(), 1);
        EXPECT_EQ(physics_split_steps, splits);
        dBodyDestroy(stranger);
    }
    physics_close();
}
