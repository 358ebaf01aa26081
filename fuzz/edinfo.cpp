// Fuzz target "edinfo": the editor's "edinfo" file of a track, read and written back.
#include "core/stream.h"
#include "editor/edinfo.h"
#include "editor/editor.h"
#include "editor/state.h"
#include "fuzz/fuzz.h"
#include "race/track.h"
#include "terrain/terrain.h"

// The gradients of an "edinfo" over a field 256 ft across, then the writer over what was read.
void fuzz_edinfo(const uint8_t *data, size_t size) {
    terrain_field *f = fuzz_terrain_field();
    f->extent = 256.0f;
    editor_state.terrain = f;
    if (!editor_state.gradients.items)
        plyx_array_init(&editor_state.gradients, sizeof(editor_gradient), EDITOR_GRADIENT_CAPACITY);
    file_stream *s = fuzz_stream(data, size, "fz/edinfo");
    editor_read_edinfo(s, "edinfo");
    stream_close(s);
    track_name = "fz";
    editor_save_edinfo();
    editor_free();
    fuzz_purge();
}
