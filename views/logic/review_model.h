#pragma once
// The frame view below its window: the frame it shows (image and pose), whether
// its colour image must be rebuilt, and the change procedure that follows the 44
// resources the view shows. The editor (frame_editor) keeps its own state.

#include "core/contour.h"
#include "core/dynabuf.h"
#include "resources/dq_resource.h"
#include "views/logic/canvas_model.h"

#include <vector>

class review_model : public canvas_model {
public:
  // Subscribes to the view's resources and takes the image size and the zoom; does
  // not fetch the frame (the first batch that changes one does).
  explicit review_model(canvas_port &port);
  // Withdraws the change procedure from every resource first.
  ~review_model() override;
  review_model(const review_model &) = delete;
  review_model &operator=(const review_model &) = delete;

  // The change procedure, once per batch that changed a watched resource.
  void review_canvas_changed();

  pmf_functor<review_model> *changed_functor = nullptr;
  std::vector<base_res_t *> watched; // in subscription order

  bool have_image = false;
  cip_t image;
  counted_array_ptr<float> pose;
  bool texture_dirty = false;

  // Set by the editor when it has chosen the offsets for the zoom it writes: the
  // change procedure keeps them instead of re-centring.
  bool offsets_from_mouse = false;

protected:
  void sized() override { texture_dirty = true; }

private:
  void watch(base_res_t *r);
  void fetch_frame();
  bool zoom_changed(double z);
  bool find_location();
};
