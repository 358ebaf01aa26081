// The object tools' and key commands' slots. Until they are built a press, a drag or a key of
// theirs changes nothing and no key is used.
#include "editor/objects.h"

void editor_object_press(int mode) {
    (void)mode;
}

void editor_object_release(int mode) {
    (void)mode;
}

void editor_object_step(int mode, float x, float z) {
    (void)mode;
    (void)x;
    (void)z;
}

void editor_key_status(int code, int pressed) {
    (void)code;
    (void)pressed;
}

int editor_key_command(int code, int pressed) {
    (void)code;
    (void)pressed;
    return 0;
}
