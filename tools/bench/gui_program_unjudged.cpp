// The program itself with the validity test of thickness fits turned off,
// run in its place by the thickness benchmarks that map a phantom by script
// (tools/bench/thickness_phantoms.py): what a mapping counts set beside
// what every fit measured, to see what the test refuses.

#include "analysis/thickness.h"
#include "app/kelmorant.h"

int main(int argc, char **argv) {
  judge_thickness_fits = false;
  return run_program(argc, argv);
}
