/*
 * Appends an 8-bit frame and its pose for each entry of poses, then writes the sizes and has the
 * pending writes happen together.
 */
#include "support/posed_frames.h"

#include "core/dynabuf.h"
#include "resources/res_catalogue.h"

void load_posed_frames(int w, int h, const std::vector<std::vector<float>> &poses,
                       const std::function<int(int, int, int)> &value) {
  for (size_t f = 0; f < poses.size(); ++f) {
    const std::vector<float> &p = poses[f];
    // The trailing () zeroes the pixels, which keeps the frame blank without value.
    auto *pixels = new unsigned char[size_t(w) * h]();
    if (value)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          pixels[size_t(y) * w + x] = (unsigned char)value(int(f), x, y);
    bufp->images.push_back(cip_t(pixels, (unsigned short *)nullptr, int64_t(w) * h));
    bufp->positions.push_back(counted_array_ptr<float>(new float[6]{p[0], p[1], p[2], p[3], p[4], p[5]}));
  }
  res->RES_BUF_WIDTH->write_no_changeprocs(w);
  res->RES_BUF_HEIGHT->write_no_changeprocs(h);
  // Counts frames already held too: 2 held and 3 poses give 5.
  res->RES_BUF_FRAMES->write_no_changeprocs((long)bufp->images.size());
  base_res_t::make_pending_writes_happen();
}
