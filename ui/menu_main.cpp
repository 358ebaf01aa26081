// The pages of the menu system itself: the backdrop behind every page, the main menu with its
// message, the quit page and the console page's drawing.
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/frame_io.h"
#include "core/globals.h"
#include "core/settings.h"
#include "gfx/font.h"
#include "terrain/terrain.h"
#include "ui/console_page.h"
#include "ui/menu.h"
#include "ui/menu_pages.h"
#include "ui/menu_start.h"

widget menu_main_buttons[9] = {
    {"New Race", {0, 0, 0, 0}},         {"Playback Race", {0, 0, 0, 0}},
    {"Points Series", {0, 0, 0, 0}},    {"Time Trial", {0, 0, 0, 0}},
    {"Multiplayer", {0, 0, 0, 0}},      {"Bike Setup", {0, 0, 0, 0}},
    {"Graphics/Sound Setup", {0, 0, 0, 0}}, {"Customize Controls", {0, 0, 0, 0}},
    {"Quit", {0, 0, 0, 0}},
};

const int menu_main_targets[9] = {MENU_NEW_RACE,   MENU_PLAYBACK,       MENU_SERIES,
                                  MENU_TIME_TRIAL, MENU_MULTIPLAYER,    MENU_BIKE_SETUP,
                                  MENU_GRAPHICS_SOUND, MENU_CONTROLS,   MENU_QUIT};

const widget_rect *const menu_main_items[] = {
    &menu_main_buttons[0].rect, &menu_main_buttons[1].rect, &menu_main_buttons[2].rect,
    &menu_main_buttons[3].rect, &menu_main_buttons[4].rect, &menu_main_buttons[5].rect,
    &menu_main_buttons[6].rect, &menu_main_buttons[7].rect, &menu_main_buttons[8].rect, nullptr};

const widget_rect *const menu_console_items[] = {&console_input.rect, nullptr};

static const int MAIN_ROWS = 32;
static const float MAIN_TOP = 4.5f;            // the first button's pen, rows down
static const float MAIN_BUTTON_WIDTH = 15;
static const float MAIN_BUTTON_STEP = 1 + 1 + 3 * widget_border;   // a cell high, a gap of 1.375
static const int DISCLAIMER_LINES = 40;
static const int MESSAGE_FRAME_LINES = 48;     // the message's lines in the view's height
static const int MESSAGE_LINES = 4;            // shown at most, above the first button
static const float MESSAGE_TOP = 0.5f;         // lines from the top
static const float DISCLAIMER_TOP = 37;        // lines from the top
static const float STAMP_SHARE = 1.0f / 32;    // of the view's height: the build stamp's text
static const int QUIT_ROWS = 25;
static const int CONSOLE_ROWS = 53;
static const int CONSOLE_SHOWN = 50;

// A blended quad over the whole view at depth -1; the model-view matrix is left there, pushed.
static void push_view_fill(float r, float g, float b, float a) {
    const float w = view_state.half_x, h = view_state.half_y;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(0, 0, -1);
    widget_fill_rect(r, g, b, a, -w, h, w, -h);
}

void menu_draw_backdrop() {
    const float w = view_state.half_x, h = view_state.half_y;
    push_view_fill(0.2f, 0.2f, 0.2f, 0.5f);
    glTranslatef(w, -h, 0);
    glScalef(2 * h * STAMP_SHARE, 2 * h * STAMP_SHARE, 1);
    font_draw_right_shadowed(0.75f, 0.75f, 0.75f, 1, 0, ZR_BUILD_STAMP);
    glPopMatrix();
}

// The two disclaimer lines, white fading out between 9 and 10 s of the program's clock, at lines
// 37 and 38 of 40, raised above the build stamp's top where the second line would run into it.
static void draw_disclaimer() {
    float alpha = std::clamp((float)(10.0 - frame_io.now()), 0.0f, 1.0f);
    if (alpha <= 0 || !(view_state.half_y > 0)) return;
    static const char *const lines[2] = {"Although this software depicts real objects and places, it is not",
                                         "endorsed by or affiliated with any of the subjects depicted."};
    float width = DISCLAIMER_LINES * view_state.half_x / view_state.half_y;
    float stamp_height = DISCLAIMER_LINES * STAMP_SHARE;
    float stamp_left = width - font_text_width(ZR_BUILD_STAMP) * stamp_height;
    float top = DISCLAIMER_TOP;
    if ((width + font_text_width(lines[1])) / 2 > stamp_left)
        top = std::min(top, DISCLAIMER_LINES - stamp_height - 2);
    widget_push_lines_frame(DISCLAIMER_LINES);
    glTranslatef(0, -top, 0);
    font_draw_centered(1, 1, 1, alpha, 0, width, lines[0]);
    glTranslatef(0, -1, 0);
    font_draw_centered(1, 1, 1, alpha, 0, width, lines[1]);
    widget_pop_frame();
}

