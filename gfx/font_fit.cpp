// Fitting texts into boxes with the main font: texts cut at a width, and the part of a text
// field's text that keeps the caret in view, each character as the font's one step shows it.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/font.h"

std::string font_fit_text(const char *text, float width, int flags) {
    std::string out;
    if (!text) return out;
    float x = 0;
    for (const char *p = font_text_start(text);;) {
        font_shown c = font_next_shown(p, x, flags | FONT_ONE_LINE);
        if (c.kind == FONT_SHOWN_END) break;
        if (c.kind == FONT_SHOWN_CODE) {
            out.append(p, (size_t)c.bytes);
        } else {
            if (c.x > width) break;
            out += c.kind == FONT_SHOWN_TAB ? '\t' : (char)c.glyph;
            x = c.x;
        }
        p += c.bytes;
    }
    return out;
}

namespace {
// One character of a field's text: where it starts, how many bytes it takes, what it shows.
struct field_cell {
    int first, bytes;
    char glyph;
    float width;
};
}  // namespace

// The cells of a field's first length bytes, the last a space at the end of the text.
static std::vector<field_cell> font_field_cells(const char *text, int length) {
    std::string bytes(text ? text : "", text ? strnlen(text, (size_t)length) : 0);
    std::vector<field_cell> cells;
    for (int i = 0; i < (int)bytes.size();) {
        font_shown c = font_next_shown(bytes.c_str() + i, 0, FONT_FIELD);
        cells.push_back({i, c.bytes, (char)c.glyph, c.x});
        i += c.bytes;
    }
    font_shown end = font_next_shown(" ", 0, FONT_FIELD);
    cells.push_back({(int)bytes.size(), 0, ' ', end.x});
    return cells;
}

font_field_view font_fit_field(const char *text, int length, int caret, float width) {
    font_field_view v = {std::string(), 0, 0, 0};
    std::vector<field_cell> cells = font_field_cells(text, std::max(length, 0));
    // The caret's cell: the character holding its byte.
    caret = std::clamp(caret, 0, cells.back().first);
    size_t at = 0;
    while (at + 1 < cells.size() && cells[at + 1].first <= caret) at++;
    v.caret_width = cells[at].width;
    // The least first cell from which the caret's cell ends inside the box.
    float before = 0;
    for (size_t i = 0; i < at; i++) before += cells[i].width;
    size_t first = 0;
    while (first < at && before + v.caret_width > width) before -= cells[first++].width;
    v.first = cells[first].first;
    for (size_t i = first; i < at; i++) v.caret_x += cells[i].width;
    float x = 0;
    for (size_t i = first; i + 1 < cells.size(); i++) {
        x += cells[i].width;
        if (x > width) break;
        v.shown += cells[i].glyph;
    }
    return v;
}

void font_field_char(const char *text, int length, int at, int *first, int *end) {
    std::vector<field_cell> cells = font_field_cells(text, std::max(length, 0));
    size_t k = 0;
    while (k + 1 < cells.size() && cells[k + 1].first <= at) k++;
    *first = cells[k].first;
    *end = cells[k].first + cells[k].bytes;
}
