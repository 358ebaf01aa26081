// The view's size record and the helpers that read and set choices, sliders and text fields.
#include "core/widget_data.h"

#include <cstring>

#include "core/util.h"

view_state_record view_state = {640, 480, 0, 0, 1.0f, 0.75f};

const char *choice_text(const choice_widget *c) {
    if (!c->options || c->current < 0 || c->current >= c->option_count) return "";
    return c->options[c->current] ? c->options[c->current] : "";
}

int widget_choice_select(choice_widget *c, const char *text) {
    if (!c->options || !text) return 0;
    for (int i = 0; i < c->option_count; i++) {
        if (c->options[i] && strcmp(c->options[i], text) == 0) {
            c->current = i;
            return 1;
        }
    }
    return 0;
}

const char *choice_shown_text(const choice_widget *c, int i) {
    const char **texts = c->display ? c->display : c->options;
    if (!texts || i < 0 || i >= c->option_count) return "";
    return texts[i] ? texts[i] : "";
}

int widget_slider_parse(slider_widget *s, const char *text) {
    double v;
    const char *end;
    // The whole text, blanks around the number at most: "90deg" is no number of degrees.
    if (!util_parse_number(text, &v, &end) || end[strspn(end, " \t\r\n")]) return 0;
    double lo = (float)s->minimum, hi = (float)s->maximum;
    s->value = v < lo ? lo : v > hi ? hi : v;
    return 1;
}

int widget_text_set(text_field_widget *f, const char *text) {
    int n = 0;
    while (n < f->max_length && text[n]) n++;
    memcpy(f->text, text, (size_t)n);
    f->text[n] = 0;
    // Typing goes on after the text, as in a field the player left.
    f->caret = n;
    return 1;
}
