// Whole files written over old ones: a temporary file beside the target, renamed into place.
#include <string>

#include "core/stream.h"
#include "core/vfs.h"

int path_replace_file(const char *name, int (*write)(file_stream *s, void *context), void *context) {
    std::string temporary = std::string(name) + ".tmp";
    file_stream *s = stream_open(temporary.c_str(), "wb");
    if (!s) return 0;
    int good = write(s, context);
    if (stream_flush(s) != 0) good = 0;
    if (!stream_close(s)) good = 0;
    if (good) good = path_rename_replace(temporary.c_str(), name);
    if (!good) path_remove(temporary.c_str());
    return good;
}
