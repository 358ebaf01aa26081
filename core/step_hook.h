// The test hook called as each step of a file write begins (see the path_step kinds in vfs.h).
#pragma once

// Called with the step (PATH_STEP_*) and the target's file name (without its folder): a test that
// kills the process there sees what a crash at that step leaves. Null in the game.
extern void (*path_step_hook)(int step, const char *file_name);
