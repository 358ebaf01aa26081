// Opening a file to read past an empty one that stands in front of it in the search order.
#pragma once

#include "core/stream.h"

// stream_open(name, "rb"), except that an empty file (a save cut short, say) is passed over for
// the next file of the name: the one it shadows in a later search path or an archive. Each
// empty file gets a "Warning: " line. Null when no file of the name holds a byte; found_empty,
// when given, then says whether there was an empty one.
file_stream *stream_open_unless_empty(const char *name, bool *found_empty = nullptr);