// The message's lines above the buttons, red over a dark band, each cut to the view's width.
static void draw_message() {
    if (!menu_message[0] || !(view_state.half_y > 0)) return;
    std::vector<std::string> lines;
    for (const char *line = menu_message; *line && (int)lines.size() < MESSAGE_LINES;) {
        const char *end = strchr(line, '\n');
        lines.emplace_back(line, end ? (size_t)(end - line) : strlen(line));
        line = end ? end + 1 : line + lines.back().size();
    }
    float width = MESSAGE_FRAME_LINES * view_state.half_x / view_state.half_y;
    widget_push_lines_frame(MESSAGE_FRAME_LINES);
    widget_fill_rect(0, 0, 0, 0.6f, 0, -MESSAGE_TOP + 0.25f, width, -MESSAGE_TOP - (float)lines.size() - 0.25f);
    glTranslatef(0, -MESSAGE_TOP, 0);
    for (const std::string &text : lines) {
        font_draw_centered_shadowed(1, 0.35f, 0.3f, 1, 0, width, font_fit_text(text.c_str(), width - 1, 0).c_str());
        glTranslatef(0, -1, 0);
    }
    widget_pop_frame();
}

void menu_draw_main() {
    menu_draw_backdrop();
    layout_pen pen;
    layout_cell cell;
    widget_begin_grid(MAIN_ROWS, 0, -MAIN_TOP, &pen, &cell);
    widget_translate(&pen, cell, (MAIN_ROWS * 4.0f / 3.0f - MAIN_BUTTON_WIDTH) / 2, 0);
    for (int i = 0; i < 9; i++) {
        if (i > 0) widget_translate(&pen, cell, 0, -MAIN_BUTTON_STEP);
        widget_button(&menu_main_buttons[i], menu_selected == i, pen, cell, MAIN_BUTTON_WIDTH, 0.5f);
    }
    widget_pop_frame();
    draw_message();
    draw_disclaimer();
}

void menu_keys_main(int code) {
    menu_navigate(menu_main_items, code);
    int i = std::clamp(menu_selected, 0, 8);
    if (!widget_is_activate(&menu_main_buttons[i], code)) return;
    menu_open(menu_main_targets[i]);
    // No further key of this frame reaches the quit page.
    if (menu_page == MENU_QUIT) menu_page_changed = 1;
}

// The quit page's look: the title, the line saying what a key does (below the question, if any),
// and while the editor holds changes not saved the red warning, blinking twice a second.
static void draw_leave_page(const char *keys, const char *question = nullptr) {
    menu_draw_backdrop();
    layout_pen pen;
    layout_cell cell;
    widget_begin_grid(QUIT_ROWS, 0, 0, &pen, &cell);
    const float width = QUIT_ROWS * 4.0f / 3.0f;
    glPushMatrix();
    glTranslatef(width / 2, -10, 0);
    glScalef(2, 2, 1);
    font_draw_centered_shadowed(1, 1, 1, 1, -width / 4, width / 4, "ZR Simulator");
    glPopMatrix();
    glTranslatef(0, -14, 0);
    if (question) {
        font_draw_centered_shadowed(1, 1, 1, 1, 0, width, question);
        glTranslatef(0, -2, 0);
    }
    font_draw_centered_shadowed(0.9f, 0.9f, 0.9f, 1, 0, width, keys);
    double t = frame_io.now();
    if (menu_track_unsaved() && 2 * t - (long long)(2 * t) > 0.5) {
        glTranslatef(0, -2, 0);
        font_draw_centered_shadowed(1, 0, 0, 1, 0, width,
                                    "Track has been modified since last save!  Think about it!!!");
    }
    widget_pop_frame();
}

void menu_draw_quit() {
    draw_leave_page("Press any key to exit or ESC to keep playing");
}

void menu_draw_unsaved_start() {
    draw_leave_page("Press any key to start the race or ESC to keep editing");
}

void menu_draw_save_over() {
    draw_leave_page("Press any key to save over it or ESC to keep editing",
                    "Another game has saved this track since it was loaded here.");
}

void menu_keys_quit(int code) {
    // A drag is no key: only a pressed key or button ends the program.
    if (code == WIDGET_DRAG_KEY) return;
    if (menu_hooks.request_quit) menu_hooks.request_quit();
}

int menu_console_ring_index(int row) {
    int scroll = std::clamp(console_scroll_back, 0, CONSOLE_SCROLL_BACK_MAX);
    // The left side is negative near the ring's start: C's % would give a negative index.
    int at = (console_log.head - scroll - CONSOLE_SHOWN + row) % CONSOLE_LINES;
    return at < 0 ? at + CONSOLE_LINES : at;
}

void menu_draw_console() {
    push_view_fill(0, 0, 0, 0.75f);
    glPopMatrix();
    layout_pen pen;
    layout_cell cell;
    widget_begin_grid(CONSOLE_ROWS, 0, 0, &pen, &cell);
    const float width = CONSOLE_ROWS * 4.0f / 3.0f;
    int scroll = std::clamp(console_scroll_back, 0, CONSOLE_SCROLL_BACK_MAX);
    for (int i = 0; i < CONSOLE_SHOWN; i++) {
        widget_translate(&pen, cell, 0, -1);
        if (i == CONSOLE_SHOWN - 1 && scroll > 0) {
            font_draw_centered_shadowed(0.75f, 0.75f, 0.75f, 1, 0, width, "^    ^    ^    ^    ^");
            continue;
        }
        // A line wider than the page is cut at its edge; its colour codes stay codes.
        std::string line = font_fit_text(console_log.lines[menu_console_ring_index(i)], width, FONT_FIT_CODES);
        font_draw_grey_shadowed(line.c_str());
    }
    widget_translate(&pen, cell, 0, -(1 + 3 * widget_border));
    float prompt = (font_text_width(console_input.label) + widget_border) / width;
    widget_text_field(&console_input, menu_selected == 0, pen, cell, width, 0, prompt);
    widget_pop_frame();
}
