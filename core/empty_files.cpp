// Opening a file to read when an empty one may stand in front of it: an empty file is said and
// passed over for the next file of the name in the search order.
#include "core/empty_files.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/folders.h"
#include "core/mem.h"
#include "core/vfs.h"

// The index entries named rest or rest + ".gz", in search order (a lower source first, the
// plain one first on a tie, as the resolver takes them).
static std::vector<std::pair<const file_index_entry *, bool>> index_candidates(const char *rest) {
    std::vector<std::pair<const file_index_entry *, bool>> out;
    if (!vfs_index.built) return out;
    const file_index_entry *entries = (const file_index_entry *)vfs_index.entries.items;
    const std::string plain = rest, gz = plain + ".gz";
    for (const std::string *name : {&plain, &gz}) {
        int i = vfs_index_find(name->c_str());
        for (; i >= 0 && i < vfs_index.entries.count && strcasecmp(entries[i].relative_name, name->c_str()) == 0; i++)
            out.push_back({&entries[i], name == &gz});
    }
    std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.first->source < b.first->source; });
    return out;
}

file_stream *stream_open_unless_empty(const char *name, bool *found_empty) {
    if (found_empty) *found_empty = false;
    file_stream *s = (file_stream *)mem_alloc(sizeof(file_stream));
    if (!s) return nullptr;
    std::string empty;   // the first empty file passed over
    // An open stream is taken when it holds a byte; else it is closed and noted.
    auto take = [&] {
        if (stream_peekc(s) >= 0) return true;
        if (empty.empty()) empty = s->name;
        stream_close_file(s);
        return false;
    };
    bool found = false;
    if (name[0] != '@') {
        found = stream_open_file(s, name, "rb") && take();
    } else {
        const char *rest = name + 1;
        for (int i = 0; !found && path_search_dir(i); i++) {
            std::string path = std::string(path_search_dir(i)) + rest;
            found = path.size() <= (size_t)VFS_NAME_MAX && stream_open_file(s, path.c_str(), "rb") && take();
        }
        if (!found)
            for (const auto &c : index_candidates(rest))
                if (vfs_open_entry(s, c.first, c.second) && take()) {
                    found = true;
                    break;
                }
    }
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
