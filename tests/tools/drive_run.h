// zr-drive runs of the tools' tests: the real program on a private X screen (1024 x 768 unless
// the run says otherwise) with a fresh home folder that later runs of the same record share,
// its screenshots by number, and the files it leaves.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

struct drive_run {
    temp_dir home;
    std::string out;
    int status = -1;
    std::string screen = "1024x768x24";   // the private X screen, and so the game's view
    std::string folder() const { return home.path + "/ZR Simulator/"; }
    std::string file(int n) const {
        char name[32];
        snprintf(name, sizeof name, "screenshot%03d.png", n);
        return folder() + name;
    }
    std::string config() const { return test_read_file(folder() + "config"); }
    std::string log() const { return test_read_file(folder() + "lastlog.txt"); }
    // Runs zr-drive with these options (the game's after "--"); status and output kept.
    void run(const std::vector<std::string> &options, double timeout_seconds = 300) {
        std::vector<std::string> argv = {"xvfb-run", "-a", "-s", "-screen 0 " + screen,
                                         test_binary_dir() + "/tools/zr-drive"};
        argv.insert(argv.end(), options.begin(), options.end());
        status = test_run(argv, {"ZR_HOME=" + test_binary_dir() + "/game", "XDG_DATA_HOME=" + home.path},
                          &out, timeout_seconds);
    }
};

// "--key NAME@T" for each name, 8 ticks apart from the first tick on: one key per two passes,
// as a player presses them.
inline std::vector<std::string> drive_keys(long tick, const std::vector<std::string> &names) {
    std::vector<std::string> options;
    for (const std::string &name : names) {
        options.push_back("--key");
        options.push_back(name + "@" + std::to_string(tick));
        tick += 8;
    }
    return options;
}

// zr-drive with these options (shell words) connected to the fake race server program on a free
// port, the home folder's "ZR Simulator" the game's; the server's output goes to server.txt in
// the home folder and the run's output ends with "exit N", zr-drive's exit code. The server runs
// until the drive ends (on a busy machine the run takes minutes of wall time for its seconds of
// ticks). The game starts only once the server says it listens (at most 60 s): the game's
// contact and the server's answers go by the wall clock, and a server slow to start on a busy
// machine left the game connecting until its last ticks. The shell's status.
inline int drive_online(const temp_dir &home, const std::string &options, std::string *out) {
    std::string script =
        "\"$SERVER\" --port $PORT --seconds 290 > \"$OUT/server.txt\" 2>&1 & s=$!; "
        "n=0; until grep -q '^fake-race-server: 127' \"$OUT/server.txt\" || [ $n -ge 600 ]; do sleep 0.1; "
        "n=$((n + 1)); done; "
        "xvfb-run -a -s '-screen 0 1024x768x24' \"$DRIVE\" " + options +
        " -- --connect localhost:$PORT; echo \"exit $?\"; kill -TERM $s; wait $s";
    return test_run({"sh", "-c", script},
                    {"DRIVE=" + test_binary_dir() + "/tools/zr-drive",
                     "SERVER=" + test_binary_dir() + "/tools/fake-race-server",
                     "PORT=" + std::to_string(test_free_udp_port()), "OUT=" + home.path,
                     "ZR_HOME=" + test_binary_dir() + "/game", "XDG_DATA_HOME=" + home.path},
                    out, 290);
}
