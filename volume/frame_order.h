#pragma once
// Ordering frames by their location along the stack, as pure functions over the
// positions read from the files, so the question and the reordering stay apart.

#include "volume/dicom_utility.h"

#include <vector>

// The order of the first n frames by location along the step from frame 0 to
// frame 1, ties broken by the smaller content time, equal ones keeping their
// load order (insertion sort: cheap for series that arrive nearly sorted).
// Entry l is the load position of the frame that goes to position l. Needs n
// entries in both tables.
std::vector<long> position_order(const std::vector<dicom_pose> &pos, const std::vector<long> &content, long n);

// The frame list after frames moved to `order`: entry l is order(l) when the
// list was empty, else the old entry order(l).
std::vector<long> reorder_frame_list(const std::vector<long> &list, const std::vector<long> &order);

// Whether order is 0, 1, 2, ...
bool is_identity_order(const std::vector<long> &order);
