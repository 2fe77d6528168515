#pragma once
// Marks for timing the program's stages from outside (the benchmarks): when
// the environment variable KEL_STAGE_TIMES names a file, every mark appends
// a line "name seconds" to it, seconds on the monotonic clock, so that a
// benchmark can tell how long the open of a file took up to each view's first
// picture. Without the variable a mark costs one test.

void stage_mark(const char *name);
