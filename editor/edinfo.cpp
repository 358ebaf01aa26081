// The "edinfo" file. Until it is built nothing is written and no gradient is read: a track
// starts without gradients.
#include "editor/edinfo.h"

int editor_save_edinfo() {
    return 1;
}

void editor_read_edinfo() {}
