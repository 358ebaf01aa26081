// zr-drive's script: what its options ask for, tick by tick.
#pragma once

#include <SDL.h>

#include <cerrno>

#include <string>
#include <vector>

#include "core/vfs.h"

// One input at a tick: a key by name (its code is looked up once the window is open), pressed
// or released; or, without a name, an event of the mouse or keyboard (button, wheel, text) that
// reaches the game through the platform's own translation and devices.
struct drive_input {
    long tick;
    std::string key;
    int pressed;
    SDL_Event event;
};

// The pointer moved to a spot of the window (pixels), before the pass that holds the tick.
struct drive_pointer_step {
    long tick;
    int x, y;
};

// An axis of the virtual joystick reads a value from a tick on (set before that tick's pass).
struct drive_axis_step {
    long tick;
    int axis;
    int value;
};

struct drive_script {
    long pass_ticks = 4;
    long quit_tick = -1;
    long hidden_slot = -1;
    std::vector<drive_input> inputs;                 // in tick order, a tick's in the order given
    std::vector<drive_pointer_step> pointer_steps;   // in tick order
    std::vector<long> shots;
    std::string stick;                               // a virtual joystick's name; empty: none
    std::vector<drive_axis_step> axis_steps;         // in tick order
    std::vector<path_fail_rule> fail_writes;         // writes made to fail (--fail-write)
    int fail_errno = ENOSPC;                         // the cause they fail with (--fail-cause)
    std::vector<std::string> fail_reads;             // files that can't be read (--fail-read)
    int kill_step = -1;                              // the track Save's step the game dies at
    int kill_file = -1;                              // (--kill-save): TERRAIN_JOURNAL_STEP_*, file
    int game_argument = 0;   // index of "--" in argv (argc without one): the game's options follow
};

// Reads the options before "--": 1, or 0 when one is unknown or malformed.
int drive_parse(int argc, char **argv, drive_script *s);
// The pass (1, 2, ...) that runs the tick: a pass of N ticks runs the N ticks up to N times its
// number; tick 0 runs in the first.
long drive_pass_of(long tick, long pass_ticks);
// Whether the input may act where the pointer is: a mouse button, the wheel or a key pressed (a
// menu's Enter takes the line under the pointer); a key let go and typed text don't.
int drive_input_uses_pointer(const drive_input &in);

constexpr long DRIVE_TICK_MAX = 100000000;
constexpr int DRIVE_PIXEL_MAX = 65535;
constexpr int DRIVE_WHEEL_MAX = 1000;
constexpr int DRIVE_STICK_AXES = 4;
constexpr int DRIVE_STICK_BUTTONS = 4;
constexpr size_t DRIVE_STICK_NAME_MAX = 63;
