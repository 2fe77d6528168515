#include "core/version.h"

#include <cstdio>

int main() {
  std::printf("Kelmorant %s (%s)\n", SVERSION, SDATE);
  return 0;
}
