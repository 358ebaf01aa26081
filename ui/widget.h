// The widget toolkit of the menus, the console, the editor's panel and the HUD: colours, the
// cell grid and its pen, boxes, buttons, labels, choices, sliders and text fields, and the keys,
// typed characters and clicks they take.
//
// Drawing is immediate: each frame a caller opens a grid (widget_begin_grid), moves the frame's
// origin and the pen together (widget_translate) and draws widgets at the origin. Every widget
// spans x 0..width, y 0..1 cells from the origin and first stores its pixel rectangle (from the
// pen), which the mouse tests of the next frame read. The widget records themselves are
// core/widget_data.h's (the settings are made of them).
#pragma once

#include "core/widget_data.h"
#include "gfx/lines_frame.h"

// A box colour and a text colour, RGBA each.
struct widget_colours {
    float box[4];
    float text[4];
};

// The pen: the frame's origin in cells from the window's top-left corner, y up (negative going
// down the screen).
struct layout_pen {
    float x, y;
};

// One cell in pixels: x positive, y negative, so a pen y maps to a pixel y going down.
struct layout_cell {
    float x, y;
};

extern const widget_colours widget_colours_normal;        // unselected buttons, values, tracks, fields
extern const widget_colours widget_colours_selected;      // the selected widget of a page
extern const widget_colours widget_colours_label;         // labels
extern const widget_colours widget_colours_disabled;      // disabled labels (and odd list rows)
extern const widget_colours widget_colours_value;         // captions of choices, sliders, fields
extern const widget_colours widget_colours_green;         // marked rows
extern const widget_colours widget_colours_green_strong;  // marked selected rows

// The type-ahead of the choices: the text typed so far (at most 255 characters) and the choice
// it belongs to.
extern char choice_search_text[256];
extern const choice_widget *choice_search_owner;

// --- OpenGL state ---

// The state every widget is drawn in, whatever the scene and the HUD left: depth test, culling,
// lighting, fog, alpha test and texturing off, the fixed-function slot when shaders are on.
// Fills turn blending on around themselves, text turns texturing on. Saves the state it
// changes; widget_end_2d puts it back. Everything lies at depth -1 in front of the eye.
void widget_begin_2d();
void widget_end_2d();

// --- Frames and the grid (widget_push_lines_frame and widget_pop_frame: gfx/lines_frame.h) ---

// A 2D frame over the centred 4:3 area of the view, rows square cells high and rows x 4/3 wide,
// with its origin start_x, start_y cells (y up) from the area's top-left corner. The pen is
// that origin counted from the window's own top-left corner; cell the size of a cell in pixels.
// Pushes the model-view matrix: widget_pop_frame pops it.
void widget_begin_grid(int rows, float start_x, float start_y, layout_pen *pen, layout_cell *cell);
// The pen and cell widget_begin_grid gives for the view_state, without drawing anything.
void widget_grid_measure(int rows, float start_x, float start_y, layout_pen *pen, layout_cell *cell);
// Moves the origin by (dx, dy) cells and the pen with it.
void widget_translate(layout_pen *pen, const layout_cell &cell, float dx, float dy);

// --- Boxes (frame units; y0 is the top edge) ---

// One blended, untextured quad.
void widget_fill_rect(float r, float g, float b, float a, float x0, float y0, float x1, float y1);
void widget_fill_colour_rect(const float colour[4], float x0, float y0, float x1, float y1);
// A box with a border widget_border wide, the border in the colour twice over.
void widget_draw_border(const float colour[4], float x0, float y0, float x1, float y1);
// A framed box over x 0..max(min_width, text width), y 0..1, with the text placed by alignment
// (0 left, 0.5 centred, 1 right).
void widget_draw_text_box(const char *text, const float text_colour[4], const float box_colour[4],
                          float min_width, float alignment);

// A framed box over x 0..width, y 0..1 with as much of the text as fits inside it (font_fit_text
// with flags), placed by alignment: the box of every widget, which never grows past its width.
void widget_draw_fitted_box(const char *text, const float text_colour[4], const float box_colour[4],
                            float width, float alignment, int flags);

// --- Widgets (each stores its rectangle from the pen first; texts are cut at their boxes) ---

