// The console's input line: its keys, the history of lines run, the scroll-back and chat.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "core/globals.h"
#include "net/client.h"
#include "ui/console_page.h"
#include "ui/menu.h"
#include "ui/widget.h"

static char console_input_text[CONSOLE_INPUT_LENGTH + 1];

text_field_widget console_input = {"> ", CONSOLE_INPUT_LENGTH, console_input_text, 0, 1,
                                   {-1, -1, -1, -1}};
int console_scroll_back = 0;
console_history_record console_history = {{}, 1, 0};
double console_last_chat = 0.0;

static int is_key(int key, int code) {
    return code >= 0 && key == code;
}

static void copy_entry(char *entry, const char *text) {
    snprintf(entry, CONSOLE_HISTORY_LINE, "%s", text);
}

// The input line becomes the text with the caret at its end.
static void show_line(const char *text) {
    widget_text_set(&console_input, text);
    console_input.caret = widget_text_length(&console_input);
}

// The line was taken: it becomes the newest history entry and the input line starts empty.
static void remember_line() {
    console_history_record &h = console_history;
    h.count = std::clamp(h.count + 1, 1, CONSOLE_HISTORY_MAX);
    for (int i = h.count - 1; i >= 1; i--) memcpy(h.entries[i], h.entries[i - 1], CONSOLE_HISTORY_LINE);
    // Entry 1 now holds the previous entry 0: the line that ran is that one.
    copy_entry(h.entries[1], console_input.text);
    h.entries[0][0] = 0;
    h.position = 0;
    console_input.text[0] = 0;
    console_input.caret = 0;
}

// Up (step 1) or Down (step -1): the line shown is kept in its entry, the next one is shown.
static void walk_history(int step) {
    console_history_record &h = console_history;
    h.position = std::clamp(h.position, 0, h.count - 1);
    copy_entry(h.entries[h.position], console_input.text);
    h.position = std::clamp(h.position + step, 0, h.count - 1);
    show_line(h.entries[h.position]);
}

void console_edit_key(int code) {
    const menu_key_code_table &k = menu_key_codes;
    if (is_key(code, k.enter) || is_key(code, k.keypad_enter)) {
        if (console_run_line(console_input.text)) remember_line();
    } else if (is_key(code, k.up)) {
        walk_history(1);
    } else if (is_key(code, k.down)) {
        walk_history(-1);
    } else if (is_key(code, k.page_up)) {
        console_scroll_back = std::min(console_scroll_back + 1, CONSOLE_SCROLL_BACK_MAX);
    } else if (is_key(code, k.page_down)) {
        console_scroll_back = std::max(console_scroll_back - 1, 0);
    } else {
        widget_text_key(&console_input, code);
    }
}

int console_chat(const char *line) {
    if (frame_clock - console_last_chat <= CONSOLE_CHAT_INTERVAL) {
        console_print("No one likes a spammer");
        return 0;
    }
    console_last_chat = frame_clock;
    if (!net_connected()) {
        console_print("Not connected to server");
        return 1;
    }
    // A message the queue refuses stays in the box to be sent again.
    return net_send_chat(line);
}

int console_run_line(const char *line) {
    if (!line) return 0;
    if (line[0] == '/' || line[0] == '\\') return console_run_command(line + 1);
    return console_chat(line);
}
