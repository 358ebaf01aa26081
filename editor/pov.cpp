// The scene export's stand-in until the exporter is built: it writes nothing and fails.
#include "editor/editor_tools.h"

int editor_export_pov() {
    return 0;
}
