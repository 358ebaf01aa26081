// The console commands that work on files: the track information file, the camera key frames
// and their files, bike setup files, and offering a file to the race server.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/console.h"
#include "core/empty_files.h"
#include "core/net_state.h"
#include "core/settings.h"
#include "core/tick.h"
#include "core/vfs.h"
#include "net/client.h"
#include "net/reliable.h"
#include "present/camera.h"
#include "present/keycam.h"
#include "race/race.h"
#include "race/track.h"
#include "race/track_hash.h"
#include "ui/console_page.h"
#include "ui/menu.h"
#include "ui/paint_lists.h"

int console_file_name(const char *argument, char *out, size_t size) {
    while (console_is_blank(*argument)) argument++;
    size_t n = strlen(argument);
    while (n > 0 && console_is_blank(argument[n - 1])) n--;
    // The name is joined to its folder as it stands: nothing may climb out of it.
    bool good = n >= 1 && n <= CONSOLE_FILE_NAME_MAX && n < size && argument[0] != '.';
    for (size_t i = 0; good && i < n; i++) {
        unsigned char c = (unsigned char)argument[i];
        good = c >= 32 && c != 127 && c != '/' && c != '\\';
    }
    if (!good) {
        console_print("Warning: bad file name");
        return 0;
    }
    memcpy(out, argument, n);
    out[n] = 0;
    return 1;
}

// What follows a save's "saved" when the file is in place but its folder was not flushed.
static const char *console_saved_tail(int saved) {
    return saved == PATH_REPLACED_UNFLUSHED ? ", not flushed: see the log" : "";
}

// The '@' name of a file named in the argument inside a folder ("@keycam/"), or "" after the
// name was refused.
static std::string file_in(const char *folder, const char *argument) {
    char name[CONSOLE_FILE_NAME_MAX + 1];
    if (!console_file_name(argument, name, sizeof name)) return "";
    return std::string(folder) + name;
}

// --- The track information file ---

static int write_track_info(file_stream *s, void *) {
    int good = stream_printf(s, "dir=%s\n", track_name) >= 0;
    good &= stream_printf(s, "longname=%s\n", track_describe(track_name)) >= 0;
    good &= stream_printf(s, "firstlap=%d\n", race_state.first_lap_points) >= 0;
    good &= stream_printf(s, "normallap=%d\n", race_state.lap_points) >= 0;
    good &= stream_printf(s, "gatecount=%d\n", race_state.gate_count) >= 0;
    good &= stream_puts(s, "hash=") >= 0;
    for (uint8_t byte : track_hash) good &= stream_printf(s, "%02x", byte) >= 0;
    good &= stream_puts(s, "\n") >= 0;
    return good;
}

int console_cmd_savetrackinfo(const char *) {
    if (!track_name) return 1;
    std::string name = std::string("@") + track_name + ".trackinfo";
    path_note_error(0);
    int saved = path_replace_file(name.c_str(), write_track_info, nullptr);
    if (saved)
        console_printf("Track info saved to %.200s.trackinfo%s", track_name, console_saved_tail(saved));
    else
        console_printf("Warning: couldn't write track info (%s)", path_last_failure());
    return 1;
}

// --- Camera key frames ---

int console_cmd_addkey(const char *) {
    const camera &c = free_camera;
    double yaw = c.yaw / 2.0, pitch = c.pitch / 2.0;
    camera_key k = {c.x, c.y, c.z,
                    (float)(cos(yaw) * sin(pitch)), (float)(sin(yaw) * cos(pitch)),
                    (float)(-sin(yaw) * sin(pitch)), (float)(cos(yaw) * cos(pitch)),
                    (float)settings.fov.value, race_state.current_tick};
    if (camera_keys.size() >= (size_t)CONSOLE_KEYS_MAX || !camera_keys_insert(k))
        console_print("Warning: keyframe not added");
    else
        console_print("Keyframe added");
    return 1;
}

int console_cmd_deletekey(const char *) {
    size_t n = camera_keys.size();
    if (n < 2) {
        camera_keys.clear();
    } else {
        long long tick = race_state.current_tick;
        size_t next = 0;
        while (next < n && camera_keys[next].tick <= tick) next++;
        size_t gone = next == n ? n - 1 : next;
        if (next > 0 && next < n) {
            // Of the keys on either side, the one nearer in ticks; the earlier on a tie.
            long long before = tick - camera_keys[next - 1].tick, after = camera_keys[next].tick - tick;
            gone = after < before ? next : next - 1;
        }
        camera_keys.erase(camera_keys.begin() + (long)gone);
    }
    console_print("Keyframe deleted");
    return 1;
}

int console_cmd_clearkeys(const char *) {
    camera_keys.clear();
    console_print("Keyframes cleared");
    return 1;
}

int console_cmd_listkeys(const char *) {
    for (const camera_key &k : camera_keys)
        console_printf("pos = { %.2f, %.2f, %.2f }, rot = { %.2f, %.2f, %.2f, %.2f }, time = %.2f",
                       k.x, k.y, k.z, k.qx, k.qy, k.qz, k.qw, k.tick * TICK_SECONDS);
    return 1;
}

