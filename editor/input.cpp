// The editor's input: each event (the panel focus, presses of the edit and pan buttons, keys for
// the focused item, key commands) and each tick (the focus, the held item or the held press's
// drag). The tools' work is in their slots, found by the mode's tool family: modes 0..10 are
// the ground tools' (ground.h), modes 11..15 the object tools' (objects.h).
#include "editor/editor.h"
#include "editor/ground.h"
#include "editor/objects.h"
#include "editor/state.h"
#include "ui/menu.h"
#include "ui/widget.h"

// The panel item under the pointer. Tested every time, not only when the pointer has moved: the
// rows are laid out by the frames, and a pointer resting where the first editor frame put a row
// (or where a mode's rows appeared) is over that row from then on.
static void update_focus() {
    editor_state_record &s = editor_state;
    s.focused_item = widget_list_hit(editor_panel);
    s.last_mouse_x = view_state.mouse_x;
    s.last_mouse_y = view_state.mouse_y;
}

// A family of tools: its slots for a press of the edit button in the view, its release and each
// tick it is held.
struct tool_slots {
    void (*press)(int mode);
    void (*release)(int mode);
    void (*step)(int mode, float x, float z);
};

static const tool_slots ground_tools = {editor_ground_press, editor_ground_release, editor_ground_step};
static const tool_slots object_tools = {editor_object_press, editor_object_release, editor_object_step};

// The family of a mode's tools: the ground tools (modes 0..10) or the object tools (11..15);
// null for a mode that has none.
static const tool_slots *tool_family(int mode) {
    if (mode >= EDITOR_MODE_RAISE && mode <= EDITOR_MODE_GRADIENT_EDIT) return &ground_tools;
    if (mode >= EDITOR_MODE_TIMING_GATE && mode <= EDITOR_MODE_DECALS) return &object_tools;
    return nullptr;
}

static void press_slot(int mode) {
    if (const tool_slots *t = tool_family(mode)) t->press(mode);
}

static void release_slot(int mode) {
    if (const tool_slots *t = tool_family(mode)) t->release(mode);
}

static void step_slot(int mode, float x, float z) {
    if (const tool_slots *t = tool_family(mode)) t->step(mode, x, z);
}

// The key commands: the ground tools' keys, then everything else.
static int key_slot(int code, int pressed) {
    switch (code) {
    case WIDGET_KEY_BACKSPACE:
    case 'u': return editor_ground_key(code, pressed);
    default: return editor_key_command(code, pressed);
    }
}

static int is_code(int code, int bound) {
    return bound >= 0 && code == bound;
}

int editor_handle_key(int code, int pressed) {
    editor_state_record &s = editor_state;
    // Tab leaves the editor: never the editor's.
    if (code == WIDGET_KEY_TAB) return 0;
    editor_key_status(code, pressed);
    update_focus();
    if (is_code(code, menu_key_codes.cursor_left)) {
        if (pressed) {
            s.tick_counter = 0;
            if (s.focused_item >= 0) {
                s.press_state = s.focused_item + EDITOR_PRESS_ITEM;
                editor_panel_activate(code);
                return 0;
            }
            s.press_state = 1;
            press_slot(s.mode);
        } else {
            if (s.press_state == 1) release_slot(s.mode);
            s.press_state = 0;
        }
        return 1;
    }
    if (is_code(code, menu_key_codes.cursor_right)) {
        editor_pan_button(pressed);
        return 1;
    }
    // Keys over the panel belong to the item under the pointer.
    if (s.focused_item >= 0) {
        if (pressed) editor_panel_activate(code);
        return 1;
    }
    return key_slot(code, pressed);
}

void editor_update() {
    editor_state_record &s = editor_state;
    if (!s.terrain) return;
    editor_collect_pending();
    update_focus();
    editor_pan_step();
    if (s.press_state & EDITOR_PRESS_ITEM) {
        // A held slider follows the pointer while it stays on the item pressed.
        if (s.press_state - EDITOR_PRESS_ITEM == s.focused_item) editor_panel_activate(WIDGET_DRAG_KEY);
    } else if (s.press_state == 1) {
        float x, z;
        editor_mouse_world(&x, &z);
        step_slot(s.mode, x, z);
        s.tick_counter++;
    }
}

void editor_release_buttons() {
    editor_state_record &s = editor_state;
    if (s.press_state == 1) release_slot(s.mode);
    s.press_state = 0;
    if (s.pan_flag) editor_pan_button(0);
}
