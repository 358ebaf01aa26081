// Opening a file to read when an empty one may stand in front of it: an empty file is said and
// passed over for the next file of the name in the search order.
#include "core/empty_files.h"

#include <string>

#include "core/console.h"
#include "core/mem.h"
#include "core/vfs.h"

file_stream *stream_open_unless_empty(const char *name, bool *found_empty) {
    if (found_empty) *found_empty = false;
    file_stream *s = (file_stream *)mem_alloc(sizeof(file_stream));
    if (!s) return nullptr;
    std::string empty;   // the first empty file passed over
    bool found = stream_open_first(s, name, [&](file_stream *f) {
        if (stream_peekc(f) >= 0) return true;
        if (empty.empty()) empty = f->name;
        return false;
    });
    if (!empty.empty()) {
        if (found)
            console_printf("Warning: '%.400s' is empty: read '%.400s' instead\n", empty.c_str(), s->name);
        else
            console_printf("Warning: '%.400s' is empty: not read\n", empty.c_str());
    }
    if (found) return s;
    if (found_empty) *found_empty = !empty.empty();
    mem_free(s);
    return nullptr;
}
