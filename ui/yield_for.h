#pragma once
// Lets the toolkit handle pending events of some kinds only; the others wait
// for the event loop. Both work before the main loop runs too (a command-line
// script run from start-up).

// Only the events of the given categories (wxEVT_CATEGORY_...): the program's
// own queued events (commands, posted calls) and idle handling wait too.
void yield_for(long categories);

// Everything but user input, which waits: the toolkit's events, the program's
// queued events and one round of idle handling, as a full yield would.
void yield_all_but_input();
