// Saved fuzz inputs and seeds of the console's readers, replayed (see
// tests/support/fuzz_cases.h).
#include "tests/support/fuzz_cases.h"

ZR_FUZZ_CASES(ui, keycam)
ZR_FUZZ_CASES(ui, console_line)
