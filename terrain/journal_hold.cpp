// One game's locks on a track folder: shared while it reads the track's files, exclusive while it
// saves there or finishes a save cut short; another game on the same home waits for a while,
// never forever.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "core/folders.h"
#include "core/vfs.h"
#include "terrain/journal.h"

double terrain_journal_hold_wait = TERRAIN_JOURNAL_HOLD_WAIT;

namespace {
// A folder this game holds ('@' name), the descriptor holding its lock (-1 where the file
// system has none), the lock's mode and how many holders share it.
struct folder_lock {
    std::string folder;
    int fd;
    terrain_folder_mode mode;
    int depth;
};
// The start-up's read-ahead reads on a thread of its own.
std::mutex locks_guard;
std::vector<folder_lock> locks;
}  // namespace

static double lock_clock() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + t.tv_nsec / 1e9;
}

static void lock_pause() {
    struct timespec pause = {0, 20 * 1000 * 1000};
    nanosleep(&pause, nullptr);
}

// The folder's lock in the mode, waited for until the deadline: the descriptor holding it; -1
// where the folder can't be opened or its file system has no locks (the save or read goes on
// unlocked, as before); -2 when another game still holds it.
static int lock_take(const std::string &real_folder, terrain_folder_mode mode, double deadline) {
    int fd = open(real_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    int how = mode == TERRAIN_FOLDER_EXCLUSIVE ? LOCK_EX : LOCK_SH;
    for (;;) {
        if (flock(fd, how | LOCK_NB) == 0) return fd;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK || lock_clock() >= deadline) {
            int busy = errno == EWOULDBLOCK;
            close(fd);
            return busy ? -2 : -1;
        }
        lock_pause();
    }
}

static folder_lock *lock_of(const char *folder) {
    for (folder_lock &l : locks)
        if (l.folder == folder) return &l;
    return nullptr;
}

int terrain_folder_lock(const char *folder, terrain_folder_mode mode) {
    double deadline = lock_clock() + (terrain_journal_hold_wait > 0 ? terrain_journal_hold_wait : 0);
    std::unique_lock<std::mutex> guard(locks_guard);
    // This game's own read of the folder (the read-ahead's) is waited for as another game's:
    // a lock is never turned from shared to exclusive, which flock does not do in one step.
    for (folder_lock *l; (l = lock_of(folder)) && l->mode == TERRAIN_FOLDER_SHARED && mode == TERRAIN_FOLDER_EXCLUSIVE;) {
        if (lock_clock() >= deadline) {
            path_note_error(PATH_ERROR_FOLDER_BUSY);
            return 0;
        }
        guard.unlock();
        lock_pause();
        guard.lock();
    }
    if (folder_lock *l = lock_of(folder)) {
        l->depth++;
        return 1;
    }
    char target[VFS_NAME_MAX + 1];
    std::string name = std::string(folder) + "/" + TERRAIN_JOURNAL_NAME;
    int fd = -1;
    if (path_write_target(name.c_str(), target, sizeof target)) {
        std::string real(target);
        real.resize(real.size() - strlen(TERRAIN_JOURNAL_NAME) - 1);
        // The folder is made first, so that two first saves of a track hold the same folder.
        if (mode == TERRAIN_FOLDER_EXCLUSIVE) path_make_dirs(target);
        guard.unlock();
        fd = lock_take(real, mode, deadline);
        guard.lock();
        if (fd == -2) {
            path_note_error(PATH_ERROR_FOLDER_BUSY);
            return 0;
        }
        // Another thread of this game took it meanwhile: shared with it.
        if (folder_lock *l = lock_of(folder)) {
            if (fd >= 0) close(fd);
            l->depth++;
            return 1;
        }
    }
    locks.push_back({folder, fd, mode, 1});
    return 1;
}

void terrain_folder_unlock(const char *folder) {
    std::lock_guard<std::mutex> guard(locks_guard);
    for (size_t i = 0; i < locks.size(); i++) {
        if (locks[i].folder != folder) continue;
        if (--locks[i].depth > 0) return;
        if (locks[i].fd >= 0) close(locks[i].fd);
        locks.erase(locks.begin() + (long)i);
        return;
    }
}

int terrain_folder_locked(const char *folder) {
    std::lock_guard<std::mutex> guard(locks_guard);
    return lock_of(folder) != nullptr;
}
