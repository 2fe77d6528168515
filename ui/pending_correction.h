#pragma once
// The position correction the Pressure page leaves pending in RES_CORRELATION. This
// side never looks inside one: the page that makes it installs the procedure that
// frees it.

class image_correlation;

extern void (*free_correlation)(image_correlation *);

// Frees a pending correction, if any, and writes none in a batch of its own.
void drop_pending_correction();
