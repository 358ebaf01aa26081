// One game's hold on a track folder while it saves there or finishes a save cut short: a lock
// (flock) on the folder, which another game on the same home waits for a while, never forever.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/folders.h"
#include "core/vfs.h"
#include "terrain/journal.h"

double terrain_journal_hold_wait = TERRAIN_JOURNAL_HOLD_WAIT;

namespace {
// A folder this game holds ('@' name), the descriptor holding its lock (-1 where the file
// system has none) and how many holders share it.
struct folder_hold {
    std::string folder;
    int fd;
    int depth;
};
std::vector<folder_hold> holds;
}  // namespace

static double hold_clock() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + t.tv_nsec / 1e9;
}

// The folder's lock, waited for until the deadline: the descriptor holding it; -1 where the
// folder can't be opened or its file system has no locks (the save goes on unheld, as before);
// -2 when another game still holds it.
static int hold_take(const std::string &real_folder, double deadline) {
    int fd = open(real_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK || hold_clock() >= deadline) {
            int busy = errno == EWOULDBLOCK;
            close(fd);
            return busy ? -2 : -1;
        }
        struct timespec pause = {0, 20 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

int terrain_journal_hold(const char *folder) {
    for (folder_hold &h : holds)
        if (h.folder == folder) {
            h.depth++;
            return 1;
        }
    char target[VFS_NAME_MAX + 1];
    std::string name = std::string(folder) + "/" + TERRAIN_JOURNAL_NAME;
    int fd = -1;
    if (path_write_target(name.c_str(), target, sizeof target)) {
        // The folder is made first, so that two first saves of a track hold the same folder.
        path_make_dirs(target);
        std::string real(target);
        real.resize(real.size() - strlen(TERRAIN_JOURNAL_NAME) - 1);
        double wait = terrain_journal_hold_wait > 0 ? terrain_journal_hold_wait : 0;
        fd = hold_take(real, hold_clock() + wait);
        if (fd == -2) {
            path_note_error(PATH_ERROR_FOLDER_BUSY);
            return 0;
        }
    }
    holds.push_back({folder, fd, 1});
    return 1;
}

void terrain_journal_release(const char *folder) {
    for (size_t i = 0; i < holds.size(); i++) {
        if (holds[i].folder != folder) continue;
        if (--holds[i].depth > 0) return;
        if (holds[i].fd >= 0) close(holds[i].fd);
        holds.erase(holds.begin() + (long)i);
        return;
    }
}
