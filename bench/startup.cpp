// Start-up: the real program from its start to its first drawn race frame on "tracks/practice"
// and "tracks/hillside", against a bare SDL window and OpenGL context opened the same way and
// swapped once, both timed from the same start in the same run (target: at most 2 x). Each run
// is a fresh process (this program started again as a child), which writes a byte on a pipe
// when its frame is finished.
#include <GL/gl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "game/config.h"
#include "game/frame_loop.h"

// Tells the parent the frame is done and leaves at once (nothing after it is timed).
[[noreturn]] static void signal_done() {
    glFinish();
    const char *fd = getenv("ZR_BENCH_FD");
    char byte = 1;
    if (fd && write(atoi(fd), &byte, 1) != 1) _exit(2);
    _exit(0);
}

// The program itself: start-up with a race on the track, then its first frame.
static int child_game(const char *track) {
    char name[] = "zr", option[] = "--track";
    std::string folder = track;
    char *argv[] = {name, option, folder.data(), nullptr};
    int code = 1;
    if (game_startup(3, argv, &code) != STARTUP_RUN || !frame_draw()) return 1;
    signal_done();
}

// The window alone, as the program opens it (the first display mode, full screen, 16-bit colour
// and depth), cleared and swapped once.
static int child_bare() {
    config_build_video_modes(plyx_display_modes());
    int width = 0, height = 0;
    config_video_mode_size(0, &width, &height);
    window_context *w = plyx_gl_open("ZR Simulator", width, height, 16 | OPEN_FULLSCREEN, 0, 16, 0, 0);
    if (!w || !bench_begin_frame(w)) return 1;
    glClearColor(0.196078f, 0.6f, 0.8f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!plyx_gl_end_frame(w)) return 1;
    signal_done();
}

// One child run: seconds from before the start to the byte, or -1 when it failed.
static double run_child(const std::vector<std::string> &args) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        setenv("ZR_BENCH_FD", std::to_string(fds[1]).c_str(), 1);
        std::vector<char *> argv;
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv("/proc/self/exe", argv.data());
        _exit(127);
    }
    close(fds[1]);
    char byte = 0;
    ssize_t got = pid > 0 ? read(fds[0], &byte, 1) : -1;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(fds[0]);
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    return got == 1 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

int main(int argc, char **argv) {
    if (argc == 3 && strcmp(argv[1], "game") == 0) return child_game(argv[2]);
    if (argc == 2 && strcmp(argv[1], "bare") == 0) return child_bare();
    bench_dir dir;
    setenv("XDG_DATA_HOME", dir.path.c_str(), 1);
    const int runs = 7;
    int failed = 0;
    for (const char *track : {"tracks/practice", "tracks/hillside"}) {
        // A first run of each, untimed: the files in the page cache, the home folder made.
        run_child({argv[0], "game", track});
        run_child({argv[0], "bare"});
        std::vector<double> game, bare;
        for (int k = 0; k < runs; k++) {
            double g = run_child({argv[0], "game", track}), b = run_child({argv[0], "bare"});
            if (g < 0 || b < 0) {
                printf("a start-up run on %s failed\n", track);
                return 1;
            }
            game.push_back(g);
            bare.push_back(b);
        }
        std::string what = std::string("start to the first race frame on ") + track;
        failed |= bench_report(what.c_str(), "the program", bench_stats_of(game), "window and context alone",
                               bench_stats_of(bare), 2.0);
    }
    return failed;
}
