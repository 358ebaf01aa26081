// The paint lists: textures of the game data listed by prefix for the four paint choices, and
// the chosen one kept in the setup's texture names.
#include "ui/paint_lists.h"

#include <cstdio>
#include <cstring>

#include "core/mem.h"
#include "core/settings.h"
#include "core/util.h"
#include "core/vfs.h"
#include "ui/menu.h"

// Each entry ties one paint choice to its stored values, its shown names and the settings buffer
// that holds the chosen texture; the entries are indexed in the same order as LIST_PREFIXES.
paint_list paint_lists[PAINT_LISTS] = {
    {&paint_rider_body, {}, {}, settings.rider_texture},
    {&paint_rider_head, {}, {}, settings.head_texture},
    {&paint_bike, {}, {}, settings.bike_texture},
    {&paint_wheels, {}, {}, settings.wheel_texture},
};

// The bike entry is null because menu_paint_lists_build uses the selected model's name plus "-" in
// its place.
static const char *const LIST_PREFIXES[PAINT_LISTS] = {"rider_body-", "rider_head-", nullptr, "wheels-"};

// n is the length of text, already measured by the caller; a tail longer than the text never
// matches.
static int ends_with(const char *text, size_t n, const char *tail) {
    size_t t = strlen(tail);
    return n >= t && memcmp(text + n - t, tail, t) == 0;
}

// Each element is a pointer, so only the string's address is stored and the caller must keep the
// string alive.
static void append(growable_array *a, const char *text) {
    if (!plyx_array_append(a, &text)) mem_out_of_memory();
}

// The storage is created only on first use; later calls keep it and just reset the count, so a
// rebuild reuses memory.
static void make_empty(growable_array *a) {
    if (!a->items && !plyx_array_init(a, (int)sizeof(const char *), PAINT_LIST_CAPACITY))
        mem_out_of_memory();
    a->count = 0;
}

// Index 0 is always the default: a null value shown as "default". A null prefix leaves only that
// entry.
void menu_list_paint_variants(growable_array *values, growable_array *display, const char *prefix) {
    make_empty(values);
    make_empty(display);
    append(values, nullptr);
    append(display, "default");
    if (!prefix) return;
    size_t p = strlen(prefix);
    const char **names = vfs_build_index();
    for (int i = 0; names && names[i]; i++) {
        const char *name = names[i];
        size_t n = strlen(name);
        if (!ends_with(name, n, ".png") || ends_with(name, n, "_norm.png") || ends_with(name, n, "_spec.png"))
            continue;
        const char *slash = strrchr(name, '/');
        const char *base = slash ? slash + 1 : name;
        size_t b = strlen(base);
        // Example: prefix "rider_body-" (p=11) and name "paint/rider_body-red.png" give base
        // length 18, value "@paint/rider_body-red.png" and shown name "red" (18-11-4=3
        // characters).
        if (b < p + 4 || strncmp(base, prefix, p) != 0) continue;
        std::string value = std::string("@") + name;
        std::string shown(base + p, b - p - 4);
        append(values, util_intern(value.c_str()));
        append(display, util_intern(shown.c_str()));
    }
}

void menu_paint_list_build(paint_list *l, const char *prefix) {
    menu_list_paint_variants(&l->values, &l->display, prefix);
    // The choice reads straight from the display array's storage, so any append that grows it must
    // point the choice at the array again.
    l->choice->options = (const char **)l->display.items;
    l->choice->option_count = l->display.count;
    l->choice->display = nullptr;
    l->choice->current = 0;
}

std::string menu_bike_paint_prefix(const char *model) {
    return std::string(model ? model : "") + "-";
}

const char *menu_paint_value(const paint_list *l, int i) {
    if (!l || i < 0 || i >= l->values.count) return nullptr;
    return ((const char *const *)l->values.items)[i];
}

void menu_paint_select(paint_list *l, const char *value) {
    l->choice->current = 0;
    // A null or empty value keeps the default; the search starts at 1 and so never matches the
    // default entry.
    if (!value || !*value) return;
    for (int i = 1; i < l->values.count; i++) {
        const char *v = menu_paint_value(l, i);
        if (v && strcmp(v, value) == 0) {
            l->choice->current = i;
            return;
        }
    }
    // A texture outside the list is still the one the rider wears: shown by its file's name.
    const char *slash = strrchr(value, '/');
    // The shown name is the text after the last slash; without a slash, a leading '@' is dropped;
    // an empty base falls back to the whole value.
    const char *base = slash ? slash + 1 : value[0] == '@' ? value + 1 : value;
    append(&l->values, util_intern(value));
    append(&l->display, util_intern(base[0] ? base : value));
    l->choice->options = (const char **)l->display.items;
    l->choice->option_count = l->display.count;
    l->choice->current = l->values.count - 1;
}

void menu_paint_lists_build() {
    for (int k = 0; k < PAINT_LISTS; k++) {
        paint_list *l = &paint_lists[k];
        // The bike list depends on the bike choice, so it has to be set before this runs.
        std::string prefix = k == PAINT_BIKE ? menu_bike_paint_prefix(choice_text(&settings.bike)) : LIST_PREFIXES[k];
        menu_paint_list_build(l, prefix.c_str());
        menu_paint_select(l, l->texture);
    }
}

paint_list *menu_paint_list_of(const choice_widget *c) {
    for (paint_list &l : paint_lists)
        if (c && l.choice == c) return &l;
    return nullptr;
}

// Returns 1 only when the texture changed; the default stores an empty name, and a long value is
// cut to TEXTURE_NAME_MAX.
int menu_paint_store(paint_list *l) {
    const char *value = menu_paint_value(l, l->choice->current);
    if (!value) value = "";
    if (strcmp(l->texture, value) == 0) return 0;
    snprintf(l->texture, TEXTURE_NAME_MAX + 1, "%s", value);
    return 1;
}

void menu_free_paint_lists() {
    for (paint_list &l : paint_lists) {
        plyx_array_free(&l.values);
        plyx_array_free(&l.display);
        // Zeroed arrays make make_empty create new storage on the next build.
        l.values = l.display = growable_array{};
        l.choice->options = nullptr;
        l.choice->option_count = 0;
        l.choice->current = 0;
    }
}
