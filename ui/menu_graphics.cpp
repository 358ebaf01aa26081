// The graphics and sound pages: Graphics/Sound Setup (11: display mode, the four quality
// presets, view and volume) and Advanced Graphics Setup (12: the thirteen detail settings the
// presets set, with what the driver makes available). The other subsystems read the settings
// where they stand; only the display mode switch and the roost density act at once.
#include <GL/gl.h>

#include <cmath>
#include <cstdio>

#include "core/settings.h"
#include "gfx/font.h"
#include "gfx/shader.h"
#include "ui/menu.h"
#include "ui/menu_layout.h"
#include "ui/menu_pages.h"

namespace {

// A short name for the settings records. The choices and sliders on both pages are members of it,
// so their keys change the settings in place.
setting_records &S = settings;

widget back_to_main = {"Back to Main Menu", {}};
widget to_advanced = {"Advanced Graphics Setup", {}};
// Column i here is the preset index passed to the preset hooks and named by PRESET_NAMES[i]. On
// page 11 it is item 2 + i.
widget presets[4] = {{"Use Compatibility Settings", {}},
                     {"Use High FPS Settings", {}},
                     {"Use Normal Settings", {}},
                     {"Use High Detail Settings", {}}};
widget switch_mode = {"Switch To Selected Mode Now", {}};
widget back_to_graphics = {"Back to Graphics/Sound Menu", {}};

// Indexed by the same preset column as presets, so the two arrays keep one order.
const char *const PRESET_NAMES[4] = {"Compatibility", "High FPS", "Normal", "High Detail"};

// Items 8 to 17 of page 11.
choice_widget *const VIEW_CHOICES[] = {&S.hide_rider, &S.rigid_camera};
// Slider i is item 10 + i, in the order of menu_graphics_sound_items. The draw and key loops both
// index by that offset, so reordering one list without the other makes keys act on a row other
// than the one shown selected.
slider_widget *const VIEW_SLIDERS[] = {
    &S.fov, &S.first_person_height, &S.first_person_angle, &S.first_person_gimbal,
    &S.third_person_height, &S.third_person_distance, &S.volume, &S.comp_volume,
};

// Items 1 to 13 of page 12: a slider or a choice.
struct detail_row {
    // Each DETAILS row sets exactly one of the two. Drawing tests the slider first and keys test
    // the choice first.
    slider_widget *slider;
    choice_widget *choice;
};

// DETAILS[i] is item i + 1, in the same order as menu_advanced_graphics_items after its back
// button.
const detail_row DETAILS[] = {
    {&S.ground_detail, nullptr},        {&S.ground_texture_detail, nullptr},
    {nullptr, &S.ground_texture_dim},   {nullptr, &S.ground_mipmaps},
    {nullptr, &S.texture_compress},     {nullptr, &S.render_texture},
    {nullptr, &S.use_shader},           {&S.model_detail, nullptr},
    {&S.model_texture_detail, nullptr}, {&S.roost_density, nullptr},
    {&S.reshade_delay, nullptr},        {nullptr, &S.lens_flare},
    {nullptr, &S.reflections},
};
// Thirteen rows, which is also the highest item the key handler accepts.
constexpr int DETAIL_COUNT = sizeof DETAILS / sizeof DETAILS[0];
// Item numbers, that is DETAILS index plus one. Item 10 is DETAILS[9], the roost density, and
// items 6 and 7 are the render-texture and shader rows that get availability boxes. They must move
// with DETAILS.
constexpr int ROOST_ITEM = 10, RENDER_ITEM = 6, SHADER_ITEM = 7;

// More than the default 32 rows, so cells are smaller. Item 17 starts at 28.25 cells, the red note
// at 30.125 and the last driver line at 33.75, past what 32 rows hold.
constexpr int GRAPHICS_SOUND_ROWS = 36;
constexpr float SECTION_GAP = 0.5f;          // cells before the presets' box and the settings
constexpr float ADVANCED_ROW_WIDTH = 28;     // room for the "Available" boxes beside the rows
constexpr float NOTE_SCALE = 0.75f;          // the driver lines' size

const float RED[4] = {1, 0, 0, 1};

// Page 11's items from the top, in cells: the box naming the current settings stands in its own
// row between the page buttons and the presets.
float graphics_item_top(int item) {
    float top = MENU_ITEM_TOP + MENU_ITEM_STEP * item;
    if (item >= 2) top += MENU_ITEM_STEP + SECTION_GAP;
    if (item >= 6) top += SECTION_GAP;
    return top;
}

void item_at(menu_layout *l, int item) {
    // Centres a box of the page's row width on the 4:3 area. It uses page 11's own tops rather
    // than menu_layout_item_top, which knows nothing of the extra row and gaps.
    menu_layout_at(l, (menu_layout_columns(l) - l->row_width) / 2, graphics_item_top(item));
}

// A line of text centred across the page at a row, in a colour, at a scale.
void centred_line(menu_layout *l, float top, const float colour[4], float scale, const char *text) {
    menu_layout_at(l, 0, top);
    float width = menu_layout_columns(l);
    glPushMatrix();
    glScalef(scale, scale, 1);
    // After the scale, one font unit is scale cells, so the span is width / scale. On this
    // 48-column page at 0.75 that is 64 units, still the page's full width. A null text draws as
    // an empty line.
    font_draw_centered(colour[0], colour[1], colour[2], colour[3], 0, width / scale, text ? text : "");
    glPopMatrix();
}

// The box beside a row of page 12: "Available", or "Not Available" in red.
void availability_box(menu_layout *l, int item, int available) {
    // The right edge of the centred row plus two border widths. On page 12's 32-row grid that is
    // (42.67 + 28) / 2 + 0.25 = 35.58 cells, leaving about 7 cells for the box.
    float x = (menu_layout_columns(l) + l->row_width) / 2 + 2 * widget_border;
    menu_layout_at(l, x, menu_layout_item_top(l, item));
    const float *text = available ? widget_colours_value.text : RED;
    widget_draw_text_box(available ? "Available" : "Not Available", text, widget_colours_value.box,
                         0, 0.5f);
}

}  // namespace

