// zr-drive's options read into its script: keys, pointer moves and glides, buttons, the wheel,
// typed text and screenshots, each at a tick of the scripted clock.
#include "tools/zr-drive/drive_script.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bike/rider.h"
#include "terrain/journal.h"

namespace {

// A path of the pointer from one spot to another over ticks a..b.
struct glide_request {
    int x0, y0, x1, y1;
    long a, b;
};

int read_long(const std::string &text, long low, long high, long *out) {
    if (text.empty()) return 0;
    char *end;
    long v = strtol(text.c_str(), &end, 10);
    if (*end || v < low || v > high) return 0;
    *out = v;
    return 1;
}

int read_tick(const std::string &text, long *out) {
    return read_long(text, 0, DRIVE_TICK_MAX, out);
}

// "A-B" with A < B.
int read_range(const std::string &text, long *a, long *b) {
    size_t dash = text.find('-');
    return dash != std::string::npos && read_tick(text.substr(0, dash), a) &&
           read_tick(text.substr(dash + 1), b) && *b > *a;
}

// "X,Y" in window pixels.
int read_spot(const std::string &text, int *x, int *y) {
    size_t comma = text.find(',');
    long vx, vy;
    if (comma == std::string::npos ||
        !read_long(text.substr(0, comma), -DRIVE_PIXEL_MAX, DRIVE_PIXEL_MAX, &vx) ||
        !read_long(text.substr(comma + 1), -DRIVE_PIXEL_MAX, DRIVE_PIXEL_MAX, &vy))
        return 0;
    *x = (int)vx;
    *y = (int)vy;
    return 1;
}

// "X0,Y0:X1,Y1".
int read_path(const std::string &text, glide_request *g) {
    size_t colon = text.find(':');
    return colon != std::string::npos && read_spot(text.substr(0, colon), &g->x0, &g->y0) &&
           read_spot(text.substr(colon + 1), &g->x1, &g->y1);
}

// "left", "middle" or "right": the SDL button, or 0.
int read_button(const std::string &text) {
    if (text == "left") return SDL_BUTTON_LEFT;
    if (text == "middle") return SDL_BUTTON_MIDDLE;
    if (text == "right") return SDL_BUTTON_RIGHT;
    return 0;
}

// Splits "WHAT@WHEN" at the last '@'; WHAT is not empty.
int split_at(const std::string &v, std::string *what, std::string *when) {
    size_t at = v.rfind('@');
    if (at == std::string::npos || at == 0) return 0;
    *what = v.substr(0, at);
    *when = v.substr(at + 1);
    return 1;
}

drive_input key_input(long tick, const std::string &name, int pressed) {
    drive_input in = {tick, name, pressed, {}};
    return in;
}

drive_input event_input(long tick, const SDL_Event &e) {
    drive_input in = {tick, "", 0, e};
    return in;
}

SDL_Event button_event(int button, int down) {
    SDL_Event e = {};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = (Uint8)button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    return e;
}

// The text as SDL hands it over: events of at most 31 bytes, never cut inside a character.
void add_text(drive_script *s, long tick, const std::string &text) {
    const size_t room = SDL_TEXTINPUTEVENT_TEXT_SIZE - 1;
    for (size_t at = 0; at < text.size();) {
        size_t n = std::min(room, text.size() - at);
        while (n > 1 && at + n < text.size() && ((unsigned char)text[at + n] & 0xC0) == 0x80) n--;
        SDL_Event e = {};
        e.type = SDL_TEXTINPUT;
        memcpy(e.text.text, text.data() + at, n);
        s->inputs.push_back(event_input(tick, e));
        at += n;
    }
}

// One pointer step per pass along the path: the start in a's pass, then the spot of each later
// pass's last tick, the end in b's pass.
void add_glide(drive_script *s, const glide_request &g) {
    s->pointer_steps.push_back({g.a, g.x0, g.y0});
    long first = drive_pass_of(g.a, s->pass_ticks), last = drive_pass_of(g.b, s->pass_ticks);
    for (long pass = first + 1; pass < last; pass++) {
        long t = pass * s->pass_ticks;
        double f = (double)(t - g.a) / (double)(g.b - g.a);
        int x = (int)lround(g.x0 + (g.x1 - g.x0) * f), y = (int)lround(g.y0 + (g.y1 - g.y0) * f);
        s->pointer_steps.push_back({t, x, y});
    }
    s->pointer_steps.push_back({g.b, g.x1, g.y1});
}

// One option with its value: 1, or 0 when it is unknown or malformed.
int parse_option(const std::string &a, const std::string &v, drive_script *s,
                 std::vector<glide_request> *glides) {
    std::string what, when;
    long t, b;
    if (a == "--pass-ticks") return read_long(v, 1, 16, &s->pass_ticks);
    if (a == "--hide-slot") return read_long(v, 0, RIDER_SLOTS - 1, &s->hidden_slot);
    if (a == "--quit") return read_tick(v, &s->quit_tick);
    if (a == "--stick") {
        if (v.empty() || v.size() > DRIVE_STICK_NAME_MAX) return 0;
        s->stick = v;
        return 1;
    }
    if (a == "--shot") {
        if (!read_tick(v, &t)) return 0;
        s->shots.push_back(t);
        return 1;
    }
    if (a == "--fail-write") {
        // NAME or NAME:STEP, the step named as the game's messages name it.
        static const char *const steps[] = {"create", "write", "flush", "rename"};
        size_t colon = v.rfind(':');
        std::string name = colon == std::string::npos ? v : v.substr(0, colon);
        int step = colon == std::string::npos ? PATH_STEP_OPEN : 0;
        for (int k = 0; k < 4 && step == 0; k++)
            if (v.substr(colon + 1) == steps[k]) step = PATH_STEP_OPEN + k;
        if (name.empty() || name.find('/') != std::string::npos || step == 0) return 0;
        s->fail_writes.push_back({name, step});
        return 1;
    }
    if (a == "--fail-read") {
        // A file name (in any folder) that is there but can't be read, as one of another user.
        if (v.empty() || v.find('/') != std::string::npos) return 0;
        s->fail_reads.push_back(v);
        return 1;
    }
    if (a == "--kill-save") {
        // NAME:STEP, a track file written or renamed by the Save, or the journal put in place
        // ("terrain.journal:write"), flushed to the disk in its folder ("terrain.journal:flush")
        // or removed ("terrain.journal:remove").
        size_t colon = v.rfind(':');
        if (colon == std::string::npos) return 0;
        std::string name = v.substr(0, colon), step = v.substr(colon + 1);
        if (name == TERRAIN_JOURNAL_NAME && (step == "write" || step == "flush" || step == "remove")) {
            s->kill_step = step == "write"   ? TERRAIN_JOURNAL_STEP_JOURNAL
                           : step == "flush" ? TERRAIN_JOURNAL_STEP_FLUSH
                                             : TERRAIN_JOURNAL_STEP_CLEAN;
            s->kill_file = -1;
            return 1;
        }
        for (int k = 0; k < TERRAIN_JOURNAL_FILES_MAX; k++)
            if (name == terrain_journal_files[k] && (step == "write" || step == "rename")) {
                s->kill_step = step == "write" ? TERRAIN_JOURNAL_STEP_WRITE : TERRAIN_JOURNAL_STEP_RENAME;
                s->kill_file = k;
                return 1;
            }
        return 0;
    }
    if (a == "--fail-cause") {
        // The system's cause the failing writes report, as the game's messages word it.
        if (v == "no-space") s->fail_errno = ENOSPC;
        else if (v == "read-only") s->fail_errno = EROFS;
        else if (v == "permission") s->fail_errno = EACCES;
        else return 0;
        return 1;
    }
    if (!split_at(v, &what, &when)) return 0;
    if (a == "--key" || a == "--hold") {
        if (a == "--key") {
            if (!read_tick(when, &t)) return 0;
            b = t + 1;
        } else if (!read_range(when, &t, &b)) {
            return 0;
        }
        s->inputs.push_back(key_input(t, what, 1));
        s->inputs.push_back(key_input(b, what, 0));
        return 1;
    }
    if (a == "--move") {
        glide_request g = {};
        if (!read_spot(what, &g.x0, &g.y0) || !read_tick(when, &t)) return 0;
        s->pointer_steps.push_back({t, g.x0, g.y0});
        return 1;
    }
    if (a == "--glide") {
        glide_request g = {};
        if (!read_path(what, &g) || !read_range(when, &g.a, &g.b)) return 0;
        glides->push_back(g);
        return 1;
    }
    if (a == "--click" || a == "--press") {
        int button = read_button(what);
        if (!button) return 0;
        if (a == "--click") {
            if (!read_tick(when, &t)) return 0;
            b = t + 1;
        } else if (!read_range(when, &t, &b)) {
            return 0;
        }
        s->inputs.push_back(event_input(t, button_event(button, 1)));
        s->inputs.push_back(event_input(b, button_event(button, 0)));
        return 1;
    }
    if (a == "--drag") {
        size_t colon = what.find(':');
        glide_request g = {};
        int button = colon == std::string::npos ? 0 : read_button(what.substr(0, colon));
        if (!button || !read_path(what.substr(colon + 1), &g) || !read_range(when, &g.a, &g.b))
            return 0;
        glides->push_back(g);
        s->inputs.push_back(event_input(g.a, button_event(button, 1)));
        s->inputs.push_back(event_input(g.b, button_event(button, 0)));
        return 1;
    }
    if (a == "--wheel") {
        long notches;
        if (!read_long(what, -DRIVE_WHEEL_MAX, DRIVE_WHEEL_MAX, &notches) || notches == 0 ||
            !read_tick(when, &t))
            return 0;
        SDL_Event e = {};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = (Sint32)notches;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        s->inputs.push_back(event_input(t, e));
        return 1;
    }
    if (a == "--axis") {
        size_t eq = what.find('=');
        long axis, value;
        if (eq == std::string::npos || !read_long(what.substr(0, eq), 0, DRIVE_STICK_AXES - 1, &axis) ||
            !read_long(what.substr(eq + 1), -32768, 32767, &value) || !read_tick(when, &t))
            return 0;
        s->axis_steps.push_back({t, (int)axis, (int)value});
        return 1;
    }
    if (a == "--type") {
        if (!read_tick(when, &t)) return 0;
        add_text(s, t, what);
        return 1;
    }
    return 0;
}

}  // namespace

