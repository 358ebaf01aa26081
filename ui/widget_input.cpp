// The keys, typed characters and clicks the widgets take: hit tests, activation, the choices'
// type-ahead, slider steps and clicks, and text editing.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "gfx/font.h"
#include "ui/menu.h"
#include "ui/widget.h"

char choice_search_text[256];
const choice_widget *choice_search_owner = nullptr;
const slider_widget *widget_drag_slider = nullptr;

int widget_is_printable(int key) {
    return key >= 32 && key <= 126;
}

int widget_rect_hit(const widget_rect *r) {
    int x = view_state.mouse_x, y = view_state.mouse_y;
    return r && r->x0 < x && x < r->x1 && r->y0 < y && y < r->y1;
}

int widget_list_hit(const widget_rect *const *list) {
    if (!list) return -1;
    for (int i = 0; list[i]; i++)
        if (widget_rect_hit(list[i])) return i;
    return -1;
}

// 1 when key is the code of that menu key (a key without a code matches nothing).
static int is_key(int key, int code) {
    return code >= 0 && key == code;
}

int widget_is_activate(const widget_rect *r, int key) {
    const menu_key_code_table &k = menu_key_codes;
    return is_key(key, k.enter) || is_key(key, k.keypad_enter) || key == WIDGET_KEY_SPACE ||
           (is_key(key, k.cursor_left) && widget_rect_hit(r));
}

static int contains_text(const char *text, const char *needle) {
    for (; *text; text++) {
        int k = 0;
        while (needle[k] && text[k] &&
               tolower((unsigned char)text[k]) == tolower((unsigned char)needle[k]))
            k++;
        if (!needle[k]) return 1;
    }
    return !*needle;
}

// From the choice's index, up to count steps on: the first option that shows the search text.
static int find_from(const choice_widget *c, int index) {
    for (int n = 0; n < c->option_count; n++) {
        if (contains_text(choice_shown_text(c, index), choice_search_text)) return index;
        index = (index + 1) % c->option_count;
    }
    return -1;
}

void widget_choice_key(choice_widget *c, int key) {
    int count = c->option_count;
    // A choice without options has nothing to step through or show.
    if (!c->options || count <= 0) return;
    c->current = std::clamp(c->current, 0, count - 1);
    if (choice_search_owner != c) {
        choice_search_owner = c;
        choice_search_text[0] = 0;
    }
    size_t typed = strlen(choice_search_text);
    if (key == WIDGET_KEY_BACKSPACE) {
        choice_search_text[0] = 0;
        return;
    }
    if (key == WIDGET_KEY_TAB) {
        int found = find_from(c, (c->current + 1) % count);
        if (found >= 0) c->current = found;
        else c->current = (c->current + 1) % count;
        return;
    }
    if (key >= 0 && key < 256 && widget_is_printable(key)) {
        if (typed >= WIDGET_SEARCH_MAX) return;
        choice_search_text[typed] = (char)key;
        choice_search_text[typed + 1] = 0;
        int found = find_from(c, c->current);
        if (found >= 0) c->current = found;
        else choice_search_text[typed] = 0;
        return;
    }
    const menu_key_code_table &k = menu_key_codes;
    int step = 0;
    if (is_key(key, k.enter) || is_key(key, k.keypad_enter) || is_key(key, k.right) ||
        (is_key(key, k.cursor_left) && widget_rect_hit(&c->rect)))
        step = 1;
    else if (is_key(key, k.left))
        step = -1;
    if (!step) return;
    choice_search_text[0] = 0;
    c->current = (c->current + step + count) % count;
}

void widget_slider_key(slider_widget *s, int key) {
    const menu_key_code_table &k = menu_key_codes;
    double v;
    if (is_key(key, k.left)) {
        v = s->value - s->step;
    } else if (is_key(key, k.right)) {
        v = s->value + s->step;
    } else if ((is_key(key, k.cursor_left) && widget_rect_hit(&s->rect)) ||
               (key == WIDGET_DRAG_KEY && widget_drag_slider == s)) {
        int left = s->track_left_x, right = s->track_right_x, x = view_state.mouse_x;
        if (key != WIDGET_DRAG_KEY) widget_drag_slider = s;
        // A track of no width (a narrow window) or a step of none places nothing.
        if (!(right > left) || !(s->step > 0) || !std::isfinite(s->step)) return;
        // A drag that began here follows the pointer to either end, wherever it goes.
        if (key == WIDGET_DRAG_KEY) x = std::clamp(x, left, right);
        if (x < left - WIDGET_SLIDER_REACH || x > right + WIDGET_SLIDER_REACH) return;
        double steps = (double)(x - left) / (right - left) * (s->maximum - s->minimum) / s->step;
        v = s->minimum + std::floor(steps + 0.5) * s->step;
    } else {
        return;
    }
    if (!std::isfinite(v)) return;
    double lo = (float)s->minimum, hi = (float)s->maximum;
    v = (float)v;
    s->value = v < lo ? lo : v > hi ? hi : v;
}

void widget_text_key(text_field_widget *f, int key) {
    if (!f->text || f->max_length <= 0) return;
    // A text set shorter behind the caret's back: the caret comes back within it first.
    widget_text_clamp_caret(f);
    int length = widget_text_length(f), &caret = f->caret;
    char *t = f->text;
    t[length] = 0;
    const menu_key_code_table &k = menu_key_codes;
    // The caret steps over the characters as the field shows them (a UTF-8 character whole).
    int before = 0, first, end;
    if (caret > 0) font_field_char(t, length, caret - 1, &before, &end);
    font_field_char(t, length, caret, &first, &end);
    if (is_key(key, k.left)) {
        caret = before;
    } else if (is_key(key, k.right)) {
        caret = end;
    } else if (key == WIDGET_KEY_BACKSPACE) {
        if (caret > 0) {
            memmove(t + before, t + caret, (size_t)(length - caret + 1));
            caret = before;
        }
    } else if (key == WIDGET_KEY_DELETE) {
        if (caret < length) memmove(t + caret, t + end, (size_t)(length - end + 1));
    } else if (key >= 0 && key < 256 && widget_is_printable(key) && caret < f->max_length) {
        // Overwriting takes the whole character at the caret.
        if (f->insert_mode != 1 && end > caret + 1) {
            memmove(t + caret + 1, t + end, (size_t)(length - end + 1));
            length -= end - caret - 1;
        }
        if (f->insert_mode == 1) {
            int grown = std::min(length + 1, f->max_length);
            memmove(t + caret + 1, t + caret, (size_t)(grown - caret - 1));
            t[grown] = 0;
        } else if (caret == length) {
            t[caret + 1] = 0;
        }
        t[caret++] = (char)key;
    }
}
