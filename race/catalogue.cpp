// The track catalogue, scanned once at start-up from the file index.
#include "race/catalogue.h"

#include <cstring>

#include "core/loading.h"
#include "core/mem.h"
#include "core/settings.h"
#include "core/stream.h"
#include "core/vfs.h"

// Empty until track_scan_catalogue fills it.
track_catalogue_record track_catalogue = {0, nullptr, nullptr};

// A tail longer than the text never matches.
static int ends_with(const char *text, const char *tail) {
    size_t a = strlen(text), b = strlen(tail);
    return a >= b && strcmp(text + a - b, tail) == 0;
}

// The copy is zero-terminated and belongs to the caller, freed with mem_free.
static char *copy_text(const char *text, size_t length) {
    char *out = (char *)mem_alloc_or_die(length + 1);
    memcpy(out, text, length);
    out[length] = 0;
    return out;
}

// The first line of the folder's "desc" (up to a line end or a zero byte, cut to
// TRACK_DESCRIPTION_MAX characters), or the folder name when the file does not open.
static char *catalogue_description(const char *folder) {
    size_t length = strlen(folder);
    // Room for '@', the folder, "/desc" and the zero byte: length + 1 + 5 + 1.
    char *name = (char *)mem_alloc_or_die(length + 7);
    memcpy(name, "@", 1);
    memcpy(name + 1, folder, length);
    memcpy(name + 1 + length, "/desc", 6);
    file_stream *s = stream_open(name, "rb");
    mem_free(name);
    if (!s) return copy_text(folder, length);
    char line[TRACK_DESCRIPTION_MAX + 1];
    int n = 0;
    // Reading stops at the limit, at a line end, or at a byte that is not above zero (a zero byte
    // or the end of the stream), so an empty first line gives an empty description.
    for (int c; n < TRACK_DESCRIPTION_MAX && (c = stream_getc(s)) > 0 && c != '\r' && c != '\n';)
        line[n++] = (char)c;
    stream_close(s);
    return copy_text(line, (size_t)n);
}

static int lower(int c) {
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

// Only ASCII capitals are folded: "Alpha" and "alpha" compare equal, and a shorter text that is a
// prefix sorts first.
static int compare_ignoring_case(const char *a, const char *b) {
    for (;; a++, b++) {
        int ca = lower((unsigned char)*a), cb = lower((unsigned char)*b);
        if (ca != cb || !ca) return ca - cb;
    }
}

int track_scan_catalogue() {
    // An earlier catalogue is freed first, so a rescan starts from empty.
    track_catalogue_free();
    const char **names = vfs_build_index();
    int found = 0;
    // The count sizes the arrays; a folder holding both files is counted twice, so it is an upper
    // bound on the rows used.
    for (int i = 0; names && names[i]; i++)
        if (ends_with(names[i], "/terrain.hf") || ends_with(names[i], "/terrain.hf.gz")) found++;
    // With no track, the catalogue stays empty and the Track choice keeps the no-options state set
    // by track_catalogue_free.
    if (found == 0) return 0;
    track_catalogue.folders = (char **)mem_alloc_or_die(sizeof(char *) * (size_t)found);
    track_catalogue.descriptions = (char **)mem_alloc_or_die(sizeof(char *) * (size_t)found);
    for (int i = 0; names[i]; i++) {
        if (!ends_with(names[i], "/terrain.hf") && !ends_with(names[i], "/terrain.hf.gz"))
            continue;
        loading_tick();
        // A folder holding both "terrain.hf" and "terrain.hf.gz" is listed once.
        const char *slash = strrchr(names[i], '/');
        // The folder is everything before the last '/': "tracks/practice/terrain.hf" gives
        // "tracks/practice", 15 characters.
        size_t length = (size_t)(slash - names[i]);
        int listed = 0;
        for (int j = 0; j < track_catalogue.count && !listed; j++)
            listed = strlen(track_catalogue.folders[j]) == length &&
                     memcmp(track_catalogue.folders[j], names[i], length) == 0;
        if (listed) continue;
        int k = track_catalogue.count++;
        track_catalogue.folders[k] = copy_text(names[i], length);
        track_catalogue.descriptions[k] = catalogue_description(track_catalogue.folders[k]);
    }
    // An exchange sort: equal descriptions keep their order.
    char **f = track_catalogue.folders, **d = track_catalogue.descriptions;
    for (int i = 0; i < track_catalogue.count; i++) {
        for (int j = i + 1; j < track_catalogue.count; j++) {
            if (compare_ignoring_case(d[i], d[j]) <= 0) continue;
            char *t = d[i];
            d[i] = d[j];
            d[j] = t;
            t = f[i];
            f[i] = f[j];
            f[j] = t;
        }
    }
    // "@config" and the series keep the folders; the menus show the descriptions.
    settings.track.options = (const char **)track_catalogue.folders;
    settings.track.display = (const char **)track_catalogue.descriptions;
    settings.track.option_count = track_catalogue.count;
    settings.track.current = 0;
    if (game_settings.debug_level)
        for (int i = 0; i < track_catalogue.count; i++)
            plyx_log("%.900s -> %.100s\n", f[i], d[i]);
    return 1;
}

// The settings are cleared before the names are freed, so nothing points at freed text.
void track_catalogue_free() {
    settings.track.options = nullptr;
    settings.track.display = nullptr;
    settings.track.option_count = 0;
    settings.track.current = 0;
    for (int i = 0; i < track_catalogue.count; i++) {
        mem_free(track_catalogue.folders[i]);
        mem_free(track_catalogue.descriptions[i]);
    }
    mem_free(track_catalogue.folders);
    mem_free(track_catalogue.descriptions);
    // Resetting the record makes a second call free nothing.
    track_catalogue = {0, nullptr, nullptr};
}

// An exact folder match wins at once; only then are last components compared. With "a/practice"
// and "b/Practice", the name "practice" matches both: matches gets 2 and -1 is returned. A null
// name gives 0 matches and -1.
int track_find_by_name(const char *name, int *matches) {
    const char *const *folders = settings.track.options;
    int n = folders ? settings.track.option_count : 0, found = -1, count = 0;
    for (int i = 0; name && i < n; i++)
        if (folders[i] && strcmp(folders[i], name) == 0) {
            if (matches) *matches = 1;
            return i;
        }
    for (int i = 0; name && i < n; i++) {
        if (!folders[i]) continue;
        const char *slash = strrchr(folders[i], '/');
        const char *last = slash ? slash + 1 : folders[i];
        if (compare_ignoring_case(last, name) != 0) continue;
        // The first matching folder is remembered; it is returned only if no other matches.
        if (count++ == 0) found = i;
    }
    if (matches) *matches = count > 2 ? 2 : count;
    return count == 1 ? found : -1;
}
