// Fuzz target "console_line": lines typed into the console, offline, in a private home.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/console.h"
#include "fuzz/fuzz.h"
#include "game/entry.h"
#include "present/keycam.h"
#include "ui/console_page.h"

// Every line of the input (split at line feeds, each cut at a zero byte) run as the console runs
// a typed line, on the splash: no track and no rider.
void fuzz_console_line(const uint8_t *data, size_t size) {
    fuzz_setup();
    startup_install_hooks();
    std::string text((const char *)data, size);
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        console_run_line(line.c_str());
        at = end + 1;
    }
    camera_keys.clear();
    console_clear();
    fuzz_purge();
    // The files the commands wrote go, so a long run does not fill the private folder.
    std::error_code ignored;
    std::filesystem::remove_all(std::string(getenv("XDG_DATA_HOME")) + "/ZR Simulator", ignored);
}
