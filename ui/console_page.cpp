// The console page's input line and scroll-back. Until the command table joins, a key edits the
// line and a line runs nothing (Enter does nothing).
#include "ui/console_page.h"

#include "ui/widget.h"

static char console_input_text[CONSOLE_INPUT_LENGTH + 1];

text_field_widget console_input = {"> ", CONSOLE_INPUT_LENGTH, console_input_text, 0, 1,
                                   {-1, -1, -1, -1}};
int console_scroll_back = 0;

void console_edit_key(int code) {
    widget_text_key(&console_input, code);
}

int console_run_line(const char *line) {
    (void)line;
    return 0;
}
