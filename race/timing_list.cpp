// The riders' timing lists: ticks per timing index, laps, lap times and the finish.
#include "race/timing.h"

#include <cstdio>

#include "bike/rider.h"
#include "core/console.h"
#include "core/tick.h"
#include "race/race.h"


// Gives the rider's timing list as an int array; the callers check that the list exists and, when
// storing, that its elements are int-sized, before they index it.
static int *timing_entries(const rider_slot *s) {
    return (int *)s->timing_tics.items;
}

int rider_timing_count(int slot) {
    rider_slot *s = rider_slot_at(slot);
    return s ? s->timing_count : 0;
}

int rider_timing_tic(int slot, int i) {
    rider_slot *s = rider_slot_at(slot);
    // Bounds come from the stored list length, not from timing_count. An index inside the list
    // that was never set reads as the -1 filler.
    if (!s || i < 0 || i >= s->timing_tics.count || !s->timing_tics.items) return -1;
    return timing_entries(s)[i];
}

int rider_set_timing_tic(int slot, int i, int tick) {
    rider_slot *s = rider_slot_at(slot);
    if (!s) return 0;
    // Indices at or above TIMING_INDEX_LIMIT are refused before any growth, so a bad index cannot
    // make the list grow without bound.
    if (i < 0 || i >= TIMING_INDEX_LIMIT) {
        char text[64];
        snprintf(text, sizeof text, "Warning: timing index %d refused\n", i);
        console_print(text);
        return 0;
    }
    growable_array *a = &s->timing_tics;
    // A list built with a different element size is refused rather than written as ints.
    if (a->element_size != (int)sizeof(int)) return 0;
    // The list is created on first store with room for 4 entries.
    if (!a->items && !plyx_array_init(a, sizeof(int), 4)) return 0;
    int none = -1;
    // Gaps are filled with -1 so skipped indices read as not passed: with 2 entries and i = 5,
    // indices 2..5 are appended as -1, then 5 gets the tick.
    while (a->count <= i)
        if (!plyx_array_append(a, &none)) return 0;
    timing_entries(s)[i] = tick;
    return 1;
}

void rider_truncate_timing(int slot, int n) {
    rider_slot *s = rider_slot_at(slot);
    if (!s) return;
    if (n < 0) n = 0;
    // Only cutting back below the points already passed clears the finish; n at or above the count
    // keeps it.
    if (n < s->timing_count) s->finished = 0;
    // Only the length drops; the storage stays for reuse.
    if (s->timing_tics.count > n) s->timing_tics.count = n;
    s->timing_count = n;
    s->down_flag = 0;
}

int timing_lap_end(int lap) {
    // With F = 5 and N = 4, lap 1 ends at index 4, lap 2 at 8 and lap 3 at 12.
    return timing_gates.first_lap_length + timing_gates.lap_length * (lap - 1) - 1;
}

int timing_closes_lap(int index) {
    // k counts the points past the first lap's end: with F = 5 and N = 4, index 4 gives k = 0 and
    // index 8 gives k = 4, so both close laps, while index 3 gives k = -1 and does not.
    int k = index + 1 - timing_gates.first_lap_length;
    return timing_gates.lap_length > 0 && k >= 0 && k % timing_gates.lap_length == 0;
}

void rider_lap_progress(int slot, int *laps, int *index) {
    int count = rider_timing_count(slot);
    int f = timing_gates.first_lap_length, n = timing_gates.lap_length;
    *laps = 0;
    *index = 0;
    if (timing_gates.count <= 0) return;
    // Without a normal lap length, or before the first lap is complete, the rider is still in lap
    // one with index equal to the count.
    if (n <= 0 || count < f) {
        *index = count;
        return;
    }
    *laps = (count - f) / n + 1;
    *index = (count - f) % n;
}

float rider_lap_time(int slot, int lap) {
    if (timing_gates.count <= 0) return 0;
    int laps, index;
    rider_lap_progress(slot, &laps, &index);
    if (lap < 0) lap = laps;
    if (lap <= 0 || lap > laps) return 0;
    // Each later lap starts at the tick stored at the previous lap's last index.
    int start = lap == 1 ? race_state.gate_drop_tick : rider_timing_tic(slot, timing_lap_end(lap - 1));
    int end = rider_timing_tic(slot, timing_lap_end(lap));
    if (start < 0 || end < 0) return 0;
    return (float)((double)(end - start) * TICK_SECONDS);
}

int rider_check_finished(int slot) {
    rider_slot *s = rider_slot_at(slot);
    if (!s || timing_gates.count <= 0) return 0;
    if (s->finished) return 1;
    if (race_state.running_count <= 0) return 0;   // no leader yet
    // The leader must have passed the last index of the final lap; with no final lap set, index 0
    // is used.
    int finish = race_state.final_lap != 0 ? timing_lap_end(race_state.final_lap) : 0;
    const running_order_entry &leader = race_state.running_order[0];
    if (leader.points <= finish) return 0;
    int leader_tick = rider_timing_tic(leader.slot, finish);
    if (leader_tick < 0) return 0;
    int f = timing_gates.first_lap_length, n = timing_gates.lap_length;
    int count = s->timing_count;
    // line is the last index of the rider's latest completed lap: with F = 5, N = 4 and count 11
    // it is 5 + 4 * 1 - 1 = 8. Before the first lap is complete it is index 0.
    int line = n > 0 && count >= f ? f + n * ((count - f) / n) - 1 : 0;
    int tick = rider_timing_tic(slot, line);
    // The rider finishes only when that lap line was crossed at or after the leader's finish tick.
    if (tick < 0 || tick < leader_tick) return 0;
    s->finished = 1;
    return 1;
}
