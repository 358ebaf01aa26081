// "/readkeys" of the most key frames a file may hold (65,536) written in falling tick order,
// against the same keys in rising order. Target: falling at most 1.5 x rising.
#include <string>

#include "bench/bench.h"
#include "present/keycam.h"
#include "ui/console_page.h"

static std::string keys_text(bool falling) {
    std::string text;
    char line[128];
    for (int i = 0; i < CONSOLE_KEYS_MAX; i++) {
        int tick = falling ? CONSOLE_KEYS_MAX - i : i;
        snprintf(line, sizeof line, "%d.5000 2.0000 -3.0000 0.0000 0.7071 0.0000 0.7071 90.00 %d\n", i, tick);
        text += line;
    }
    return text;
}

int main() {
    bench_dir dir;
    std::string rising = dir.file("rising"), falling = dir.file("falling");
    FILE *f = fopen(rising.c_str(), "wb");
    FILE *g = fopen(falling.c_str(), "wb");
    if (!f || !g) return 1;
    std::string a = keys_text(false), b = keys_text(true);
    fwrite(a.data(), 1, a.size(), f);
    fwrite(b.data(), 1, b.size(), g);
    fclose(f);
    fclose(g);
    auto read = [](const std::string &path) {
        if (console_read_keys(path.c_str()) != CONSOLE_KEYS_READ || camera_keys.size() != (size_t)CONSOLE_KEYS_MAX)
            exit(1);
    };
    bench_stats up = bench_runs(9, [&] { read(rising); });
    bench_stats down = bench_runs(9, [&] { read(falling); });
    return bench_report("readkeys of 65,536 keys", "falling", down, "rising", up, 1.5);
}
