// Whole files written over old ones: a temporary file beside the target, renamed into place.
#include <string>

#include "core/stream.h"
#include "core/vfs.h"

static std::string temporary_of(const char *name) {
    return std::string(name) + ".tmp";
}

file_stream *path_replace_open(const char *name) {
    return stream_open(temporary_of(name).c_str(), "wb");
}

int path_replace_close(file_stream *s, const char *name, int good) {
    std::string temporary = temporary_of(name);
    if (stream_flush(s) != 0) good = 0;
    if (!stream_close(s)) good = 0;
    if (good) good = path_rename_replace(temporary.c_str(), name);
    if (!good) path_remove(temporary.c_str());
    return good;
}

int path_replace_file(const char *name, int (*write)(file_stream *s, void *context), void *context) {
    file_stream *s = path_replace_open(name);
    if (!s) return 0;
    return path_replace_close(s, name, write(s, context));
}
