// Start-up's worker: the file index, then the fixed pictures of start-up, the local rider's bike,
// the pictures and models the first race's track names and the track's heights, read on another
// thread while the main thread opens the window.
#include "game/startup_preload.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <future>
#include <set>
#include <string>
#include <thread>

#include "bike/bike_models.h"
#include "bike/rider.h"
#include "core/console.h"
#include "core/mem.h"
#include "core/settings.h"
#include "core/stream.h"
#include "core/vfs.h"
#include "core/widget_data.h"
#include "gfx/image.h"
#include "gfx/model.h"
#include "net/client.h"
#include "platform/plyx.h"
#include "race/track.h"
#include "terrain/terrain.h"

namespace {

struct preload_state {
    std::thread worker;
    std::promise<void> index_built;
    std::future<void> index_wait;
    log_held_lines index_lines = {nullptr, 0};
    bool index_written = false;
};

preload_state *preload = nullptr;   // while a worker runs or its index lines wait

// The fonts, the HUD's pictures and the title picture.
const char *const START_PICTURES[] = {"@font.png",  "@numbers.png",  "@numbers-condensed.png", "@tach.png",
                                      "@shifter.png", "@pitboard.png", "@title.png"};

// One file read ahead; 1 when it was. Whatever reading it says to the console or the log belongs
// where the main thread reads it, so a file that said anything is dropped and read again there.
int read_file_ahead(const char *name, int is_model) {
    if (name[0] == '!') name++;
    int said = 0;
    log_held_lines logged = {nullptr, 0};
    console_mute(&said);
    plyx_log_hold(&logged);
    int ok = is_model ? model_prepare(name) : image_prepare_png(name);
    plyx_log_hold(nullptr);
    console_mute(nullptr);
    if (ok && (said || logged.length)) {
        if (is_model)
            model_forget_prepared(name);
        else
            image_forget_prepared(name);
    }
    free(logged.text);
    return ok;
}

// A picture, or a model with the level-of-detail versions model_load attaches to it.
void read_ahead(const char *name, int is_model) {
    if (!read_file_ahead(name, is_model) || !is_model) return;
    for (const std::string &version : model_lod_names(name + (name[0] == '!'))) read_file_ahead(version.c_str(), 1);
}

// The track's files that name pictures and models: "@name.png" and "@name.jm" anywhere in a word
// ("texture=@roost.png", "#d02020#@flag.png").
const char *const TRACK_NAMING_FILES[] = {"lighting", "timing_gates", "tileinfo", "texturelist", "decals",
                                          "flaggers", "billboards", "statues"};

bool ends_with(const std::string &text, const char *end) {
    size_t n = strlen(end);
    return text.size() > n && text.compare(text.size() - n, n, end) == 0;
}

// The pictures and models the first race's track names, read ahead once each, and its map.
void read_track(const std::string &track) {
    std::set<std::string> seen;
    for (const char *file : TRACK_NAMING_FILES) {
        std::string path = "@" + track + "/" + file;
        file_stream *s = stream_open(path.c_str(), "rb");
        if (!s) continue;
        int64_t left = stream_remaining(s);
        std::string text((size_t)(left >= 0 && left < STARTUP_PRELOAD_FILE_MAX ? left : STARTUP_PRELOAD_FILE_MAX), '\0');
        int got = stream_read(s, text.data(), (int)text.size());
        stream_close(s);
        text.resize(got > 0 ? (size_t)got : 0);
        size_t at = 0;
        while ((at = text.find('@', at)) != std::string::npos && seen.size() < STARTUP_PRELOAD_NAMES_MAX) {
            size_t end = text.find_first_of(" \t\r\n\"", at);
            std::string name = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at += name.size();
            bool model = ends_with(name, ".jm");
            if ((model || ends_with(name, ".png")) && seen.insert(name).second) read_ahead(name.c_str(), model);
        }
    }
    read_ahead(("@" + track + "/map.png").c_str(), 0);
}

// The bike the local rider of a race named on the command line loads first, as the race reset
// chooses it.
void read_local_bike() {
    const char *textures[4] = {settings.bike_texture, settings.wheel_texture, settings.rider_texture,
                               settings.head_texture};
    for (const char *&t : textures)
        if (!t[0]) t = nullptr;
    int said = 0;
    console_mute(&said);   // a bike that is not in the table is named where the race loads it
    const char *model = bike_model_alias(choice_text(&settings.bike));
    if (model) bike_list_files(model, textures, read_ahead);
    console_mute(nullptr);
}

void work(bool race, std::string track) {
    plyx_log_hold(&preload->index_lines);
    vfs_build_index();
    plyx_log_hold(nullptr);
    preload->index_built.set_value();
    for (const char *name : START_PICTURES) read_ahead(name, 0);
    if (!race) return;
    read_local_bike();
    read_track(track);
    terrain_prepare_heights(("@" + track).c_str());
}

}  // namespace

void startup_preload_begin() {
    // The allocation tracker is for one thread only; start-up reads in turn then.
    mem_free(mem_alloc(1));   // the tracker decides at the first allocation
    if (preload || mem_tracker.state == 1) return;
    preload = new preload_state;
    preload->index_wait = preload->index_built.get_future();
    bool race = track_name && !run_options.demo_file && !connect_address;
    try {
        preload->worker = std::thread(work, race, std::string(race ? track_name : ""));
    } catch (...) {
        delete preload;
        preload = nullptr;
    }
}

void startup_preload_index() {
    if (!preload || preload->index_written) return;
    preload->index_wait.wait();
    plyx_log_write_held(&preload->index_lines);
    preload->index_written = true;
}

void startup_preload_end() {
    if (preload && preload->worker.joinable()) preload->worker.join();
}

void startup_preload_free() {
    if (!preload) return;
    startup_preload_end();
    free(preload->index_lines.text);   // start-up stopped before the index's step: never shown
    delete preload;
    preload = nullptr;
    image_forget_prepared(nullptr);
    model_forget_prepared(nullptr);
    terrain_forget_prepared();
}
