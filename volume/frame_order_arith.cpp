/*
 * Works out frame orders from tables passed in, changing none of them. An order lists, for each
 * new place, the old index of the frame that goes there; position_order makes one, and the other
 * two apply or test it.
 */
#include "volume/frame_order.h"

std::vector<long> position_order(const std::vector<dicom_pose> &pos, const std::vector<long> &content, long n) {
  std::vector<long> order;
  if (n <= 0) return order;
  order.reserve(n);
  std::vector<double> d(n, 0.0);
  if (n > 1) {
    // Each frame's offset from frame 0 is projected on the step to frame 1: z of 0, 2, 1 gives d
    // of 0, 4, 2 and the order {0, 2, 1}.
    const double sx = (double)pos[1][0] - pos[0][0], sy = (double)pos[1][1] - pos[0][1],
                 sz = (double)pos[1][2] - pos[0][2];
    for (long i = 1; i < n; ++i)
      d[i] = ((double)pos[i][0] - pos[0][0]) * sx + ((double)pos[i][1] - pos[0][1]) * sy +
             ((double)pos[i][2] - pos[0][2]) * sz;
  }
  order.push_back(0);
  for (long j = 1; j < n; ++j) {
    long at = (long)order.size();
    while (at > 0) {
      long k = order[at - 1];
      // Strict comparisons stop at an equal frame, which keeps load order.
      bool after = d[k] > d[j] || (d[k] == d[j] && (long long)content[k] > (long long)content[j]);
      if (!after) break;
      --at;
    }
    order.insert(order.begin() + at, j);
  }
  return order;
}

std::vector<long> reorder_frame_list(const std::vector<long> &list, const std::vector<long> &order) {
  std::vector<long> out(order.size());
  for (size_t l = 0; l < order.size(); ++l) {
    long k = order[l];
    // A list shorter than the frames names the missing ones by their index.
    out[l] = (k >= 0 && k < (long)list.size()) ? list[k] : k;
  }
  return out;
}

bool is_identity_order(const std::vector<long> &order) {
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i] != (long)i) return false;
  return true;
}
