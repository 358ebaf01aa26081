// The console page's input line, its scroll-back into the message log and its key routine.
#pragma once

#include "core/widget_data.h"

extern text_field_widget console_input;   // prompt "> ", 119 characters, insert mode
extern int console_scroll_back;           // lines the view is scrolled back, 0..950

// Takes one key of the console page.
void console_edit_key(int code);
// Runs one line typed into the console: 1 when it was taken, 0 when not.
int console_run_line(const char *line);

constexpr int CONSOLE_INPUT_LENGTH = 119;
constexpr int CONSOLE_SCROLL_BACK_MAX = 950;
