// A file's size before it is read, for refusing a huge one unread.
#pragma once

#include <cstdint>

#include "core/stream.h"

// The bytes a stream opened at its start holds: a loose plain file's whole size (past the 2 GiB
// a stream's length counts), else stream_remaining.
int64_t stream_size(file_stream *s);
