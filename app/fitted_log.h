#pragma once
// The log's boxes in the running program: each logged message shown whole in
// the program's own box (the window the user is in, above every window of the
// program, its text fitted to the screen); several at once in one box, all of
// each.

// Puts that log in place of the toolkit's own box log when that is the log in
// use (a test's capture, say, is left alone).
void install_fitted_log();
