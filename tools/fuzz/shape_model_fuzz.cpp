// libFuzzer target: the files of a shape model. The first byte picks the
// part, the rest is the file: 0 a model mesh (its parameter comments, then
// its body), 1 a sub-structure mesh (node mask, curve and landmark comments,
// body), 2 and 3 a mode file (3: expecting the variable count it declares,
// so the reads past that check are reached), 4 the whole load of a model as
// the Shape model page's Open does (fit_model::parse_ply_and_ssm_files: the
// mesh or implant tube, the sub-structures it names, the model's surface).
// That loader looks sub-structures up beside the model by name, so for 4 the
// input is written as the model file of a folder in shared memory (/dev/shm);
// only the model itself is there to be named.
#include "resources/res_catalogue.h"
#include "resources/res_objects.h"
#include "surface/fit_model.h"
#include "surface/mesh_readers.h"
#include "surface/model_files.h"
#include "surface/ply_file.h"
#include "surface/surface_interp.h"
#include "surface/wrl_object.h"
#include "tools/fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <wx/init.h>

namespace {

void read_mesh(FILE *f, bool model) {
  p_ply ply = ply_open_from_file(f, nullptr, 0, nullptr);
  if (!ply) return;
  if (ply_read_header(ply)) {
    long vertices = 0;
    for (p_ply_element e = ply_get_next_element(ply, nullptr); e; e = ply_get_next_element(ply, e)) {
      const char *name = nullptr;
      long n = 0;
      if (ply_get_element_info(e, &name, &n) && name && std::string(name) == "vertex") vertices = n;
    }
    ssm_substructure_t sub;
    wxString mask;
    if (model) {
      model_header h;
      for (const char *c = ply_get_next_comment(ply, nullptr); c; c = ply_get_next_comment(ply, c))
        read_model_comment(h, ply_comment_text(c), "folder");
      drop_landmarks_outside(h, vertices);
      implant_parameters_valid(h);
    } else {
      read_substructure_comments(ply, sub, &mask);
    }
    wrl_object w;
    w.n_points = ply_set_read_cb(ply, "vertex", "x", ply_vertex_cb, &w, 0);
    ply_set_read_cb(ply, "vertex", "y", ply_vertex_cb, &w, 1);
    ply_set_read_cb(ply, "vertex", "z", ply_vertex_cb, &w, 2);
    w.n_triangles = ply_set_read_cb(ply, "face", "vertex_indices", ply_face_cb, &w, 0);
    ply_read(ply);
  }
  ply_close(ply);
}

std::string model_path;

void load_model(const uint8_t *data, size_t n) {
  fuzz_write_file(model_path, data, n);
  res->RES_FIT_MODEL->read(nullptr)->parse_ply_and_ssm_files(model_path);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  // As start-up: the records the catalogue makes the model and surfaces with.
  static wxInitializer wx;
  fuzz_quiet_logs();
  install_surface_record();
  install_fit_model_record();
  res = new resource_t;
  model_path = fuzz_link_folder() + "/model.ply";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_quiet_logs();
  if (size < 1) return 0;
  const uint8_t kind = data[0] % 5;
  if (kind == 4) {
    // Each load starts by emptying the model; the model's surface is replaced.
    load_model(data + 1, size - 1);
    return 0;
  }
  memory_file in(data + 1, size - 1, "model");
  FILE *f = in.file();
  if (!f) return 0;
  if (kind < 2) {
    read_mesh(f, kind == 0);
  } else {
    int64_t variables = 60;
    if (kind == 3 && size >= 5)
      variables =
          int32_t(uint32_t(data[1]) | uint32_t(data[2]) << 8 | uint32_t(data[3]) << 16 | uint32_t(data[4]) << 24);
    std::vector<float> mean, eigenvalues;
    std::vector<std::vector<float>> basis;
    int modes = 0;
    read_mode_file(f, variables, &mean, &eigenvalues, &basis, &modes);
  }
  return 0;
}
