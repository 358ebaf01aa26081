// The series event page's standings: rounds, cells, block totals and their order.
#include "ui/series_standings.h"

#include <algorithm>
#include <cstdio>

#include "core/util.h"

// One row per entrant plus one for the player, the entrant count first clamped to
// 0..SERIES_ENTRANTS_MAX: 12 entrants give 13 riders, a negative count gives 1.
static int riders_of(const series_record *r) {
    return std::clamp(r->entrant_count, 0, SERIES_ENTRANTS_MAX) + 1;
}

// Completed events clamped to 0..event_count, so no index taken from it runs past the events.
static int raced_count(const series_record *r) {
    return std::clamp(r->completed, 0, r->event_count);
}

std::string menu_series_heading(const series_record *r) {
    // The blocked reason wins over both other headings, even when no event is left.
    std::string blocked = series_next_blocked(r);
    if (!blocked.empty()) return "Event " + std::to_string(r->completed + 1) + " can't be raced: " + blocked;
    int next = r->completed;
    // A negative completed count also falls through to the final standings heading.
    if (next >= 0 && next < r->event_count)
        return std::string("Next Event: ") + (r->events[next].name ? r->events[next].name : "");
    return std::string(r->name ? r->name : "") + " Final Standings";
}

std::vector<series_round> menu_series_rounds(const series_record *r) {
    std::vector<series_round> rounds;
    int first = 0;
    for (int k = 0; k < r->event_count; k++) {
        // An unranked event extends the current round, except the last event, which always closes
        // one. Ranking[0] values 0,0,5,0,3,0,0 give rounds {0,3}, {3,2}, {5,2}; no events give no
        // rounds.
        if (r->events[k].ranking[0] == 0 && k + 1 < r->event_count) continue;
        rounds.push_back({first, k - first + 1});
        first = k + 1;
    }
    return rounds;
}

int menu_series_round_raced(const series_record *r, const series_round &round) {
    // Raced when the round's last event lies before the raced count: first 3, count 2 is raced
    // once 5 events are done.
    return round.count > 0 && round.first + round.count <= raced_count(r);
}

static int place_of(const series_event &e, int rider) {
    // Clamped so a stored place always indexes inside a points list.
    return std::clamp(e.places[rider], 0, SERIES_SLOTS - 1);
}

long long menu_series_round_points(const series_record *r, const series_round &round, int rider) {
    // Rounds from menu_series_rounds always hold at least one event, which this index of the last
    // one needs. A ranked closing event decides alone, and the round's earlier events add nothing.
    const series_event &last = r->events[round.first + round.count - 1];
    if (last.ranking[0] != 0) return last.ranking[std::clamp(last.ranks[rider], 0, SERIES_SLOTS - 1)];
    long long points = 0;
    for (int k = round.first; k < round.first + round.count; k++)
        points += r->events[k].points[place_of(r->events[k], rider)];
    return points;
}

std::string menu_series_cell(const series_record *r, const series_round &round, int rider) {
    char text[32];
    if (menu_series_round_raced(r, round)) {
        std::string cell = std::to_string(menu_series_round_points(r, round, rider)) + " (";
        for (int k = 0; k < round.count; k++) {
            // The first place has no dash and later ones do: places 2 and 5 give "(3-6)".
            snprintf(text, sizeof text, k ? "-%d" : "%d", place_of(r->events[round.first + k], rider) + 1);
            cell += text;
        }
        return cell + ")";
    }
    // Other partly raced rounds, or a two-event round not yet begun, show "-".
    if (round.count == 2 && round.first < raced_count(r)) {
        snprintf(text, sizeof text, "- (%d-)", place_of(r->events[round.first], rider) + 1);
        return text;
    }
    return "-";
}

int menu_compare_series_points(const void *a, const void *b) {
    const series_points_row &x = *(const series_points_row *)a, &y = *(const series_points_row *)b;
    if (x.total != y.total) return x.total > y.total ? -1 : 1;
    if (x.standing != y.standing) return x.standing < y.standing ? -1 : 1;
    // Equal riders give 0, otherwise -1 or 1.
    return x.rider < y.rider ? -1 : x.rider > y.rider;
}

std::vector<series_points_row> menu_series_rows(const series_record *r,
                                                const std::vector<series_round> &rounds,
                                                int end_round) {
    int riders = riders_of(r);
    std::vector<series_points_row> rows;
    // Each row starts at total 0 with the rider's own index as its standing.
    for (int i = 0; i < riders; i++) rows.push_back({i, 0, i});
    int last_counted = -1;
    for (int k = 0; k < end_round && k < (int)rounds.size(); k++) {
        if (!menu_series_round_raced(r, rounds[k])) continue;
        for (int i = 0; i < riders; i++) rows[i].total += menu_series_round_points(r, rounds[k], i);
        // Index of the last event of the last raced round counted, -1 while none is.
        last_counted = rounds[k].first + rounds[k].count - 1;
    }
    // Only a ranked last event replaces the standings; otherwise ties fall back to rider order.
    if (last_counted >= 0 && r->events[last_counted].ranking[0] != 0)
        for (int i = 0; i < riders; i++) rows[i].standing = r->events[last_counted].ranks[i];
    util_heapsort(rows.data(), riders, sizeof rows[0], menu_compare_series_points);
    return rows;
}

int menu_series_blocks_shown(const series_record *r, const std::vector<series_round> &rounds) {
    if (rounds.empty()) return 0;
    // With nothing raced, last is -1, no round qualifies and block 0 gives 1.
    int last = raced_count(r) - 1, block = 0;
    for (int k = 0; k < (int)rounds.size(); k++)
        if (rounds[k].first <= last) block = k / MENU_SERIES_BLOCK_ROUNDS;
    return block + 1;
}
