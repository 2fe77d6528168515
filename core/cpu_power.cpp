#include "core/cpu_power.h"

#include <cstdio>
#include <cstring>

long guess_cpu_power(const char *path) {
  constexpr long fallback = 49999;
  FILE *f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return fallback;
  char buf[8192 + 1];
  size_t n = std::fread(buf, 1, 8192, f);
  std::fclose(f);
  buf[n] = '\0';
  // A NUL inside the bytes ends the search there, like any C text.
  const char *hit = std::strstr(buf, "bogomips");
  if (!hit) return fallback;
  // The figure starts 10 characters after the word ("bogomips\t: 4800.00");
  // a word too close to the end of what was read has no figure.
  if ((size_t)(hit - buf) + 10 > std::strlen(buf)) return fallback;
  float mips = 0;
  if (std::sscanf(hit + 10, "%f", &mips) != 1) return fallback;
  if (mips < 1000) return 10000;
  if (mips < 1300) return 29999;
  return fallback;
}
