#pragma once
// The values the volume readers keep between calls, back to what a fresh
// program holds before its first load.

// The volume description and its per-frame tables, the reference values of a
// series, the multi-frame file, which reader took the last file, and the
// series of the last directory scan.
void reset_reader_statics();
