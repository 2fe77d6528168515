#pragma once
// Runs a shell command line (a peer tool such as /usr/bin/python3 with numpy)
// and collects what it prints.

#include <cstdio>
#include <string>

// What the command printed; *status is its exit status as pclose gives it, -1
// when it could not be started.
inline std::string command_output(const std::string &command, int *status) {
  std::string text;
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) {
    *status = -1;
    return text;
  }
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
    text.append(buffer, n);
  *status = pclose(pipe);
  return text;
}
