// Files that are there but could not be read: said once with their cause, and never written over.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/vfs.h"

std::vector<std::string> path_fail_reads;
int path_fail_read_errno = EACCES;

namespace {

struct unread_note {
    std::string path;
    int err;
};

std::mutex unread_lock;
std::vector<unread_note> unread_notes;

}  // namespace

// Compares only the part after the last '/', so "/home/u/a.trk" matches a rule "a.trk"; the stat
// call keeps a missing file missing rather than failing it with the hook's errno.
int path_read_fails(const char *path) {
    if (path_fail_reads.empty()) return 0;
    const char *slash = strrchr(path, '/');
    const char *base = slash ? slash + 1 : path;
    struct stat st;
    for (const std::string &name : path_fail_reads)
        if (name == base && stat(path, &st) == 0) return path_fail_read_errno;
    return 0;
}

void path_note_unreadable(const char *path, int err, const char *why) {
    std::string cause = why ? why : path_error_reason(err);
    {
        std::lock_guard<std::mutex> hold(unread_lock);
        size_t i = 0;
        while (i < unread_notes.size() && unread_notes[i].path != path) i++;
        if (i == unread_notes.size())
            unread_notes.push_back({path, err});
        else if (unread_notes[i].err == err)
            return;   // said already
        else
            unread_notes[i].err = err;
    }
    // Printed after the lock is released, so the console call never runs under unread_lock.
    console_printf("Warning: can't read '%s' (%s); it is not written over\n", path, cause.c_str());
}

int path_unreadable(const char *path) {
    std::lock_guard<std::mutex> hold(unread_lock);
    for (const unread_note &n : unread_notes)
        if (n.path == path) return n.err;
    return 0;
}

void path_forget_unreadable(const char *path) {
    std::lock_guard<std::mutex> hold(unread_lock);
    for (size_t i = 0; i < unread_notes.size(); i++)
        if (unread_notes[i].path == path) {
            // Removing the first match is enough, since path_note_unreadable never stores a path
            // twice.
            unread_notes.erase(unread_notes.begin() + (long)i);
            return;
        }
}
