#pragma once
// The panorama: a sweep of posed frames chained into the first frame's image
// plane through each frame's centre column, each frame filling a
// quadrilateral that reaches half-way to its neighbours, with a verdict on
// whether the sweep really moved within its plane. One engine exists while
// the Panorama or Pressure page is shown, held by RES_PANORAMA; it rebuilds
// on the data changes it watches and raises RES_REDISPLAY_PANORAMA.

#include "core/geometry.h"
#include "core/write_gate.h"
#include "resources/dq_resource.h"

#include <wx/image.h>
#include <wx/string.h>

#include <memory>
#include <vector>

struct panorama_frame_t {
  bool placed = false;
  // Panorama pixels: 0 start-top, 1 start-bottom, 2 end-bottom, 3 end-top.
  vertex3d corner[4];
  // While building, frame pixel to panorama pixel; afterwards the inverse.
  matrix16d transform;
};

class panorama_internals {
public:
  explicit panorama_internals(bool keep_size);
  ~panorama_internals();
  panorama_internals(const panorama_internals &) = delete;
  panorama_internals &operator=(const panorama_internals &) = delete;

  void build_panorama();
  void change_panorama_internals();
  void set_panorama_pressure(bool on);
  void toggle_panorama_relative();
  unsigned char *panorama() { return valid ? image.get() : nullptr; }
  void get_panorama_size(int *w, int *h) const {
    *w = width;
    *h = height;
  }
  bool is_panoramic_data() const { return panoramic; }
  bool bscan_intersection(long frame, vertex3d *corners) const;
  // Writes the panorama through the colour tables as a PNG, JPEG, BMP or TIFF
  // file, which the write gate's pass names; without a valid panorama the
  // picture is black.
  void panorama_file_name_chosen(const write_pass &pass, const wxString &name, wxBitmapType type);
  void delete_buffers();

  int width = 0, height = 0;
  std::unique_ptr<panorama_frame_t[]> frames;
  long frame_count = 0;
  std::unique_ptr<unsigned char[]> image;
  bool valid = false;
  std::unique_ptr<pmf_functor<panorama_internals>> change_functor;
  bool pressure = false;
  int relative = 0;
  bool panoramic = false;
  const bool keep_size;

  // Tests make the allocations of a build fail with it.
  static bool fail_allocation;
  // A side longer than this is refused: the image would not be drawable.
  static constexpr int max_side = 32768;

private:
  bool build_once();
  void raise_redisplay();
  std::vector<base_res_t *> watched;
};
