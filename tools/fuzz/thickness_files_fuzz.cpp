// libFuzzer target: a set of thickness result files loaded onto a surface as
// the Thickness page's "Load results to current" does (load_thickness, then
// the colouring by the shown measure). The reader finds the files of a set by
// their names, so the input is unpacked into such a set in a folder in shared
// memory (/dev/shm), made once and emptied of the previous input's files.
//
// Input: byte 0 bit 0 the "_dat" name set, bits 1-2 the smoothing passes,
// bit 3 holes filled while smoothing;
// byte 1 the measure coloured (0-10); byte 2 the surface's vertex count (a
// fan of triangles); byte 3 every n-th vertex a cap vertex (0 none); then
// files, each a byte choosing its suffix, a 16-bit little-endian length and
// that many bytes.
#include "resources/res_catalogue.h"
#include "surface/surface_interp.h"
#include "surface/thickness_files.h"
#include "tools/fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include <wx/filename.h>
#include <wx/init.h>

namespace {

// Every name either set gives its files.
std::vector<std::string> all_suffixes() {
  std::vector<std::string> s;
  for (const auto *list : {&old_set_suffixes, &dat_value_suffixes, &dat_error_suffixes})
    for (const char *x : *list)
      s.push_back(x);
  for (const char *x : {"_pore", "_pore_err", "_blur_err", "_density_err", "_trab_err", "_smthick_dat"})
    s.push_back(x);
  return s;
}

std::string name_of(const std::string &suffix) { return "knee" + suffix + ".bin"; }

fuzz_file_set &files() {
  static fuzz_file_set set = [] {
    std::vector<std::string> names;
    for (const std::string &suffix : all_suffixes())
      names.push_back(name_of(suffix));
    return fuzz_file_set(fuzz_link_folder(), names);
  }();
  return set;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  static wxInitializer wx;
  fuzz_quiet_logs();
  res = new resource_t;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 4) return 0;
  const bool dat = data[0] & 1;
  res->RES_THICKNESS_SMOOTH->write_no_changeprocs(long(data[0] >> 1 & 3));
  res->RES_THICKNESS_SMOOTH_FILL->write_no_changeprocs(data[0] & 8 ? 50L : 100L);
  base_res_t::make_pending_writes_happen();
  const long kind = data[1] % 11;
  const size_t vertices = data[2];
  const size_t cap_every = data[3];
  files().unpack(data + 4, size - 4);

  std::vector<point_t> points(vertices);
  std::vector<triangle_t> triangles;
  for (size_t i = 0; i < vertices; ++i) {
    points[i].pos = vertex3d(double(i % 7), double(i % 5), double(i) / 10);
    points[i].normal = vertex3d(0, 0, 1);
    if (i >= 2) triangles.push_back({{0, int64_t(i - 1), int64_t(i)}, 0});
  }
  auto s = std::make_unique<surface_interp>(1, 0, 0, false, 0, nullptr, from_mesh, -1);
  s->fill_direct(points, triangles);
  for (size_t i = 0; cap_every && i < vertices; ++i)
    if (i % cap_every == cap_every - 1) s->surf.points[i].state = state_cap;

  s->load_thickness(wxFileName(files().path_of(name_of(dat ? "_thick_dat" : "_thickness"))));
  s->colour_thickness(kind, nullptr, nullptr, nullptr);
  return 0;
}
