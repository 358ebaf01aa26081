// zr-drive: runs the program itself on a scripted clock with scripted keys, mouse and typed
// text, so that the same command gives the same ticks, events and pictures on every run.
//
//   zr-drive [--pass-ticks N] [--key NAME@T]... [--hold NAME@A-B]... [--move X,Y@T]...
//            [--glide X0,Y0:X1,Y1@A-B]... [--click BUTTON@T]... [--press BUTTON@A-B]...
//            [--drag BUTTON:X0,Y0:X1,Y1@A-B]... [--wheel N@T]... [--type TEXT@T]...
//            [--shot T]... [--hide-slot SLOT] [--stick NAME [--axis A=V@T]...]
//            [--fail-write NAME[:STEP]]... [--fail-cause CAUSE] [--fail-read NAME]...
//            [--kill-save NAME:STEP]
//            --quit T [-- ZR-OPTIONS]
//
// Each pass of the frame loop advances the clock by exactly N ticks (default 4): it draws, reads
// the pointer, then takes the events of its ticks. A key is pressed in its tick and released in
// the next (--key) or held over a range (--hold); Tab, Enter, Esc, Backspace and Delete also type
// their control character and the digit keys their digit, as the platform does; letters are typed
// with --type. The pointer moves (window pixels) before the pass that holds the tick, so a move and
// a click at one tick click where the pointer went; the game reads the pointer once a pass, before
// the pass's events, so a move later in a pass than a click, wheel turn or key press of that pass
// waits for the next pass and every input acts where the pointer was at its tick (a key let go and
// typed text don't hold the pointer back). A glide steps once per pass, a drag moves,
// presses, glides and releases. BUTTON is left, middle or right; --wheel turns N notches (positive
// away from the player). Buttons, wheel and text go through the platform's own translation and
// input devices; only their time is scripted. --shot saves the frame drawn in its tick's pass as
// a numbered screenshot. Real window events are pumped and dropped. At the quit tick the normal
// shutdown runs and the exit code is the game's; a game that ends before says at which tick. A
// pointer that cannot be moved (a video driver without one) stops the run with exit code 2.
// --hide-slot leaves that slot's bike and rider out of every picture. --stick attaches a virtual
// joystick of that name (4 axes, 4 buttons, every axis at 0) before the game starts, as a player's
// joystick is there before the window opens; --axis sets its axis A to V (-32768..32767) before
// the pass that holds tick T, and the platform reads it as it reads any joystick. --fail-write
// makes every write of a file named NAME (in any folder) fail at its STEP (create, write, flush or
// rename; create when none is given) as on a full disk, or with the cause --fail-cause names
// (no-space, read-only or permission). --fail-read makes every file named NAME that is there fail
// to open for reading ("permission denied"), as a file of another user with mode 000 does.
// --kill-save kills the game (SIGKILL) as the track's Save
// reaches the step: a file of the track written to its temporary or renamed into place
// ("statues:write", "terrain.hf:rename"), or its journal put in place, flushed in its folder or
// removed ("terrain.journal:write", "terrain.journal:flush", "terrain.journal:remove").
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <deque>
#include <vector>

#include "bike/rider.h"
#include "core/frame_io.h"
#include "core/globals.h"
#include "core/tick.h"
#include "game/controls.h"
#include "game/entry.h"
#include "game/frame_capture.h"
#include "game/frame_loop.h"
#include "platform/plyx.h"
#include "platform/plyx_sdl.h"
#include "present/scene.h"
#include "terrain/journal.h"
#include "tools/zr-drive/drive_script.h"

namespace {

// An input code at its tick, or an event of the mouse or keyboard for the platform.
struct scripted_event {
    long tick;
    uint32_t code;
    int pressed;
    const SDL_Event *device;   // null: the code itself
};

std::vector<scripted_event> script;
size_t next_scripted = 0;
std::deque<input_event> translated;   // codes of a device event not yet taken
int pointer_x = -1, pointer_y = -1;   // where the script last put the pointer
double fake_now = 0;

double drive_now() {
    return fake_now;
}

void drive_sleep(double) {}

// Drops whatever the real window queued, so nothing outside the script reaches the game.
void drop_real_events(window_context *w) {
    if (!w) return;
    plyx_pump_messages(w);
    uint32_t code;
    int pressed;
    while (FRAME_PLATFORM.next_event(w, &code, &pressed)) {
    }
}

// A device event reaches the devices as the pump hands it over, and its codes wait to be taken.
void deliver_device_event(const SDL_Event *scripted) {
    SDL_Event e = *scripted;
    e.common.timestamp = SDL_GetTicks();
    if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
        e.button.windowID = SDL_GetWindowID(game_window->window);
        e.button.x = pointer_x;
        e.button.y = pointer_y;
    } else if (e.type == SDL_MOUSEWHEEL) {
        e.wheel.windowID = SDL_GetWindowID(game_window->window);
    } else if (e.type == SDL_TEXTINPUT) {
        e.text.windowID = SDL_GetWindowID(game_window->window);
    }
    input_event out[SDL_TEXTINPUTEVENT_TEXT_SIZE];
    int n = plyx_translate_event(&e, out, SDL_TEXTINPUTEVENT_TEXT_SIZE, SDL_GetTicks64());
    for (int i = 0; i < n; i++) translated.push_back(out[i]);
    plyx_input_device_event(game_window, &e);
}

