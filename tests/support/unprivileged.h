#pragma once
// Tests of what a user may not do (write into a read-only folder) run as root
// in the build containers, where permissions do not stop anything. The check
// runs in a child process that first drops to the user "nobody" when it is root.

#include <functional>

// Runs fn in a forked child (as "nobody" when this process is root) and
// returns its result; false when the child could not run or drop privileges.
// What fn changes in memory stays in the child; its files are the parent's.
bool in_unprivileged_child(const std::function<bool()> &fn);
