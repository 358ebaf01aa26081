// The fixture of races run as the race runner runs them: a home of its own, the game data, a
// small window and the runner's world with the game's hooks; no roost, so that races repeat.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/settings.h"
#include "core/vfs.h"
#include "platform/plyx.h"
#include "tests/support/gl_test_window.h"
#include "tests/support/test_support.h"
#include "tools/race-judge/race_run.h"

struct race_run_fixture : ::testing::Test {
    temp_dir home;
    gl_test_window *window = nullptr;
    void SetUp() override {
        test_isolate_home(home);
        setenv("ZR_HOME", (test_binary_dir() + "/game").c_str(), 1);
        vfs_build_index();
        window = new gl_test_window(320, 320);
        ASSERT_NE(window->w, nullptr) << plyx_last_error();
        game_settings.roost_frequency = 0;
        ASSERT_EQ(race_run_open(), 1);
    }
    void TearDown() override {
        race_run_close();
        delete window;
    }
};
