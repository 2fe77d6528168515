/*
 * Keeps the frames of a DICOM load and the tables describing them in step when frames are sorted,
 * picked or given back their poses. check_dicom_frames gets an order from position_order, asks the
 * user, rebuilds the frame buffer and moves the tables through pick_tables;
 * update_dicom_frame_list moves only the tables and the frame list. reset_dicom_positions goes the
 * other way, from tables to buffer. Entry i of each table must describe frame i of the buffer, so
 * a change to one needs the same change to the other.
 */
#include "volume/frame_order.h"

#include "core/dynabuf.h"
#include "core/ui_port.h"
#include "resources/res_catalogue.h"

#include <wx/defs.h>

namespace {

// Writes a pixel size only when it differs, so an unchanged one is not marked
// as given.
void write_if_differs(double_res_t *r, double v) {
  if (v != r->value || v != r->pending_value) r->write_no_changeprocs(v);
}

} // namespace

// Entry i of each new table is old entry pick[i], so {2, 0} leaves two entries, the old third and
// the old first. An index outside the old tables leaves a zero or default entry. The new tables
// are built apart and swapped in at the end, because filling in place would overwrite entries
// still to be read.
void dicom_utility::pick_tables(const std::vector<long> &pick) {
  const long old_n = dicom_utility::table_frames();
  std::vector<dicom_pose> pos(pick.size(), dicom_pose{});
  std::vector<double> xs(pick.size(), 0.0), ys(pick.size(), 0.0);
  std::vector<long> content(pick.size(), 0);
  frame_file_list_t &files = *res->RES_FRAME_FILE->value;
  frame_file_list_t picked_files(pick.size());
  for (size_t i = 0; i < pick.size(); ++i) {
    const long k = pick[i];
    // The file table is checked against its own length, so a record is still carried over where
    // the pose tables are shorter.
    if (k >= 0 && k < (long)files.size()) picked_files[i] = files[(size_t)k];
    if (k < 0 || k >= old_n) continue;
    pos[i] = dicom_utility::dicom_pos[k];
    xs[i] = dicom_utility::dicom_xscale[k];
    ys[i] = dicom_utility::dicom_yscale[k];
    content[i] = dicom_utility::dicom_content[k];
  }
  files.swap(picked_files);
  dicom_utility::dicom_pos.swap(pos);
  dicom_utility::dicom_xscale.swap(xs);
  dicom_utility::dicom_yscale.swap(ys);
  dicom_utility::dicom_content.swap(content);
}

bool dicom_utility::check_dicom_frames() {
  if (!res->RES_BUF_DICOM->pending_value || !dicom_has_pos) return false;
  const long n = (long)bufp->images.size();
  // Sorting needs a pose for each image and table entries for all n frames, since order indexes
  // both.
  if (n < 2 || (long)bufp->positions.size() != n || table_frames() < n) return false;

  const std::vector<long> order = position_order(dicom_pos, dicom_content, n);
  if (is_identity_order(order)) return false;
  if (ui().question("The file names of these DICOM files are not in the same\norder as their locations.\n\nSort "
                    "frames according to location (and content time)?",
                    "Sort DICOM frames", false) != wxYES)
    return false;

  // Images and poses follow the sorted order; timestamps keep their places so
  // the time axis stays as it was.
  std::vector<cip_t> images = bufp->images;
  // Images and timestamps are copied out before clear, as the loop below refills the buffer from
  // them.
  std::vector<uint64_t> stamps = bufp->timestamps;
  bufp->clear(0, 0);
  for (long l = 0; l < n; ++l) {
    const dicom_pose &p = dicom_pos[order[l]];
    bufp->images.push_back(images[order[l]]);
    bufp->positions.push_back(counted_array_ptr<float>(new float[6]{p[0], p[1], p[2], p[3], p[4], p[5]}));
    bufp->timestamps.push_back(l < (long)stamps.size() ? stamps[l] : 0);
  }
  // The tables move with their frames, so positions restored later from them
  // belong to the right frames.
  std::vector<long> pick = order;
  // pick_tables cuts the tables to the length of pick, so entries past the n sorted frames are
  // added at their old places to survive.
  for (long i = n; i < table_frames(); ++i)
    pick.push_back(i);
  pick_tables(pick);

  frame_list_t *list = res->RES_DICOM_FRAME_LIST->value;
  // With order {2, 0, 1}, a list {5, 6, 7} becomes {7, 5, 6}.
  std::vector<long> old(list->begin(), list->end());
  *list = reorder_frame_list(old, order);
  return true;
}

void dicom_utility::update_dicom_frame_list(std::vector<long> list) {
  pick_tables(list);
  frame_list_t *frames = res->RES_DICOM_FRAME_LIST->value;
  std::vector<long> old(frames->begin(), frames->end());
  *frames = reorder_frame_list(old, list);
  // The pixel sizes follow the frame that is now first, unless manual positioning is on.
  if (dicom_has_pos && !res->RES_POS_MANUAL->value && table_frames() > 0) {
    write_if_differs(res->RES_XSCALE, dicom_xscale[0] / 10);
    write_if_differs(res->RES_YSCALE, dicom_yscale[0] / 10);
  }
}

bool dicom_utility::reset_dicom_positions() {
  if (!dicom.loaded || !dicom_has_pos || !res->RES_POS_REC->value) return false;
  const long n = (long)bufp->images.size();
  if (n < 1 || (long)bufp->positions.size() != n) return false;
  for (long i = 0; i < n && i < table_frames(); ++i) {
    // Poses are overwritten in place from the tables; a frame without a pose array is passed over.
    float *pose = bufp->positions[i].get();
    if (!pose) continue;
    for (int k = 0; k < 6; ++k)
      pose[k] = dicom_pos[i][k];
  }
  if (table_frames() > 0) {
    write_if_differs(res->RES_XSCALE, dicom_xscale[0] / 10);
    write_if_differs(res->RES_YSCALE, dicom_yscale[0] / 10);
  }
  res->IM->write_no_changeprocs(-1, -1, -1, -1);
  if (res->RES_POS_MANUAL->value) {
    res->RES_ZTRANS->write_no_changeprocs(0);
    res->RES_POS_MANUAL->write_no_changeprocs(false);
  }
  return true;
}
