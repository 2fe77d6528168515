#pragma once
// How the process's heap hands memory back to the system.

// Freed heap memory stays with the process, up to 128 MB at the top of a heap, and
// blocks of up to 32 MB are taken from the heap rather than mapped one by one. A
// paint of the 3D view through the software GL driver frees and takes back
// megabytes of small blocks for each of its passes; handed back to the system
// after every pass, they were faulted in afresh by the next one (about 2,000 page
// faults a paint with the screen-space effects on). Called once at start-up,
// before any thread starts.
void keep_freed_heap_memory();
