#include "volume/filter_3d.h"

#include "core/dynabuf.h"
#include "core/long_progress.h"
#include "resources/res_catalogue.h"
#include "volume/dicom_utility.h"
#include "volume/windowing.h"

#include <algorithm>
#include <type_traits>

bool filter_frames_3d(long a, const std::vector<window_target> &frames) {
  const long w = res->RES_BUF_WIDTH->value, h = res->RES_BUF_HEIGHT->value;
  // Every frame of the buffer takes part, also while a load has not yet
  // applied its frame count: a frame left out would be marked current
  // without ever being windowed.
  const long n = (long)frames.size();
  if (w <= 1 || h <= 1 || n < 1 || res->RES_BUF_FRAMES->value < 1 || a < 1) return false;
  if (res->RES_ZSCALE->value == 0 || !res->RES_POS_REC->value) return false;
  long pixels = 0;
  if (__builtin_mul_overflow(w, h, &pixels)) return false;
  // Every frame must hold the frame size the description gives (a record of
  // unknown size aside): frames of another size, as while a load of other
  // data has not yet applied its size, would be read past their pixels.
  for (long i = 0; i < n; ++i)
    if (!frames[i].pixels16 || (*frames[i].size > 0 && *frames[i].size != pixels)) return false;
  a = std::min(a, dicom_utility::max_filter_strength);

  dicom_utility::filtering_in_3d = true;
  const std::vector<double> kernel = smoothing_kernel(a);
  const long ring_size = 2 * a + 1;
  const long in_image = res->RES_DICOM_FILTER->value;
  // Frame k lives in slot k mod (2a+1): a reference to its own pixels, or its
  // copy filtered within the image.
  std::vector<const unsigned short *> ring(std::min(ring_size, n));
  std::vector<std::vector<unsigned short>> owned(in_image >= 1 ? ring.size() : 0);
  auto bring = [&](long k) {
    long slot = k % ring_size;
    if (in_image >= 1) {
      owned[slot].resize(pixels);
      dicom_utility::filter(frames[k].pixels16, w, h, in_image, owned[slot].data());
      ring[slot] = owned[slot].data();
    } else {
      ring[slot] = frames[k].pixels16;
    }
  };
  for (long k = 0; k < std::min(ring_size, n); ++k)
    bring(k);

  std::vector<unsigned short> out(pixels);
  std::vector<double> acc(pixels);
  const long redraw = res->RES_DICOM_REDRAW->write_count;
  long_progress progress("Windowing 16-bit data", "Currently windowing/filtering frame %li of %li.\n", n);
  bool cancelled = false;
  for (long i = 0; i < n; ++i) {
    if (!cancelled && !progress.step(i)) cancelled = true;
    const window_target &f = frames[i];
    if (cancelled) {
      // Frames shown before keep their image; frames never shown are windowed
      // without smoothing.
      if (*f.stamp != -1) {
        *f.stamp = redraw;
      } else {
        dicom_utility::window_dicom(f.pixels16, f.pixels8, f.size, f.stamp);
      }
      continue;
    }
    if (a < i && i < n - a) bring(i + a);
    const long lo = std::max(0L, i - a), hi = std::min(n - 1, i + a);
    std::fill(acc.begin(), acc.end(), 0.0);
    double weight = 0;
    for (long k = lo; k <= hi; ++k) {
      const double wk = kernel[k - i + a];
      const unsigned short *src = ring[k % ring_size];
      for (long p = 0; p < pixels; ++p)
        acc[p] += wk * src[p];
      weight += wk;
    }
    for (long p = 0; p < pixels; ++p)
      out[p] = (unsigned short)(acc[p] / weight + 0.5);
    dicom_utility::window_dicom(out.data(), f.pixels8, f.size, f.stamp);
  }
  dicom_utility::filtering_in_3d = false;
  return true;
}

bool dicom_utility::filter_in_3d(long a) {
  if (!bufp || a < 1) return false;
  std::vector<window_target> frames;
  frames.reserve(bufp->images.size());
  for (cip_t &image : bufp->images) {
    shared_image *s = image.ptr;
    if (!s) return false;
    static_assert(std::is_same_v<int64_t, long>, "the record's size and stamp are passed as long");
    frames.push_back({s->pixels16, &s->pixels, &s->size, &s->window_stamp});
  }
  return filter_frames_3d(a, frames);
}
