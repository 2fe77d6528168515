/*
 * Runs a check in a forked child and carries its verdict back in the exit status, where only a
 * normal exit with 0 means true.
 */
#include "support/unprivileged.h"

#include <cerrno>
#include <cstdio>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

bool in_unprivileged_child(const std::function<bool()> &fn) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    constexpr uid_t nobody = 65534;
    // Groups and gid go first: once setuid has given up root, they can no longer be changed.
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
      ::_exit(2);
    const bool result = fn();
    std::fflush(nullptr);
    ::_exit(result ? 0 : 1);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
