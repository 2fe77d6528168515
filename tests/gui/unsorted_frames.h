#pragma once
// Three 16-bit DICOM frames in the buffer as a loader leaves them, their file order
// not their position order: positions 0, 1 and -1 mm, so frame 2 belongs first and
// the engine asks whether to sort them. Each frame's pixels hold its load index.

#include "core/dynabuf.h"
#include "resources/res_catalogue.h"
#include "volume/dicom_utility.h"

inline void load_unsorted_frames() {
  bufp->clear(0, 0);
  const float z[] = {0, 0.1f, -0.1f};
  res->RES_BUF_FRAMES->write_no_changeprocs(3);
  res->RES_BUF_DICOM->write_no_changeprocs(true);
  dicom_utility::size_tables(3);
  for (long i = 0; i < 3; ++i) {
    bufp->images.push_back(cip_t(nullptr, new unsigned short[2]{(unsigned short)i, (unsigned short)i}, 0));
    bufp->positions.push_back(counted_array_ptr<float>(new float[6]{1, 2, z[i], 0, 0, 0}));
    bufp->timestamps.push_back(100 + i);
    dicom_utility::dicom_pos[i] = {1, 2, z[i], 0, 0, 0};
    dicom_utility::dicom_xscale[i] = dicom_utility::dicom_yscale[i] = 0.5;
    dicom_utility::dicom_content[i] = 0;
  }
  dicom_utility::dicom_has_pos = true;
}

// Empties the buffer again before the window closes.
inline void clear_unsorted_frames() {
  bufp->clear(0, 0);
  res->RES_BUF_FRAMES->write_no_changeprocs(0);
  res->RES_BUF_DICOM->write_no_changeprocs(false);
  dicom_utility::clear_dicom();
}
