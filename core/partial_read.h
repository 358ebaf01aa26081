// Files read only in part: a reader that stops at a bad record says where and notes the file, and
// no writer puts the part that was read in place of the whole.
#pragma once

#include <cstdint>

struct file_stream;

// Where a record about to be read begins: the bytes the stream has delivered.
int32_t partial_read_mark(const file_stream *s);
// A new read of the named file begins (or the file is gone): what was noted of it is forgotten.
void partial_read_begin(const char *name);
// The reader of the named file stopped at the record beginning at mark (blanks before it are
// skipped). When anything but blanks was left there, the file is noted as read in part,
// "Warning: bad line N in '<name>'; the rest is ignored" is logged and N (1-based) is returned;
// otherwise the file read whole and 0 is returned.
int partial_read_stop(file_stream *s, const char *name, int32_t mark);
// The same for a record of several lines whose reader stopped at stop (a mark inside it): the
// line named is the one there (the last line with data when only blanks follow).
int partial_read_stop_at(file_stream *s, const char *name, int32_t mark, int32_t stop);
// The same note, without the warning, for a record the reader left out and read past (the
// caller says why): the 1-based line of the record, 0 (nothing noted) when only blanks follow
// mark. An earlier note of the same read stays.
int partial_read_note(file_stream *s, const char *name, int32_t mark);
// The 1-based line of the record beginning at mark (blanks before it skipped), for a warning
// about a record that is kept: nothing is noted. 0 when only blanks follow mark, -1 when the
// file cannot be read again to tell.
int partial_read_line_at(file_stream *s, const char *name, int32_t mark);
// The 1-based line where the file read by that name first went wrong, or 0 when it read whole
// (or was not read).
int partial_read_line(const char *name);
// Before a write over the named file ('@' names: in the home folder): every byte of a file that
// did not read whole is first kept as "<file>.damaged" (a second link to it, or a copy), the
// folder flushed and the log naming both, while the file itself stays in place and in use until
// the write replaces it whole; a read that came from another file (a stock one the write will
// shadow) needs nothing. 2 when the file was kept aside, 1 when the write may go on without
// that, 0 (with a warning) when the file could not be kept aside: it is not to be written over.
int partial_read_set_aside(const char *name);

constexpr int PARTIAL_READ_SET_ASIDE_MAX = 99;   // "<file>.damaged", then ".damaged.2" onwards