// The pixel rectangle of a widget width cells wide at the pen.
widget_rect widget_rect_at(const layout_pen &pen, const layout_cell &cell, float width);
// A rectangle nothing hits (all -1), and the test for one.
void widget_hide(widget_rect *r);
int widget_is_hidden(const widget_rect *r);
void widget_caption(widget *w, const layout_pen &pen, const layout_cell &cell, float width,
                    float alignment, const float text_colour[4], const float box_colour[4]);
void widget_button(widget *w, int selected, const layout_pen &pen, const layout_cell &cell,
                   float width, float alignment);
// flags bit 0: the disabled colours when not selected.
void widget_label(widget *w, int selected, const layout_pen &pen, const layout_cell &cell,
                  float width, float alignment, int flags);
// caption_fraction: the share of the width the caption (the label) takes; the value follows.
void widget_choice(choice_widget *c, int selected, const layout_pen &pen, const layout_cell &cell,
                   float width, float alignment, float caption_fraction);
void widget_slider(slider_widget *s, int selected, const layout_pen &pen, const layout_cell &cell,
                   float width, float alignment, float caption_fraction);
// The field's text is scrolled so that the caret stays inside its box (font_fit_field).
void widget_text_field(text_field_widget *f, int selected, const layout_pen &pen,
                       const layout_cell &cell, float width, float alignment,
                       float caption_fraction);
// The caret at a position of the field's text (the field's own caret is brought within the
// text first): a quad over the character there (a space wide at the end). Beyond the text it
// draws nothing and returns the text's length; else 0.
int widget_draw_caret(text_field_widget *f, float r, float g, float b, int position);
// The length of a field's text (never beyond its maximum), and its caret brought within 0..length.
int widget_text_length(const text_field_widget *f);
void widget_text_clamp_caret(text_field_widget *f);
// The width in cells a slider keeps for its number: "%.2f" of max(maximum, 1000).
float widget_slider_number_width(const slider_widget *s);
// The text a choice's value box shows: the option's shown text (cut at 1023 characters), with
// the type-ahead text in red when this choice owns it; characters the font lacks are shown as
// FONT_STAND_IN. out holds WIDGET_CHOICE_TEXT_SIZE bytes.
void widget_choice_value_text(const choice_widget *c, char *out);

// --- Input (Part of every page's keys: codes as the frame loop hands them over) ---

// 1 when the pointer (view_state) lies strictly inside the rectangle.
int widget_rect_hit(const widget_rect *r);
// The index of the first rectangle of a null-ended list the pointer lies strictly inside; -1
// for none (and for an empty or missing list).
int widget_list_hit(const widget_rect *const *list);
// 1 when the key activates the widget: either activate key, space, or the click key with the
// pointer strictly inside it.
int widget_is_activate(const widget_rect *r, int key);
inline int widget_is_activate(const widget *w, int key) {
    return widget_is_activate(&w->rect, key);
}
// Type-ahead, Tab, Backspace, and the activate, left, right and click keys step the option.
void widget_choice_key(choice_widget *c, int key);
// Left and right by one step; a click on the track sets the nearest step and begins a drag;
// the drags of the slider a drag began on follow the pointer to either end of the track.
void widget_slider_key(slider_widget *s, int key);
// The slider the held click began on; the menus forget it at every click.
extern const slider_widget *widget_drag_slider;
// Caret keys, Backspace, Delete and typed characters, in insert or overwrite mode.
void widget_text_key(text_field_widget *f, int key);
// A character the widgets take as typed text: 32..126, the stock font's glyphs.
int widget_is_printable(int key);

constexpr float widget_border = 0.125f;   // cells
constexpr int WIDGET_DRAG_KEY = 16;       // the pointer dragged with the left button held
constexpr int WIDGET_KEY_BACKSPACE = 8;
constexpr int WIDGET_KEY_TAB = 9;
constexpr int WIDGET_KEY_DELETE = 127;
constexpr int WIDGET_KEY_SPACE = 32;
constexpr int WIDGET_SEARCH_MAX = 255;            // characters of the type-ahead
constexpr int WIDGET_CHOICE_CUT = 1023;           // characters of an option shown
constexpr int WIDGET_CHOICE_TEXT_SIZE = WIDGET_CHOICE_CUT + 9 + 1;   // with the red and reset codes
constexpr int WIDGET_SLIDER_REACH = 15;           // pixels beside the track a click still takes
constexpr int WIDGET_FLAG_DISABLED = 1;
