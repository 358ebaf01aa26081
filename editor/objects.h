// The object tools and the editor's keys: timing gates, billboards, statues, tile painting and
// decals (modes 11..15), the "Pressed" status and every key command. Each function is the
// editor's slot for one step; the input skeleton (input.cpp) calls them.
#pragma once

// A press of the edit button in the view, in modes 11..15 (the press state is 1 and the tick
// counter 0 already).
void editor_object_press(int mode);
// Its release, in modes 11..15, when the press was in the view.
void editor_object_release(int mode);
// One tick of the held press in modes 11..15, with the pointer's world point.
void editor_object_step(int mode, float x, float z);
// The status of a key pressed (every event but Tab, before anything else).
void editor_key_status(int code, int pressed);
// The key commands other than the ground tools' (pointer not over the panel): 1 when used.
int editor_key_command(int code, int pressed);
