// Shared helpers for the test programs: temporary folders, files, environment, subprocesses.
#include "tests/support/test_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// The sanitizer runtime's hook installer: weak, so a build without sanitizers links and skips.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, size_t),
                                                         void (*)(const volatile void *))
    __attribute__((weak));

// Largest size seen by the allocation hook since the last test_watch_allocations call; atomic
// because the hook can run on any thread.
static std::atomic<size_t> test_largest_block{0};

static void test_note_allocation(const volatile void *, size_t size) {
    size_t seen = test_largest_block.load();
    // compare_exchange_weak reloads seen on failure, so the loop ends once the stored value is at
    // least size or the store wins; with 100 stored, size 300 stores 300 and size 50 never enters
    // the loop.
    while (size > seen && !test_largest_block.compare_exchange_weak(seen, size)) {
    }
}

// Does nothing; the installer takes a free hook along with the malloc hook.
static void test_note_free(const volatile void *) {}

bool test_watch_allocations() {
    // The static runs its initializer once, so hooks are installed on the first call only; it is
    // false when the weak symbol is null or the installer returns 0.
    static bool installed = __sanitizer_install_malloc_and_free_hooks &&
                            __sanitizer_install_malloc_and_free_hooks(test_note_allocation, test_note_free);
    // Reset on every call, so test_largest_allocation covers only allocations made after this
    // call.
    test_largest_block = 0;
    return installed;
}

size_t test_largest_allocation() {
    return test_largest_block.load();
}

temp_dir::temp_dir() {
    const char *base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/zrtest.XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated copy.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) abort();
    path = buf.data();
}

temp_dir::~temp_dir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when the folder is already gone.
    std::filesystem::remove_all(path, ec);
}

std::string test_read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    // A file that failed to open gives no characters, so the result is "".
    ss << in.rdbuf();
    return ss.str();
}

void test_make_dirs(const std::string &path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
}

bool test_write_file(const std::string &path, const std::string &bytes) {
    auto slash = path.rfind('/');
    // slash > 0 skips a path directly under "/"; the parent folders are made before the file is
    // opened.
    if (slash != std::string::npos && slash > 0) test_make_dirs(path.substr(0, slash));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
    // True only when the open and the write both succeeded.
    return (bool)out;
}

std::vector<std::string> test_temporaries(const std::string &folder) {
    std::vector<std::string> found;
    std::error_code ec;
    // Errors end the walk instead of throwing, so a missing folder gives an empty list.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        // A match starts with '.', ends in ".zr-tmp" and is longer than 8 characters, so
        // ".x.zr-tmp" counts but "..zr-tmp" does not; names are kept relative to folder.
        if (name.size() > 8 && name[0] == '.' && name.compare(name.size() - 7, 7, ".zr-tmp") == 0)
            found.push_back(std::filesystem::relative(it->path(), folder).string());
    }
    return found;
}

bool test_file_exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Points the data, home and game variables into dir and clears the PLYX logging and option
// variables, so nothing from the outer environment reaches the code under test.
void test_isolate_home(const temp_dir &dir) {
    test_make_dirs(dir.file("xdg"));
    test_make_dirs(dir.file("home"));
    test_make_dirs(dir.file("game"));
    setenv("XDG_DATA_HOME", dir.file("xdg").c_str(), 1);
    setenv("HOME", dir.file("home").c_str(), 1);
    setenv("ZR_HOME", dir.file("game").c_str(), 1);
    unsetenv("PLYX_LOGFILE");
    unsetenv("PLYX_LOGFILE_FLAGS");
    unsetenv("PLYX_OPTIONS");
}

int test_run(const std::vector<std::string> &argv, const std::vector<std::string> &env,
             std::string *out, double timeout_seconds) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        // "-NAME" unsets NAME, "NAME=value" sets it, and entries with neither form are ignored.
        for (const std::string &e : env) {
            if (!e.empty() && e[0] == '-') {
                unsetenv(e.c_str() + 1);
            } else {
                auto eq = e.find('=');
                if (eq != std::string::npos)
                    setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
            }
        }
        std::vector<char *> args;
        for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when exec fails; 127 marks that to the parent.
        _exit(127);
    }
    close(fds[1]);
    // Nonblocking, so the parent can poll for the timeout instead of waiting in read.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    std::string text;
    auto start = std::chrono::steady_clock::now();
    int status = 0;
    bool done = false;
    for (;;) {
        char buf[4096];
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n > 0) {
            text.append(buf, (size_t)n);
            continue;
        }
        if (!done && waitpid(pid, &status, WNOHANG) == pid) done = true;
        // The loop breaks only after the child is reaped, so status is always filled before it is
        // decoded.
        if (done && n == 0) break;
        if (done && n < 0) break;  // the child is gone and the pipe is drained
        double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!done && elapsed > timeout_seconds) {
            // After the kill the loop keeps draining the pipe; the killed child reports 128 + 9 =
            // 137.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            done = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    close(fds[0]);
    if (out) *out = text;
    // Exit code, or 128 plus the signal number; -1 otherwise and when pipe or fork fails.
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

std::string test_source_dir() {
    const char *s = getenv("ZR_SOURCE_DIR");
    return s ? s : ".";
}

std::string test_binary_dir() {
    const char *s = getenv("ZR_BINARY_DIR");
    return s ? s : ".";
}

bool test_in_child_with_file_limit(long bytes, const std::function<bool()> &body) {
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        // With SIGXFSZ ignored, writes past the limit fail with an error instead of killing the
        // child; a crash in body also gives false.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit = {(rlim_t)bytes, (rlim_t)bytes};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int test_free_udp_port() {
    // Binding port 0 on loopback lets the kernel pick a free port, which getsockname reads back.
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, (sockaddr *)&a, sizeof a);
    socklen_t n = sizeof a;
    getsockname(fd, (sockaddr *)&a, &n);
    close(fd);
    return ntohs(a.sin_port);
}

long long test_bytes_read() {
    std::string io = test_read_file("/proc/self/io");
    size_t at = io.find("rchar: ");
    // rchar counts bytes this process has read through read calls; -1 when the field is missing.
    return at == std::string::npos ? -1 : atoll(io.c_str() + at + 7);
}
