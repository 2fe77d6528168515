// The undo memory report: what the two step lists and the snapshot copies hold.
// It only reads the engine's state.

#include "core/ui_port.h"
#include "resources/dq_resource.h"
#include "resources/undo_snapshots.h"

namespace {

// Storage of a step list: its allocation, each record's bytes, the surfaces
// it keeps and its name.
long long list_bytes(const std::vector<undo_t> &list) {
  // Capacity is used instead of size because reserved but unfilled records take up memory too.
  long long bytes = (long long)(list.capacity() * sizeof(undo_t));
  // Each character of a description counts as 4 bytes, so a name of 20 characters adds 80.
  for (const undo_t &u : list)
    bytes += u.size + u.kept + 4 * (long long)u.description.length();
  return bytes;
}

// This covers only the vector's own allocation. Memory that its elements own is not included,
// which is why the report walks down into curves, sets and contours and adds each level itself.
template <class T> long long storage(const std::vector<T> &v) { return (long long)(v.capacity() * sizeof(T)); }

} // namespace

// The ranges are tested from the largest down. The first group is printed without padding and the
// later ones with three digits, so that inner zeros survive: 5000042 fails the first test and
// gives 5, 000 and 042, printed as "5,000,042".
wxString undo_total_text(long long t) {
  if (t > 999999999)
    return wxString::Format("\nTotal %lli,%03lli,%03lli,%03lli bytes.", t / 1000000000, t / 1000000 % 1000,
                            t / 1000 % 1000, t % 1000);
  if (t > 999999) return wxString::Format("\nTotal %lli,%03lli,%03lli bytes.", t / 1000000, t / 1000 % 1000, t % 1000);
  if (t > 999) return wxString::Format("\nTotal %lli,%03lli bytes.", t / 1000, t % 1000);
  return wxString::Format("\nTotal %lli bytes.", t);
}

wxString undo_report_text() {
  wxString s =
      base_res_t::undo_enabled ? "Undo/Redo is currently enabled.\n\n" : "Undo/Redo is currently disabled.\n\n";
  long long total = 0;

  const long long undo_bytes = list_bytes(base_res_t::undo_list);
  s << wxString::Format("Undo list: %lli bytes, %li elements.\n", undo_bytes, (long)base_res_t::undo_list.size());
  const long long redo_bytes = list_bytes(base_res_t::redo_list);
  s << wxString::Format("Redo list: %lli bytes, %li elements.\n", redo_bytes, (long)base_res_t::redo_list.size());
  total += undo_bytes + redo_bytes;

  s << "\nAdditional copies of data:\n";
  // Without a copy the byte count is 0, but the line still prints the fixed number of rows.
  const long long volume = saved_res_volume ? (long long)(res_volume_rows * sizeof(volume_object)) : 0;
  s << wxString::Format(" VOLUME: %lli bytes in %i volumes.\n", volume, res_volume_rows);
  const long long reslice = saved_res_reslice ? (long long)(res_reslice_planes * sizeof(reslice_info)) : 0;
  s << wxString::Format(" RESLICE: %lli bytes in %i reslices.\n", reslice, res_reslice_planes);
  total += volume + reslice;

  if (saved_res_landmark) {
    // The container is allocated on its own, so its size is added to that of its elements.
    const long long b = storage(*saved_res_landmark) + (long long)sizeof(landmarks);
    s << wxString::Format(" LANDMARKS: %lli bytes, %li landmarks.\n", b, (long)saved_res_landmark->size());
    total += b;
  } else {
    s << wxString::Format(" LANDMARKS: %lli bytes.\n", 0ll);
  }

  if (saved_res_curve) {
    long long b = storage(*saved_res_curve) + (long long)sizeof(curve_set);
    long long points = 0;
    // The curve records are already in b through the outer vector; only the points each of them
    // owns are added here.
    for (const curve &c : *saved_res_curve) {
      b += storage(c.points);
      points += (long long)c.points.size();
    }
    s << wxString::Format(" CURVE: %lli bytes, %lli curves, %lli points.\n", b, (long long)saved_res_curve->size(),
                          points);
    total += b;
  } else {
    s << wxString::Format(" CURVE: %lli bytes.\n", 0ll);
  }

  if (saved_res_object) {
    // The fixed records are counted here, including the header of each sets vector. What those
    // vectors allocate goes into bytes and is reported under CONT, so nothing is counted twice.
    const long long b = (long long)(saved_object_count * sizeof(contour_object));
    s << wxString::Format(" OBJECT: %lli bytes in %i objects.\n", b, saved_object_count);
    long long bytes = 0, objects = 0, sets = 0, contours = 0, points = 0;
    for (int i = 0; i < saved_object_count; ++i) {
      const contour_object &o = saved_res_object[i];
      bytes += storage(o.sets);
      // Only objects that have at least one set are counted, so this can be far below
      // saved_object_count.
      if (!o.sets.empty()) ++objects;
      sets += (long long)o.sets.size();
      for (const contour_set &set : o.sets) {
        bytes += storage(set.contours);
        contours += (long long)set.contours.size();
        for (const contour &c : set.contours) {
          bytes += storage(c.vertices);
          points += (long long)c.vertices.size();
        }
      }
    }
    // bytes can be above 0 even with no objects, because a vector that was emptied may keep its
    // capacity. The short form therefore still prints it.
    if (objects > 0)
      s << wxString::Format(" CONT: %lli bytes, %lli objects\n (in %lli sets, %lli contours, %lli points).\n", bytes,
                            objects, sets, contours, points);
    else
      s << wxString::Format(" CONT: %lli bytes, %lli objects.\n", bytes, 0ll);
    // The total takes both the records and the contour data below them.
    total += b + bytes;
  } else {
    s << wxString::Format(" CONT: %lli bytes.\n", 0ll);
  }

  // The total text starts with a line break of its own, which leaves a blank line after the last
  // section.
  s << undo_total_text(total);
  return s;
}

void base_res_t::report_undo_stats() { ui().message(undo_report_text(), "Undo and Redo memory"); }
