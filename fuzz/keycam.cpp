// Fuzz target "keycam": a camera key-frame file read by the console's "readkeys".
#include "fuzz/fuzz.h"
#include "present/keycam.h"
#include "ui/console_page.h"

// "@keycam/fuzz" read into the key frames, which are then played back once.
void fuzz_keycam(const uint8_t *data, size_t size) {
    fuzz_write("keycam/fuzz", data, size);
    console_read_keys("@keycam/fuzz");
    float eye[3], rotation[9], fov;
    if (!camera_keys.empty()) keycam_view(camera_keys[camera_keys.size() / 2].tick, eye, rotation, &fov);
    camera_keys.clear();
    fuzz_purge();
}
