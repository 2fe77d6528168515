#pragma once
// The frame view below its window: the frame it shows (image and pose), whether
// its colour image must be rebuilt, the editor's state that the display reads,
// and the change procedure that follows the 44 resources the view shows.

#include "core/contour.h"
#include "core/dynabuf.h"
#include "core/landmark.h"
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

  // The editor's state, as the display reads it.
  contour *stroke = nullptr;
  bool drawing_polyline = false;
  bool drawing_stroke = false;
  bool selecting = false;
  std::vector<contour *> erase_list;
  long edit_vertex = -1;
  contour *edit_contour = nullptr;
  long attach_object = -1;
  int attach_direction = 1;
  bool offsets_from_mouse = false;
  std::vector<unsigned> chosen_targets; // ascending target indices gathered for deletion
  bool landmark_dragging = false;
  landmark_t *dragged_landmark = nullptr; // inside RES_LANDMARKS
  vertex2d landmark_drag_pos;

protected:
  void sized() override { texture_dirty = true; }

private:
  void watch(base_res_t *r);
  void fetch_frame();
  bool zoom_changed(double z);
  bool find_location();
};
