// Editing the decal list in place: decals inserted at their places and marked decals deleted,
// each in one pass over the list and the bins, which keep naming the same decals.
#include <cstring>
#include <vector>

#include "terrain/decal.h"

int decal_list_insert(terrain_field *f, const int *gaps, const decal *items, int count) {
    growable_array &list = f->decals;
    int old_count = list.count;
    if (!list.items || count < 0 || count > DECAL_LIST_MAX - old_count) return 0;
    for (int k = 0; k < count; k++)
        if (gaps[k] < 0 || gaps[k] > old_count || (k > 0 && gaps[k] < gaps[k - 1])) return 0;
    for (int k = 0; k < count; k++)
        if (!plyx_array_append(&list, nullptr)) {
            list.count = old_count;
            return 0;
        }
    // Merged from the end: the new decals before old decal i, then old decal i - 1.
    decal *d = (decal *)list.items;
    int w = old_count + count - 1, k = count - 1;
    for (int i = old_count; i >= 0 && k >= 0; i--) {
        while (k >= 0 && gaps[k] == i) d[w--] = items[k--];
        if (i > 0) d[w--] = d[i - 1];
    }
    // Old decal j moves up by the new decals placed before it; the bins stay sorted.
    for (auto &row : f->decal_bins)
        for (growable_array &bin : row) {
            int *entries = (int *)bin.items, before = 0;
            for (int e = 0; e < bin.count; e++) {
                while (before < count && gaps[before] <= entries[e]) before++;
                entries[e] += before;
            }
        }
    for (int n = 0; n < count; n++) decal_bins_insert(f, gaps[n] + n);
    return 1;
}

int decal_list_delete_marked(terrain_field *f, const unsigned char *marks) {
    growable_array &list = f->decals;
    if (!list.items) return 0;
    int count = list.count;
    // removed[i]: marked decals before decal i.
    std::vector<int> removed((size_t)count + 1, 0);
    for (int i = 0; i < count; i++) {
        removed[(size_t)i + 1] = removed[(size_t)i] + (marks[i] ? 1 : 0);
        if (marks[i]) decal_mark_textures_stale(f, i);
    }
    int gone = removed[(size_t)count];
    if (gone == 0) return 0;
    for (auto &row : f->decal_bins)
        for (growable_array &bin : row) {
            int *entries = (int *)bin.items, out = 0;
            for (int e = 0; e < bin.count; e++) {
                int i = entries[e];
                if (i >= 0 && i < count && marks[i]) continue;
                entries[out++] = i >= 0 && i < count ? i - removed[(size_t)i] : i;
            }
            bin.count = out;
        }
    decal *d = (decal *)list.items;
    int out = 0;
    for (int i = 0; i < count; i++)
        if (!marks[i]) d[out++] = d[i];
    list.count = out;
    return gone;
}