long drive_pass_of(long tick, long pass_ticks) {
    long pass = (tick + pass_ticks - 1) / pass_ticks;
    return pass < 1 ? 1 : pass;
}

int drive_input_uses_pointer(const drive_input &in) {
    if (!in.key.empty()) return in.pressed;
    Uint32 t = in.event.type;
    return t == SDL_MOUSEBUTTONDOWN || t == SDL_MOUSEBUTTONUP || t == SDL_MOUSEWHEEL;
}

int drive_parse(int argc, char **argv, drive_script *s) {
    std::vector<glide_request> glides;
    int i = 1;
    for (; i < argc && strcmp(argv[i], "--") != 0; i++) {
        if (i + 1 >= argc) return 0;
        std::string a = argv[i], v = argv[++i];
        if (!parse_option(a, v, s, &glides)) return 0;
    }
    if (s->quit_tick < 0) return 0;
    // Axis values need the joystick they move.
    if (!s->axis_steps.empty() && s->stick.empty()) return 0;
    s->game_argument = i;
    // The paths step once per pass: their steps wait for the pass length.
    for (const glide_request &g : glides) add_glide(s, g);
    auto by_tick = [](const auto &x, const auto &y) { return x.tick < y.tick; };
    std::stable_sort(s->inputs.begin(), s->inputs.end(), by_tick);
    std::stable_sort(s->pointer_steps.begin(), s->pointer_steps.end(), by_tick);
    std::stable_sort(s->axis_steps.begin(), s->axis_steps.end(), by_tick);
    return 1;
}
