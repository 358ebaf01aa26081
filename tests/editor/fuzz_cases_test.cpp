// Saved fuzz inputs and seeds of the editor's "edinfo" reader, replayed (see tests/support/fuzz_cases.h).
#include "tests/support/fuzz_cases.h"

ZR_FUZZ_CASES(editor, edinfo)