const widget_rect *const menu_graphics_sound_items[] = {
    &back_to_main.rect,  &to_advanced.rect,       &presets[0].rect,
    &presets[1].rect,    &presets[2].rect,        &presets[3].rect,
    &S.video_mode.rect,  &switch_mode.rect,       &S.hide_rider.rect,
    &S.rigid_camera.rect, &S.fov.rect,            &S.first_person_height.rect,
    &S.first_person_angle.rect, &S.first_person_gimbal.rect, &S.third_person_height.rect,
    &S.third_person_distance.rect, &S.volume.rect, &S.comp_volume.rect,
    nullptr,
};

const widget_rect *const menu_advanced_graphics_items[] = {
    &back_to_graphics.rect,         &S.ground_detail.rect,      &S.ground_texture_detail.rect,
    &S.ground_texture_dim.rect,     &S.ground_mipmaps.rect,     &S.texture_compress.rect,
    &S.render_texture.rect,         &S.use_shader.rect,         &S.model_detail.rect,
    &S.model_texture_detail.rect,   &S.roost_density.rect,      &S.reshade_delay.rect,
    &S.lens_flare.rect,             &S.reflections.rect,        nullptr,
};

// The loop does not stop at a match, so when several presets match the last column wins. With no
// match or no hook the name stays "Custom".
const char *menu_graphics_current_name() {
    const char *name = "Custom";
    for (int column = 0; column < 4; column++)
        if (menu_hooks.graphics_preset_matches && menu_hooks.graphics_preset_matches(column))
            name = PRESET_NAMES[column];
    return name;
}

// Only methods 2 and 4 can be unavailable. Any other value counts as available whatever the driver
// offers.
int menu_render_method_available(int method) {
    // Both direct methods draw the ground textures into framebuffer objects.
    return !((method == 2 || method == 4) && !gl_info.ext_framebuffer_object);
}

void menu_draw_graphics_sound() {
    menu_layout l;
    menu_layout_begin_rows(&l, "Graphics/Sound Setup", GRAPHICS_SOUND_ROWS);
    menu_layout_button(&l, 0, &back_to_main);
    menu_layout_button(&l, 1, &to_advanced);
    float x = (menu_layout_columns(&l) - MENU_TITLE_WIDTH * 1.5f) / 2;
    // One item step above item 2, in the row graphics_item_top keeps free for this box, which is
    // 22.5 cells wide and centred.
    menu_layout_at(&l, x, graphics_item_top(2) - MENU_ITEM_STEP);
    char current[64];
    // "Current Settings: " plus the longest name, "Compatibility", is 31 characters, well within
    // the buffer.
    snprintf(current, sizeof current, "Current Settings: %s", menu_graphics_current_name());
    static widget current_box;
    current_box.label = current;
    widget_caption(&current_box, l.pen, l.cell, MENU_TITLE_WIDTH * 1.5f, 0.5f,
                   widget_colours_value.text, widget_colours_value.box);
    for (int i = 0; i < 4; i++) {
        item_at(&l, 2 + i);
        // Each row is drawn selected when menu_selected names its item number, which is also its
        // index in menu_graphics_sound_items.
        widget_button(&presets[i], menu_selected == 2 + i, l.pen, l.cell, l.row_width, 0.5f);
    }
    item_at(&l, 6);
    widget_choice(&S.video_mode, menu_selected == 6, l.pen, l.cell, l.row_width, 0.5f,
                  l.label_fraction);
    item_at(&l, 7);
    widget_button(&switch_mode, menu_selected == 7, l.pen, l.cell, l.row_width, 0.5f);
    for (int i = 0; i < 2; i++) {
        item_at(&l, 8 + i);
        widget_choice(VIEW_CHOICES[i], menu_selected == 8 + i, l.pen, l.cell, l.row_width, 0.5f,
                      l.label_fraction);
    }
    for (int i = 0; i < 8; i++) {
        item_at(&l, 10 + i);
        widget_slider(VIEW_SLIDERS[i], menu_selected == 10 + i, l.pen, l.cell, l.row_width, 0.5f,
                      l.label_fraction);
    }
    // Below item 17's row plus a gap, so the notes do not overlap the last slider.
    float top = graphics_item_top(17) + MENU_ITEM_STEP + SECTION_GAP;
    centred_line(&l, top, RED, 1, "Some settings will not take effect until next restart");
    const float grey[4] = {0.75f, 0.75f, 0.75f, 1};
    const char *lines[4] = {"Driver info:", gl_info.vendor, gl_info.renderer, gl_info.version};
    for (int i = 0; i < 4; i++)
        centred_line(&l, top + MENU_ITEM_STEP + NOTE_SCALE * i, grey, NOTE_SCALE, lines[i]);
    menu_layout_end(&l);
}

