// The name the next save temporary of a file will take, for tests that plant something there.
#pragma once

#include <string>

#include "core/stream.h"
#include "core/vfs.h"

// Opens and drops one temporary for the target and returns the name of the one after it (the
// writer counts them up), or "" when none could be opened.
inline std::string test_next_temporary(const std::string &target) {
    file_stream *s = path_replace_open(target.c_str());
    if (!s) return "";
    std::string used = s->name;
    path_replace_close(s, target.c_str(), 0);
    size_t dot = used.rfind(".zr-tmp"), dash = used.rfind('-', dot);
    return used.substr(0, dash + 1) + std::to_string(std::stoul(used.substr(dash + 1, dot - dash - 1)) + 1) + ".zr-tmp";
}