static int write_keys(file_stream *s, void *) {
    int good = 1;
    for (const camera_key &k : camera_keys)
        good &= stream_printf(s, "%.4f %.4f %.4f %.4f %.4f %.4f %.4f %.2f %d\n", k.x, k.y, k.z,
                              k.qx, k.qy, k.qz, k.qw, k.fov, k.tick) >= 0;
    return good;
}

int console_cmd_writekeys(const char *argument) {
    std::string path = file_in("@keycam/", argument);
    if (path.empty()) return 1;
    path_note_error(0);
    int saved = path_replace_file(path.c_str(), write_keys, nullptr);
    if (saved)
        console_printf("Camera keys saved%s", console_saved_tail(saved));
    else
        console_printf("Error saving camera keys (%s)", path_last_failure());
    return 1;
}

int console_read_keys(const char *path) {
    bool empty = false;
    file_stream *s = stream_open_unless_empty(path, &empty);
    if (!s) return empty ? CONSOLE_KEYS_NONE : CONSOLE_KEYS_NO_FILE;
    std::vector<camera_key> keys;
    int good = 1;
    char line[1024];
    // Line by line: a short line must not take its missing numbers from the next one.
    while (good && track_read_line(s, line, sizeof line)) {
        double v[9];
        good = console_scan(line, "ffffffffd", v) == 9 && keys.size() < (size_t)CONSOLE_KEYS_MAX;
        for (int i = 0; good && i < 8; i++) good = std::fabs(v[i]) <= FLT_MAX;
        if (!good) break;
        keys.push_back({(float)v[0], (float)v[1], (float)v[2], (float)v[3], (float)v[4], (float)v[5], (float)v[6],
                        (float)v[7], (int)v[8]});
    }
    stream_close(s);
    if (keys.empty()) return CONSOLE_KEYS_NONE;
    // In tick order whatever the file's order, so deletekey finds its neighbours: sorted once,
    // as a file in falling order would cost a move of every key read for each one.
    camera_keys_sort(keys);
    camera_keys = std::move(keys);
    return good ? CONSOLE_KEYS_READ : CONSOLE_KEYS_PART;
}

int console_cmd_readkeys(const char *argument) {
    std::string path = file_in("@keycam/", argument);
    if (path.empty()) return 1;
    int read = console_read_keys(path.c_str());
    if (read == CONSOLE_KEYS_NONE)
        console_printf("Camera keys not changed: '%.300s' holds no key frame", path.c_str() + strlen("@keycam/"));
    else
        console_print(read == CONSOLE_KEYS_READ ? "Camera keys updated" : "Error reading camera keys");
    return 1;
}

// --- Bike setup files ---

int console_cmd_readsetup(const char *argument) {
    std::string path = file_in("@setups/", argument);
    if (path.empty()) return 1;
    int read = menu_hooks.read_setup_file ? menu_hooks.read_setup_file(path.c_str()) : -1;
    if (read == 0) {
        console_printf("Setup not changed: '%.300s' holds no setting", path.c_str() + strlen("@setups/"));
        return 1;
    }
    // The paint choices follow the setup read: the bike's own list for its model, and in each
    // list the texture named ("default" when it is not listed).
    if (read > 0) menu_paint_lists_build();
    console_print(read > 0 ? "Setup updated" : "Error reading setup");
    net_client.client_info_changed = 1;
    int slot = viewed_slot;
    if (slot >= 0 && slot < RIDER_SLOTS && rider_status[slot] == 0 && rider_has_bike(slot) &&
        race_hooks.apply_setup)
        race_hooks.apply_setup(slot);
    return 1;
}

int console_cmd_writesetup(const char *argument) {
    std::string path = file_in("@setups/", argument);
    if (path.empty()) return 1;
    path_note_error(0);
    int written = menu_hooks.write_setup_file ? menu_hooks.write_setup_file(path.c_str()) : 0;
    if (written)
        console_printf("Setup written%s", console_saved_tail(written));
    else
        console_printf("Error writing setup (%s)", path_last_failure());
    return 1;
}

// --- Offering a file to the race server ---

static int name_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.';
}

int console_cmd_sendfile(const char *name) {
    static const char FOLDER[] = "@outgoing/", REQUEST[] = "namefile ";
    for (const char *p = name; *p; p++)
        if (!name_character(*p)) {
            console_print("Filename may only contain alphanumeric characters, '_' or '.'");
            return 1;
        }
    size_t n = strlen(name);
    if (sizeof FOLDER + n > sizeof net_transfer.text || sizeof REQUEST + n > sizeof net_transfer.text) {
        console_print("Filename too long");
        return 1;
    }
    if (net_transfer.file) {
        net_transfer_close();
        console_print("Stopping previous transfer");
    }
    file_stream *file = n > 0 ? stream_open((std::string(FOLDER) + name).c_str(), "rb") : nullptr;
    if (!file) {
        net_transfer.text[0] = 0;
        console_print("Can't open file");
        return 1;
    }
    // Offline the file is closed again and nothing is said to be sent.
    if (!net_connected()) {
        stream_close(file);
        console_print("Not connected to server");
        return 1;
    }
    if (net_start_file_transfer(file, name)) console_print("Sending file");
    return 1;
}
