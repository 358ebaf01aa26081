// Shared helpers for the test programs: temporary folders, files and environment.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// A fresh folder under $TMPDIR (or /tmp), removed with its contents when the object goes.
struct temp_dir {
    std::string path;  // ends without a '/'
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir &) = delete;
    temp_dir &operator=(const temp_dir &) = delete;
    std::string file(const std::string &name) const { return path + "/" + name; }
};

// Whole-file helpers; test_write_file makes missing parent folders.
std::string test_read_file(const std::string &path);
bool test_write_file(const std::string &path, const std::string &bytes);
bool test_file_exists(const std::string &path);
void test_make_dirs(const std::string &path);
// The save temporaries (".*.zr-tmp") under the folder and its subfolders, as paths below it.
std::vector<std::string> test_temporaries(const std::string &folder);

// Points XDG_DATA_HOME, HOME and ZR_HOME at folders inside dir and clears PLYX_LOGFILE,
// PLYX_LOGFILE_FLAGS and PLYX_OPTIONS, so a test never touches the user's own files.
void test_isolate_home(const temp_dir &dir);

// Runs argv (argv[0] looked up on PATH) with extra "NAME=value" or "-NAME" (unset) environment
// entries; returns the exit status (128 + signal when killed) and fills out with stdout+stderr.
int test_run(const std::vector<std::string> &argv, const std::vector<std::string> &env,
             std::string *out, double timeout_seconds = 120.0);

// Runs body in a forked child whose files may grow to at most bytes (SIGXFSZ ignored, so a
// write past it fails as on a full disk): true when the child ran body and it returned true.
bool test_in_child_with_file_limit(long bytes, const std::function<bool()> &body);
// A loopback UDP port that was free a moment ago.
int test_free_udp_port();

// The largest single heap block allocated since the last test_watch_allocations, through the
// sanitizer runtime's allocation hooks. test_watch_allocations returns false (and the caller
// skips) in a build without them.
bool test_watch_allocations();
size_t test_largest_allocation();

// The bytes this process has read from files and pipes so far (the kernel's count, "rchar" of
// /proc/self/io): a file refused by its size adds nothing to it.
long long test_bytes_read();

// A loopback UDP port that was free a moment ago (for a server program a test starts).
int test_free_udp_port();

// The source and build folders, from the test environment.
std::string test_source_dir();
std::string test_binary_dir();
