// Timing gates of the track, its starting gates, and the per-rider timing lists.
#pragma once

#include <cstdint>

#include "platform/plyx.h"

// A timing checkpoint, 32 bytes: the centre a, the direction b it is passed in (x and z used),
// the radius (value) and the flaggers' run-time word.
struct checkpoint {
    float a[3];
    float b[3];
    float value;
    int32_t word;
};

struct timing_gates_record {
    int count;                   // checkpoints; 0 when the track has no (accepted) timing
    checkpoint checkpoints[256];
    growable_array lap_list;     // of int: checkpoint index per lap position (+100000: no segment)
    int first_lap_length;        // entries of the first lap, then of one normal lap
    int lap_length;
    int first_lap_timed;         // entries below 100000 in the first and in a normal lap
    int lap_timed;
};

extern timing_gates_record timing_gates;

// One starting gate: its point (y is a height offset), yaw in -pi..pi, the arm's fraction
// (1 up) and falling speed, the row of its arm statue (-1 none) and the statue's file names as
// the gate file gave them (null: none).
struct starting_gate {
    float position[3];
    float angle;
    float arm_fraction;
    float arm_speed;
    int statue;
    const char *model;
    const char *texture;
    const char *shape;
};

// The first race_state.gate_count entries are the track's gates.
extern starting_gate starting_gates[160];

// Reads a timing gates file: the starting gates with their arm statues, the checkpoints and the
// lap lists. Timing counts only when accepted (timing_gates.count > 0); then the empty line
// store and plan are made for it. A missing file leaves no gates and no timing. Reading stops at
// the first line that does not read ("Warning: bad line N in '<path>'; the rest is ignored");
// that, and a gate or lap entry left out, notes the file as read in part (core/partial_read.h).
void track_read_timing_gates(const char *path);
// Writes the loaded gates to "@<track>/timing_gates" through a temporary file (track_write_file):
// 1, or 0 with the reason on the console and the old file left whole. Checkpoints and lap lists
// the race could not accept are written back as they were read.
int track_write_timing_gates();
// Forgets the gates and the timing (the line store is freed separately).
void timing_gates_clear();

// The timing the file holds, as the editor shows and changes it: the race's own checkpoints and
// lap lists when it accepted them, else those kept as read (which the writer writes back).
struct timing_file_view {
    checkpoint *checkpoints;
    int count;
    int *laps[2];       // the first lap's entries, a normal lap's
    int lengths[2];
};
timing_file_view timing_file();
// Why the race refuses timing of this many checkpoints and these lap entries (null when it
// accepts it): a lap of fewer than three entries, or of fewer than three below 100000 (switch
// points), or no checkpoint.
const char *timing_refusal(int checkpoints, const int *const laps[2], const int lengths[2]);
// The number of lap-list entries below 100000 among timing indices 0..n-1: the segment a rider
// is in after passing n timing points. 0 for n <= 0 or without timing.
int rider_count_timed_points(int n);
// The lap-list position of timing index i (the first lap, then normal laps repeated); -1 for a
// negative index or without timing.
int timing_lap_position(int i);

// The rider's timing list. Timing index i counts the timing points a rider passed over all
// laps; index i < F lies in the first lap, F + k N + j (0 <= j < N) in lap k + 2, with F and N
// the first and normal lap lengths. A slot number outside 0..159 reads as an empty list.

// The number of timing points the slot passed (the next index expected).
int rider_timing_count(int slot);
// The tick at which the slot passed timing index i; -1 when not passed or out of range.
int rider_timing_tic(int slot, int i);
// Grows the list to at least i + 1 entries (new ones -1) and stores the tick at i. An index
// outside 0..TIMING_INDEX_LIMIT - 1 is refused with a warning; a list that cannot grow keeps
// what it had. 1 when stored.
int rider_set_timing_tic(int slot, int i, int tick);
// Cuts the list back to n points: the count becomes n, the list at most n long, the down flag
// 0; the finished flag is cleared when n is below the count.
void rider_truncate_timing(int slot, int n);
// Completed laps and the index within the lap: (0, 0) without checkpoints, (0, count) in the
// first lap.
void rider_lap_progress(int slot, int *laps, int *index);
// Seconds of lap `lap` (below 0: the last completed lap); 0 when unknown. Lap 1 runs from the
// gate drop.
float rider_lap_time(int slot, int lap);
// 1 once the rider has finished (sets its flag): at its next lap line at or after the leader's
// finish. 0 with no checkpoints or no leader.
int rider_check_finished(int slot);
// The timing index that ends lap `lap` (1 = the first lap): F + N (lap - 1) - 1.
int timing_lap_end(int lap);
// 1 when passing timing index `index` completes a lap.
int timing_closes_lap(int index);

constexpr int TIMING_CHECKPOINTS_MAX = 256;
constexpr int TIMING_LAP_LIST_MAX = 256;
constexpr int TIMING_NO_SEGMENT = 100000;   // added to a lap entry that ends no line segment
constexpr int TIMING_GATES_MAX = 160;
constexpr int TIMING_LINE_MAX = 1024;
constexpr int TIMING_WORD_MAX = 80;
constexpr int TIMING_INDEX_LIMIT = 65536;
