// The track hash over the ground, timing, statue and shape files, and the track's description.
#include "race/track_hash.h"

#include <cstdio>
#include <cstring>

#include "bike/shape.h"
#include "core/stream.h"
#include "core/stream_size.h"
#include "core/vfs.h"
#include "platform/plyx.h"
#include "race/catalogue.h"
#include "race/objects.h"
#include "race/track.h"

uint8_t track_hash[20];
const char *track_description = nullptr;

int track_file_too_large(file_stream *s) {
    int64_t size = stream_size(s);
    // A file of exactly TRACK_FILE_SIZE_MAX bytes is still accepted; only larger ones are refused.
    if (size <= TRACK_FILE_SIZE_MAX) return 0;
    char why[96];
    snprintf(why, sizeof why, "%lld bytes, more than a track file may hold, %lld", (long long)size,
             (long long)TRACK_FILE_SIZE_MAX);
    path_note_unreadable(s->name, PATH_ERROR_TOO_LARGE, why);
    return 1;
}

void track_hash_file(ripemd160_state *s, const char *name) {
    file_stream *f = stream_open(name, "rb");
    if (!f) return;
    if (track_file_too_large(f)) {
        stream_close(f);
        return;
    }
    char buffer[16384];
    int n;
    while ((n = stream_read(f, buffer, (int)sizeof buffer)) > 0) ripemd160_update(s, buffer, (size_t)n);
    stream_close(f);
}

void track_hash_ground(ripemd160_state *s, const char *folder) {
    // The order is fixed because the digest depends on the order the bytes arrive in; a file that
    // does not open adds nothing, so the others still count.
    static const char *const files[] = {"/terrain.hf", "/terrain.png", "/texturelist", "/tilemap", "/tileinfo"};
    char name[1200];
    for (const char *file : files) {
        // Cutting the folder name to 1000 characters keeps the longest name within the 1200-byte
        // buffer.
        snprintf(name, sizeof name, "@%.1000s%s", folder, file);
        track_hash_file(s, name);
    }
}

void track_hash_statue_shapes(ripemd160_state *s) {
    const statue *rows = (const statue *)track_statues.items;
    // Each shape name is hashed only at its first statue, found by comparing with all earlier
    // statues; statues without a shape or shape name are skipped.
    for (int i = 0; i < track_statues.count; i++) {
        const char *name = rows[i].shape ? rows[i].shape->name : nullptr;
        if (!name) continue;
        int seen = 0;
        for (int j = 0; j < i && !seen; j++)
            seen = rows[j].shape && rows[j].shape->name && strcmp(rows[j].shape->name, name) == 0;
        if (!seen) track_hash_file(s, name);
    }
}

const char *track_describe(const char *folder) {
    // A linear search by exact folder match; an unlisted folder is its own description.
    for (int i = 0; i < track_catalogue.count; i++)
        if (strcmp(track_catalogue.folders[i], folder) == 0) return track_catalogue.descriptions[i];
    return folder;
}
