// The robots' roster and its shuffle; placing a bike on the ground at its start.

#include "bike/bike_step.h"
#include "core/digest.h"
#include "core/util.h"
#include "race/race.h"
#include "terrain/terrain.h"

race_roster_row race_roster[RACE_ROSTER_ROWS];
int race_roster_order[RACE_ROSTER_ROWS];
int race_roster_next = 0;

// Row i: number 20 + i (two digits); personalities 20 zorvik, 20 brannox, 40 quellan; models in
// turn.
static_assert(20 + RACE_ROSTER_ROWS - 1 <= 99, "a robot's number has two digits");
// Runs once at static initialisation through roster_built; row 5, for instance, gets number "25",
// personality quellan and model "kx125".
static int roster_build() {
    static const char *const models[9] = {"crf250", "kx250f", "rmz250", "yz250f", "cr125",
                                          "kx125",  "rm125",  "yz125",  "yz250f_se(2006)"};
    for (int i = 0; i < RACE_ROSTER_ROWS; i++) {
        race_roster_row &r = race_roster[i];
        const int number = 20 + i;
        r.number[0] = (char)('0' + number / 10);
        r.number[1] = (char)('0' + number % 10);
        r.number[2] = '\0';
        r.personality = i % 4 == 0 ? "zorvik" : i % 4 == 2 ? "brannox" : "quellan";
        r.model = models[i % 9];
        race_roster_order[i] = i;
    }
    return 1;
}
static const int roster_built = roster_build();

void race_shuffle_roster(uint32_t seed) {
    (void)roster_built;
    // Restarting from the identity makes the order depend only on the seed.
    for (int i = 0; i < RACE_ROSTER_ROWS; i++) race_roster_order[i] = i;
    mt_seed(seed);
    for (int k = RACE_ROSTER_ROWS - 1; k >= 1; k--) {
        // Since j is below k, each step swaps with a strictly earlier position, so the result is a
        // single cycle in which no row keeps its place; j comes from the generator's top 16 bits.
        int j = (int)((mt_next() >> 16) % (uint32_t)k);
        int t = race_roster_order[k];
        race_roster_order[k] = race_roster_order[j];
        race_roster_order[j] = t;
    }
    race_roster_next = 0;
}

void race_drop_to_ground(int slot, float x, float z, float yaw) {
    // An unoccupied slot is left as it is.
    if (rider_slot_at(slot)) bike_drop_to_ground(slot, x, z, yaw);
}
