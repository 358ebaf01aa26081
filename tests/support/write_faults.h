// The faults every whole-file save is tested against, and the words each leaves behind.
#pragma once

#include <cerrno>
#include <vector>

#include "core/vfs.h"

// A fault: a step of the save failing with a cause (the test hooks), or a full disk (the test's
// files may not grow: test_in_child_with_file_limit). cause is what path_last_failure() says.
struct test_write_fault {
    const char *label;
    int step, err;
    const char *cause;
    bool full_disk;
};

inline const std::vector<test_write_fault> &test_write_faults() {
    static const std::vector<test_write_fault> faults = {
        {"temporary not made", PATH_STEP_OPEN, EROFS, "create failed: read-only", false},
        {"write fails", PATH_STEP_WRITE, ENOSPC, "write failed: no space left", false},
        {"flush to the disk fails", PATH_STEP_SYNC, EIO, "flush failed: input/output error", false},
        {"rename fails", PATH_STEP_RENAME, EACCES, "rename failed: permission denied", false},
        {"full disk", PATH_STEP_NONE, 0, "write failed: file too large", true},
    };
    return faults;
}
