// Reading ahead at start-up: while the window and its OpenGL context are made, a worker thread
// builds the file index and reads the pictures and models start-up and the first race load need
// (what needs no OpenGL), which the main thread then takes instead of reading them; the log shows
// every step where it stands in start-up's order.
#pragma once

#include <cstddef>

// Starts the worker (nothing when allocations are being checked, or no thread can be had).
void startup_preload_begin();
// Waits for the file index and writes the index's log lines, where building it stands in the log.
void startup_preload_index();
// Waits for the worker to finish (before the first reader of what it read).
void startup_preload_end();
// Waits for the worker and drops whatever it read that nobody took (and the index's log lines
// when start-up stopped before their step).
void startup_preload_free();

// The worker reads at most this much of each of the track's files naming pictures and models,
// and at most this many names.
constexpr int STARTUP_PRELOAD_FILE_MAX = 1 << 20;
constexpr size_t STARTUP_PRELOAD_NAMES_MAX = 1024;
