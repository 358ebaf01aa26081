// The console as its tests drive it: an empty log, input line and history, the menu keys, the
// hooks to the frame loop and to setup files, a clock past the first chat's wait, and the
// lines printed since.
#pragma once

#include <string>
#include <vector>

#include "core/console.h"
#include "core/globals.h"
#include "game/frame_loop.h"
#include "game/setup.h"
#include "present/keycam.h"
#include "ui/console_page.h"
#include "ui/menu.h"

constexpr int CONSOLE_UP = 0x1048, CONSOLE_DOWN = 0x1050, CONSOLE_ENTER = 0x101C,
              CONSOLE_LEFT = 0x104B, CONSOLE_PAGE_UP = 0x1049, CONSOLE_PAGE_DOWN = 0x1051;

inline void console_test_reset() {
    console_clear();
    console_input.text[0] = 0;
    console_input.caret = 0;
    console_history = {{}, 1, 0};
    console_scroll_back = 0;
    console_last_chat = 0;
    frame_clock = 100;
    camera_keys.clear();
    menu_key_codes = {CONSOLE_UP, CONSOLE_DOWN, CONSOLE_LEFT, 0x104D, CONSOLE_ENTER, 0x109C, 0x1001,
                      0x1045, 0x2000, 0x2002, CONSOLE_PAGE_UP, CONSOLE_PAGE_DOWN, 0xDEAD};
    menu_hooks = {};
    menu_hooks.frame_histogram = frame_loop.histogram;
    menu_hooks.stutter_threshold = &frame_loop.stutter_threshold;
    menu_hooks.read_setup_file = setup_read_file;
    menu_hooks.write_setup_file = setup_write_file;
}

// The lines printed since the log was cleared, oldest first.
inline std::vector<std::string> console_test_lines() {
    std::vector<std::string> out;
    for (int i = 0; i < console_log.head; i++) out.emplace_back(console_log.lines[i]);
    return out;
}

// The line printed last since the log was cleared, or "" for none.
inline std::string console_test_last() {
    return console_log.head > 0 ? console_log.lines[console_log.head - 1] : "";
}

// Types the text into the input line and presses Enter.
inline void console_test_enter(const std::string &text) {
    for (char c : text) console_edit_key((unsigned char)c);
    console_edit_key(CONSOLE_ENTER);
}
