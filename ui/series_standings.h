// The standings table of the series event page: its heading, the series' rounds, a rider's cell for a round,
// the totals of a block of rounds and the order of its rows.
#pragma once

#include <string>
#include <vector>

#include "race/series.h"

// A run of events, first .. first + count - 1.
struct series_round {
    int first, count;
};

// One row of a block: a rider (0..n-1 the opponents, n the player), the total of the rounds
// counted and the standing after the last event counted (the rider's number when none is).
struct series_points_row {
    int rider;
    long long total;
    int standing;
};

// The heading over the table: "Next Event: <name>", "Event <k> can't be raced: <why>" when the
// next event is on a track not installed or did not read, "<series> Final Standings" once every
// event has been raced.
std::string menu_series_heading(const series_record *r);
// The rounds in order: each a run of events closed by a ranked event (its second points list
// starts with a value other than 0); events after the last ranked one make a last round.
std::vector<series_round> menu_series_rounds(const series_record *r);
// 1 when every event of the round has been raced.
int menu_series_round_raced(const series_record *r, const series_round &round);
// A rider's points for a raced round: the closing event's second list at the rider's standing
// after it (a last round without a ranked event: the first lists at the rider's places).
long long menu_series_round_points(const series_record *r, const series_round &round, int rider);
// A rider's cell: "%d (%d)", "%d (%d-%d)", "%d (%d-%d-%d)" (points, then 1-based places; longer
// rounds list every place), "- (%d-)" for a two-event round raced half way, else "-".
std::string menu_series_cell(const series_record *r, const series_round &round, int rider);
// The rows of the block that ends before round end_round, ordered: the totals of the raced
// rounds before end_round, and the standing after the last of them.
std::vector<series_points_row> menu_series_rows(const series_record *r,
                                                const std::vector<series_round> &rounds,
                                                int end_round);
// Rows by total, greater first, then by standing, smaller first (then by rider).
int menu_compare_series_points(const void *a, const void *b);
// How many blocks of MENU_SERIES_BLOCK_ROUNDS rounds the page shows: up to the one holding the
// last raced event, at least the first; 0 for a series without rounds.
int menu_series_blocks_shown(const series_record *r, const std::vector<series_round> &rounds);

constexpr int MENU_SERIES_BLOCK_ROUNDS = 8;
