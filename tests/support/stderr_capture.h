#pragma once
// What a piece of code writes to standard error (file descriptor 2), the
// toolkit's warnings included.

#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>

inline std::string standard_error_of(const std::function<void()> &what) {
  std::fflush(stderr);
  char name[] = "/tmp/kel_stderr_XXXXXX";
  const int file = mkstemp(name);
  const int saved = dup(2);
  dup2(file, 2);
  what();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string text;
  if (FILE *in = std::fopen(name, "r")) {
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, in))
      text.append(buffer, n);
    std::fclose(in);
  }
  close(file);
  std::remove(name);
  return text;
}