void menu_keys_graphics_sound(int code) {
    // Navigation runs first. Everything below reads menu_selected afterwards.
    menu_navigate(menu_graphics_sound_items, code);
    widget *const buttons[] = {&back_to_main, &to_advanced};
    const int pages[] = {MENU_MAIN, MENU_ADVANCED_GRAPHICS};
    // Items 0 and 1 open the main and advanced pages. Once a page button takes the key, nothing
    // else acts on it.
    if (menu_page_buttons(buttons, pages, 2, code)) return;
    int item = menu_selected;
    if (item >= 2 && item <= 5) {
        if (widget_is_activate(&presets[item - 2], code) && menu_hooks.graphics_preset)
            menu_hooks.graphics_preset(item - 2);
    } else if (item == 6) {
        widget_choice_key(&S.video_mode, code);
    } else if (item == 7) {
        // Switches to the mode held in item 6's choice. A mode is chosen there first and takes
        // effect only when this button is activated.
        if (widget_is_activate(&switch_mode, code) && menu_hooks.switch_video_mode)
            menu_hooks.switch_video_mode(S.video_mode.current);
    } else if (item == 8 || item == 9) {
        widget_choice_key(VIEW_CHOICES[item - 8], code);
    } else if (item >= 10 && item <= 17) {
        widget_slider_key(VIEW_SLIDERS[item - 10], code);
    }
}

void menu_draw_advanced_graphics() {
    menu_layout l;
    menu_layout_begin(&l, "Advanced Graphics Setup");
    l.row_width = ADVANCED_ROW_WIDTH;
    l.label_fraction = MENU_LONG_LABEL_FRACTION;
    menu_layout_button(&l, 0, &back_to_graphics);
    for (int i = 0; i < DETAIL_COUNT; i++) {
        if (DETAILS[i].slider)
            menu_layout_slider(&l, i + 1, DETAILS[i].slider);
        else
            menu_layout_choice(&l, i + 1, DETAILS[i].choice);
    }
    // Judged from the render method currently chosen, so the box changes as the choice is stepped,
    // before anything is applied.
    availability_box(&l, RENDER_ITEM, menu_render_method_available(S.render_texture.current));
    availability_box(&l, SHADER_ITEM, gl_shader_programs_possible());
    menu_layout_end(&l);
}

void menu_keys_advanced_graphics(int code) {
    menu_navigate(menu_advanced_graphics_items, code);
    widget *const buttons[] = {&back_to_graphics};
    const int pages[] = {MENU_GRAPHICS_SOUND};
    if (menu_page_buttons(buttons, pages, 1, code)) return;
    int item = menu_selected;
    // The back button, item 0, was handled above, and other numbers have no row.
    if (item < 1 || item > DETAIL_COUNT) return;
    const detail_row &r = DETAILS[item - 1];
    if (r.choice) {
        widget_choice_key(r.choice, code);
        return;
    }
    widget_slider_key(r.slider, code);
    // The roost density is the one detail that acts at once.
    double v = S.roost_density.value;
    // The value is checked to be finite and within 0..1e6 before the int conversion, which
    // truncates (2.7 gives 2). A value outside that range leaves roost_frequency as it was. Every
    // key that reaches this row copies the value, whether or not the slider moved.
    if (item == ROOST_ITEM && std::isfinite(v) && v >= 0 && v <= 1e6) game_settings.roost_frequency = (int)v;
}