// The next scripted input code stamped no later than the time (seconds): 1, or 0.
int take_scripted(double until, uint32_t *code, int *pressed) {
    for (;;) {
        if (!translated.empty()) {
            *code = translated.front().code;
            *pressed = translated.front().pressed;
            translated.pop_front();
            return 1;
        }
        if (next_scripted >= script.size()) return 0;
        const scripted_event &e = script[next_scripted];
        if (e.tick * TICK_SECONDS > until + 1e-9) return 0;
        next_scripted++;
        if (!e.device) {
            *code = e.code;
            *pressed = e.pressed;
            return 1;
        }
        deliver_device_event(e.device);
    }
}

int drive_next_event(window_context *w, uint32_t *code, int *pressed) {
    drop_real_events(w);
    return take_scripted(fake_now, code, pressed);
}

int drive_next_event_before(window_context *w, uint32_t *code, int *pressed, int seconds,
                            int microseconds) {
    drop_real_events(w);
    return take_scripted(seconds + microseconds * 1e-6, code, pressed);
}

int usage() {
    fprintf(stderr,
            "usage: zr-drive [--pass-ticks N] [--key NAME@T]... [--hold NAME@A-B]... "
            "[--move X,Y@T]... [--glide X0,Y0:X1,Y1@A-B]... [--click BUTTON@T]... "
            "[--press BUTTON@A-B]... [--drag BUTTON:X0,Y0:X1,Y1@A-B]... [--wheel N@T]... "
            "[--type TEXT@T]... [--shot T]... [--hide-slot SLOT] [--stick NAME [--axis A=V@T]...] "
            "[--fail-write NAME[:STEP]]... [--fail-cause CAUSE] [--fail-read NAME]... [--kill-save NAME:STEP] "
            "--quit T [-- ZR-OPTIONS]\n");
    return 2;
}

// The character a key types besides its key code, or 0.
uint32_t control_character(uint32_t code) {
    // The digit row, 1 to 9 then 0: the number keys pick the trackside cameras.
    if (code >= EVENT_KEY + 0x02 && code <= EVENT_KEY + 0x0B)
        return code == EVENT_KEY + 0x0B ? '0' : '1' + (code - EVENT_KEY - 0x02);
    switch (code - EVENT_KEY) {
    case 0x0E: return 8;
    case 0x0F: return 9;
    case 0x1C: return 13;
    case 0x01: return 27;
    case 0x153: return 127;
    default: return 0;
    }
}

// The script's inputs as codes and device events: 0 with a message for an unknown key name.
int build_script(const drive_script &s) {
    for (const drive_input &in : s.inputs) {
        if (in.key.empty()) {
            script.push_back({in.tick, 0, 0, &in.event});
            continue;
        }
        uint32_t key;
        if (!plyx_input_key_code(game_window, &key, in.key.c_str())) {
            fprintf(stderr, "zr-drive: unknown key '%s'\n", in.key.c_str());
            return 0;
        }
        script.push_back({in.tick, key, in.pressed, nullptr});
        if (in.pressed)
            if (uint32_t ch = control_character(key)) script.push_back({in.tick, ch, 1, nullptr});
    }
    return 1;
}

// Moves the real pointer and reads it back as the game does: 1, or 0 when it is not there.
int move_pointer(int x, int y) {
    SDL_WarpMouseInWindow(game_window->window, x, y);
    pointer_x = x;
    pointer_y = y;
    return cursor_x_axis && cursor_y_axis && plyx_input_read_axis(cursor_x_axis) == x &&
           plyx_input_read_axis(cursor_y_axis) == y;
}

SDL_Joystick *stick = nullptr;

