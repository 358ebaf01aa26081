// A file's size before it is read, for refusing a huge one unread.
#include "core/stream_size.h"

#include <sys/stat.h>

int64_t stream_size(file_stream *s) {
    struct stat st;
    int fd = s->file ? fileno(s->file) : -1;
    if (!s->gzip && s->member_offset == 0 && s->length == STREAM_WHOLE_FILE && fd >= 0 && fstat(fd, &st) == 0)
        return (int64_t)st.st_size - s->position + (s->pushed_back >= 0 ? 1 : 0);
    return stream_remaining(s);
}
