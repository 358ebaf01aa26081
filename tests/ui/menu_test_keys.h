// The menu keys' codes as start-up finds them on a PC keyboard, keys handed straight to a page,
// and a frame loop on a fake clock and a fake event queue, for tests that hand the pages keys as
// a player presses them.
#pragma once

#include <deque>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/frame_io.h"
#include "core/settings.h"
#include "game/entry.h"
#include "game/frame_loop.h"
#include "ui/menu.h"

namespace menu_test {

constexpr int UP = 0x1048, DOWN = 0x1050, LEFT = 0x104B, RIGHT = 0x104D, ENTER = 0x101C,
              ESC = 0x1001, CLICK = 0x2000, PAGE_UP = 0x1049, PAGE_DOWN = 0x1051, CHAT = 0x1014,
              Q_KEY = 0x1010, X_KEY = 0x102D;

// The menu keys' codes, as controls_lookup_menu_keys finds them.
inline void bind_menu_keys() {
    menu_key_codes = {UP, DOWN, LEFT, RIGHT, ENTER, 0x109C, ESC, 0x1045, CLICK, 0x2002,
                      PAGE_UP, PAGE_DOWN, 0xDEAD};
}

// Keys handed straight to the current page, and text typed into it.
inline void keys(std::initializer_list<int> codes) {
    for (int c : codes) menu_handle_key(c);
}

inline void type(const std::string &text) {
    for (char c : text) menu_handle_key((unsigned char)c);
}

inline std::deque<std::pair<int, int>> queued;   // code, pressed
inline double fake_clock = 10;

inline double fake_now() {
    return fake_clock;
}

inline void fake_sleep(double seconds) {
    fake_clock += seconds;
}

inline int fake_next(window_context *, uint32_t *code, int *pressed) {
    if (queued.empty()) return 0;
    *code = (uint32_t)queued.front().first;
    *pressed = queued.front().second;
    queued.pop_front();
    return 1;
}

inline int fake_next_before(window_context *w, uint32_t *code, int *pressed, int, int) {
    return fake_next(w, code, pressed);
}

// Frames never begin (nothing is drawn); each pass costs a 60th of a second.
inline plyx_surface *fake_begin(window_context *) {
    fake_clock += 1.0 / 60;
    return nullptr;
}

inline int fake_end(window_context *) {
    return 1;
}

// The program as start-up leaves it: the menu keys and the Chat key bound, the hooks installed,
// the main menu open over no race.
inline void start_on_the_main_menu() {
    frame_io = {fake_now, fake_sleep, fake_next, fake_next_before, fake_begin, fake_end};
    startup_install_hooks();
    bind_menu_keys();
    settings.bindings[BINDING_CONSOLE].key_code = CHAT;
    menu_page = MENU_NONE;
    frame_loop_reset();
    frame_loop_begin();
    menu_open(MENU_MAIN);
    queued.clear();
}

// One pass of the frame loop with these events in its ticks: 1 when the loop goes on.
inline int pass(std::vector<std::pair<int, int>> events) {
    for (auto &e : events) queued.push_back(e);
    return frame_loop_pass();
}

// A key pressed and released, as a keyboard sends it (Enter and Esc also type their character).
inline std::vector<std::pair<int, int>> key(int code) {
    std::vector<std::pair<int, int>> e = {{code, 1}};
    if (code == ENTER) e.push_back({13, 1});
    if (code == ESC) e.push_back({27, 1});
    e.push_back({code, 0});
    return e;
}

}  // namespace menu_test