// The virtual joystick: 1, or 0 with a message.
int attach_stick(const std::string &name) {
    // Xvfb has no window manager to give the window focus.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        fprintf(stderr, "zr-drive: no joysticks (%s)\n", SDL_GetError());
        return 0;
    }
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = DRIVE_STICK_AXES;
    desc.nbuttons = DRIVE_STICK_BUTTONS;
    desc.name = name.c_str();
    int index = SDL_JoystickAttachVirtualEx(&desc);
    stick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    if (!stick) {
        fprintf(stderr, "zr-drive: the joystick could not be attached (%s)\n", SDL_GetError());
        return 0;
    }
    return 1;
}

void detach_stick() {
    if (!stick) return;
    SDL_JoystickClose(stick);
    stick = nullptr;
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

int end_run(int code) {
    game_shutdown(0);
    detach_stick();
    plyx_shutdown();
    return code;
}

}  // namespace

int main(int argc, char **argv) {
    static drive_script s;
    if (!drive_parse(argc, argv, &s)) return usage();
    // The game sees its own name, then the options after "--".
    std::vector<char *> game_argv = {argv[0]};
    for (int k = s.game_argument + 1; k < argc; k++) game_argv.push_back(argv[k]);
    game_argv.push_back(nullptr);

    if (!s.stick.empty() && !attach_stick(s.stick)) return 2;
    // Writes made to fail fail as on a full disk.
    path_fail_rules = s.fail_writes;
    path_fail_errno = s.fail_errno;
    path_fail_reads = s.fail_reads;
    // A Save killed at its step, as by a crash or a power cut: no shutdown, no flush.
    if (s.kill_step >= 0)
        terrain_journal_step_hook = [](int step, int file) {
            if (step == s.kill_step && file == s.kill_file) raise(SIGKILL);
        };
    int code = 1;
    startup_outcome outcome = game_startup((int)game_argv.size() - 1, game_argv.data(), &code);
    if (outcome != STARTUP_RUN) {
        if (outcome == STARTUP_STOPPED) game_shutdown(1);
        detach_stick();
        plyx_shutdown();
        return code;
    }
    if (!build_script(s)) return end_run(2);
    scene_hidden_slot = (int)s.hidden_slot;
    frame_io.now = drive_now;
    frame_io.sleep = drive_sleep;
    frame_io.next_event = drive_next_event;
    frame_io.next_event_before = drive_next_event_before;
    fake_now = 0;
    frame_loop_begin();
    size_t next_step = 0, next_shot = 0, next_axis = 0, next_input = 0;
    std::vector<long> shots = s.shots;
    std::sort(shots.begin(), shots.end());
    // Each pass draws, then runs the next N ticks: the clock is N ticks on when it looks.
    long tick = 0;
    for (;;) {
        if (tick >= s.quit_tick) frame_loop.quit_requested = 1;
        long end = tick + s.pass_ticks;
        long pass = drive_pass_of(end, s.pass_ticks);
        // The pass's first input that may act where the pointer is: the pointer stays where it was at
        // that tick until the pass is over.
        for (; next_input < s.inputs.size() && drive_pass_of(s.inputs[next_input].tick, s.pass_ticks) < pass;
             next_input++) {
        }
        long first_input = LONG_MAX;
        for (size_t k = next_input; k < s.inputs.size(); k++) {
            if (drive_pass_of(s.inputs[k].tick, s.pass_ticks) != pass) break;
            if (drive_input_uses_pointer(s.inputs[k])) {
                first_input = s.inputs[k].tick;
                break;
            }
        }
        for (; next_step < s.pointer_steps.size(); next_step++) {
            const drive_pointer_step &p = s.pointer_steps[next_step];
            long at = drive_pass_of(p.tick, s.pass_ticks);
            if (at > pass || (at == pass && p.tick > first_input)) break;
            if (!move_pointer(p.x, p.y)) {
                fprintf(stderr, "zr-drive: pointer could not be moved to %d,%d\n", p.x, p.y);
                return end_run(2);
            }
        }
        for (; next_axis < s.axis_steps.size() &&
               drive_pass_of(s.axis_steps[next_axis].tick, s.pass_ticks) <= pass;
             next_axis++) {
            const drive_axis_step &a = s.axis_steps[next_axis];
            SDL_JoystickSetVirtualAxis(stick, a.axis, (Sint16)a.value);
        }
        int shot = 0;
        for (; next_shot < shots.size() && drive_pass_of(shots[next_shot], s.pass_ticks) <= pass;
             next_shot++)
            shot = 1;
        if (shot) screenshot_take();
        fake_now = end * TICK_SECONDS;
        if (!frame_loop_pass()) break;
        tick = end;
    }
    if (tick < s.quit_tick) printf("zr-drive: the game ended at tick %ld\n", tick);
    return end_run(code);
}
