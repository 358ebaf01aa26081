// A fresh test environment with its home folder made, for tests that read and write through '@' names.
#pragma once

#include <string>

#include "core/vfs.h"
#include "tests/support/test_support.h"

// The folders of test_isolate_home: home (the per-user folder, made) and game, both ending in
// '/'. The search paths and the file index are dropped when it goes, so the next test builds
// its own.
struct test_home_folders {
    temp_dir t;
    std::string home, game;
    test_home_folders() {
        test_isolate_home(t);
        home = t.file("xdg/ZR Simulator/");
        game = t.file("game/");
        test_make_dirs(home);
    }
    ~test_home_folders() { vfs_shutdown(); }
};
