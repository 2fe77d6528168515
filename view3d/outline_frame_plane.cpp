// The current frame's image as a textured rectangle in its plane, with its "L"
// and "R" marks for data without a patient orientation.

#include "resources/res_catalogue.h"
#include "view3d/logic/plane_drawing.h"
#include "view3d/outline_canvas.h"
#include "view3d/qz_fonts.h"
#include "volume/dicom_utility.h"

// Loads one frame's pixels into frame_texture. The valid flag is cleared first, so after any early
// return display_current_frame leaves out the image instead of showing the previous frame's.
void outline_canvas::generate_bscan_texture(long frame) {
  const resource_t &r = *res;
  frame_texture_valid = false;
  if (frame < 0 || frame >= r.RES_BUF_FRAMES->value || frame >= long(bufp->images.size())) return;
  const cip_t image = bufp->imagecp(frame);
  if (!image.ptr) return;
  // The pixels are tested after the update, not before it, and may still be null then.
  image.update();
  if (!image.ptr->pixels) return;
  static bool warned = false;
  const texture_kind kind = {
      0.2f,
      0.1f,
      0.1f,
      r.RES_MASKED_DATA->value >= 1 || r.RES_CMAP_LABELS->value,
      "Unable to create an image texture map.\nTexturing disabled.",
      "Unable to create a suitably large image texture map.\nOnly part of the image will be mapped.",
      &warned};
  frame_texture_valid = load_texture(frame_texture, image.ptr->pixels, view.frame_width, view.frame_height, kind,
                                     &frame_texture_width, &frame_texture_height);
}

bool outline_canvas::frame_placed(long frame) const {
  const resource_t &r = *res;
  return frame >= 0 && frame < r.RES_BUF_FRAMES->value && frame < long(bufp->positions.size()) &&
         bufp->positions[frame];
}

// Returns false, having drawn nothing, when the frame has no position. Otherwise it returns true,
// even if no texture was valid and the image was left out.
bool outline_canvas::display_current_frame(long frame, bool depth_peeling) {
  const resource_t &r = *res;
  if (!frame_placed(frame)) return false;
  const float W = float(view.frame_width * r.RES_XSCALE->value), H = float(view.frame_height * r.RES_YSCALE->value);
  planes_drawn = true;
  // While peeling, the image is shifted along its normal by a thousandth of the mean pixel scale:
  // scales of 0.1 and 0.1 give 0.0001.
  const float dz = depth_peeling ? float((r.RES_XSCALE->value + r.RES_YSCALE->value) * 0.5 * 0.001) : 0.f;
  const counted_array_ptr<float> pose = bufp->positioncp(frame);
  const matrix16d F = matrix16d().forward(pose.get()) * view.calibration;
  const matrix16d to_ndc = view.projection * view.modelview * F;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glMultMatrixd(F.m);
  if (frame_texture_valid) {
    // The texture may be larger than the image, so the coordinates stop at the image's edge: 640
    // pixels in a texture 1024 wide end at 0.625.
    const float a = float(view.frame_width) / float(frame_texture_width),
                b = float(view.frame_height) / float(frame_texture_height);
    // Four corners of x, y and z come first, then the four texture pairs in the same corner order.
    const float quad[20] = {0, 0, dz, W, 0, dz, 0, H, dz, W, H, dz, 0, 0, a, 0, 0, b, a, b};
    draw_textured_quad(frame_texture, quad, to_ndc, depth_peeling);
  }
  const bool oriented = r.RES_BUF_DICOM->value && dicom_utility::dicom.oriented;
  if (r.RES_DISPLAY_COG->value && frame == r.RES_BUF_CURRENT_FRAME->value && !oriented && fonts) {
    const float red[4] = {1, 0, 0, 1};
    const wxRect port(view.viewport.x, view.viewport.y, view.viewport.width, view.viewport.height);
    // "L" belongs to the corner at the origin and "R" to the one a full image width along x.
    fonts->draw("L", port, to_ndc * vertex3d(0, 0, 0), vertex3d(0.25, 0.6, 0), red, depth_peeling);
    fonts->draw("R", port, to_ndc * vertex3d(W, 0, 0), vertex3d(0.25, 0.6, 0), red, depth_peeling);
  }
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  return true;
}
