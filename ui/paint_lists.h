// The paint lists of the Bike Setup page: per paint choice ("Riding Gear", "Helmet", "Bike
// Graphics", "Wheel Graphics") the textures of the game data whose file names start with its
// prefix, as display texts (the choice's options) and values (the '@' names the setup stores).
#pragma once

#include <string>

#include "platform/plyx.h"
#include "ui/widget.h"

// One paint choice with its two parallel lists of text pointers. Entry 0 is always "default"
// with no value (the bike's own paint). The choice's options point into the display block and
// are set again after every rebuild (appending may move the block).
struct paint_list {
    choice_widget *choice;
    growable_array values;    // const char *: interned '@' names; entry 0 null
    growable_array display;   // const char *: interned display texts; entry 0 "default"
    char *texture;            // the setting that keeps the chosen value ("" for "default")
};

enum paint_list_index { PAINT_RIDER_BODY, PAINT_RIDER_HEAD, PAINT_BIKE, PAINT_WHEELS, PAINT_LISTS };

// The four lists, over paint_rider_body, paint_rider_head, paint_bike and paint_wheels (ui/menu.h)
// and settings.rider_texture, head_texture, bike_texture and wheel_texture.
extern paint_list paint_lists[PAINT_LISTS];

// Rebuilds the two arrays (made with room for 16 when they have no storage yet): "default" with
// no value, then every "*.png" of the file index, "*_norm.png" and "*_spec.png" left out, whose
// part after the last '/' starts with the prefix: value "@" + the whole name, display text that
// part less the prefix and ".png". Out of memory is fatal.
void menu_list_paint_variants(growable_array *values, growable_array *display, const char *prefix);
// Rebuilds one list for the prefix and points its choice at it, with option 0 ("default")
// selected.
void menu_paint_list_build(paint_list *l, const char *prefix);
// The prefix of a bike model's own paints: its name followed by "-".
std::string menu_bike_paint_prefix(const char *model);
// At start-up, once the file index is built: the four lists (Bike Graphics for the Bike choice's
// model), each with the entry selected whose value is the texture name the setup holds, or
// "default" when that is empty.
void menu_paint_lists_build();
// Selects the entry whose value equals the text; "default" for an empty or null one. A text
// not listed becomes an extra entry, shown by the part after its last '/', and is selected.
void menu_paint_select(paint_list *l, const char *value);
// The value of option i: an '@' name, or null for "default" and for an index outside the list.
const char *menu_paint_value(const paint_list *l, int i);
// The paint list a choice shows, or null for a choice that is none of the four.
paint_list *menu_paint_list_of(const choice_widget *c);
// Stores the selected entry's value into the list's texture setting (empty for "default"):
// 1 when the setting changed.
int menu_paint_store(paint_list *l);
// Frees the four lists; their choices are left without options.
void menu_free_paint_lists();

constexpr int PAINT_LIST_CAPACITY = 16;
