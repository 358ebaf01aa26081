// The track hash: one RIPEMD-160 over the files that make a track ride the way it does, which
// a server compares with its own.
#pragma once

#include <cstdint>

#include "core/digest.h"
#include "core/stream.h"

// The hash of the loaded track (zero without one), as track_load finishes it.
extern uint8_t track_hash[20];
// The track description: the catalogue's line for the loaded folder, else the folder name.
extern const char *track_description;

// Feeds the whole file (a '@' name; a ".gz" variant inflated) into the digest; a file that does
// not open, or is too large (track_file_too_large), adds nothing.
void track_hash_file(ripemd160_state *s, const char *name);
// 1 when the open track file holds more than TRACK_FILE_SIZE_MAX bytes: refused by its size before
// a byte of it is read, and noted as a file that could not be read (path_note_unreadable: said
// once, never written over). Its readers and the hash leave it out.
int track_file_too_large(file_stream *s);
// Feeds the folder's ground files in their fixed order: "terrain.hf", "terrain.png",
// "texturelist", "tilemap", "tileinfo".
void track_hash_ground(ripemd160_state *s, const char *folder);
// Feeds every distinct statue shape file, by name, in statue order.
void track_hash_statue_shapes(ripemd160_state *s);
// The description of a catalogue folder (the folder itself when it is not listed).
const char *track_describe(const char *folder);

// Bytes of a track file read: the largest terrain's heights (4097 x 4097 samples, 32 MiB) and
// 65,536 rows of statues fit well inside.
constexpr int64_t TRACK_FILE_SIZE_MAX = 64 << 20;
