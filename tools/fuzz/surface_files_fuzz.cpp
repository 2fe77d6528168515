// libFuzzer target: the surface mesh readers (PLY through the PLY layer, VRML
// lines) and the companion transform files. The first byte picks the reader,
// the rest is the file.
#include "resources/res_objects.h"
#include "surface/mesh_readers.h"
#include "surface/text_lines.h"
#include "surface/wrl_object.h"
#include "tools/fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_quiet_logs();
  if (size < 1) return 0;
  const char *text = reinterpret_cast<const char *>(data + 1);
  const size_t n = size - 1;
  wrl_object w;
  switch (data[0] % 4) {
  case 0: {
    memory_file in(data + 1, n, "ply");
    if (FILE *f = in.file()) parse_ply_stream(w, f, "fuzz.ply");
    break;
  }
  case 1: {
    text_lines in(text, n);
    parse_wrl_lines(w, in, "fuzz.wrl");
    break;
  }
  case 2: {
    text_lines in(text, n);
    double m[4][4];
    w.points = {{1, 2, 3}, {4, 5, 6}};
    w.normals = {{0, 0, 1}, {0, 0, 0}};
    if (read_mtx(in, m) == companion_read::usable) apply_mtx(w, m);
    break;
  }
  default: {
    text_lines in(text, n);
    double p[6], c[3];
    w.points = {{1, 2, 3}};
    w.normals = {{0, 1, 0}};
    if (read_euler(in, p, c) == companion_read::usable) apply_euler(w, p, c);
    break;
  }
  }
  return 0;
}
