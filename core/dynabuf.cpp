/*
 * Frames live in three parallel vectors, and their images are shared records freed when the last
 * cip_t lets go. Windowing of 16-bit pixels goes through one installed procedure, so cip_t::update
 * does nothing until set_window_dicom_proc has been called. The accessors hand out counted copies,
 * which keep a frame's data alive after dynabuf::clear drops it from the vectors.
 */
#include "core/dynabuf.h"

#include <wx/log.h>

dynabuf *bufp = nullptr;

namespace {
window_dicom_proc windowing = nullptr;
}

void set_window_dicom_proc(window_dicom_proc proc) { windowing = proc; }
window_dicom_proc get_window_dicom_proc() { return windowing; }

cip_t::cip_t(unsigned char *pixels, unsigned short *pixels16, int64_t size) : ptr(new shared_image) {
  ptr->pixels = pixels;
  ptr->pixels16 = pixels16;
  ptr->count = 1;
  ptr->window_stamp = -1;
  ptr->size = size;
}

cip_t::cip_t(unsigned char *pixels, frame16_ptr pixels16, int64_t size)
    : cip_t(pixels, static_cast<unsigned short *>(nullptr), size) {
  // release() hands over only the bare pointer, so the slot size is kept in the record for
  // cip_t::release to rebuild the deleter from.
  ptr->pixels16_slot = pixels16.get_deleter().slot_bytes;
  ptr->pixels16 = pixels16.release();
}

cip_t::cip_t(const cip_t &o) : ptr(o.ptr) {
  if (ptr) ++ptr->count;
}

cip_t &cip_t::operator=(const cip_t &o) {
  // Covers two pointers to one record as well as self-assignment: releasing first could free the
  // record about to be shared.
  if (o.ptr == ptr) return *this;
  release();
  ptr = o.ptr;
  if (ptr) ++ptr->count;
  return *this;
}

void cip_t::release() {
  if (!ptr) return;
  if (--ptr->count == 0) {
    delete[] ptr->pixels;
    frame16_deleter{ptr->pixels16_slot}(ptr->pixels16);
    delete ptr;
  }
  ptr = nullptr;
}

void cip_t::update() const {
  if (!ptr || !ptr->pixels16 || !windowing) return;
  long size = (long)ptr->size;
  long stamp = (long)ptr->window_stamp;
  // The procedure takes long pointers, so size and stamp pass through locals and are written back
  // for every sharer of the record.
  windowing(ptr->pixels16, &ptr->pixels, &size, &stamp);
  ptr->size = size;
  ptr->window_stamp = stamp;
}

dynabuf::dynabuf(long capacity) {
  if (capacity < 0) capacity = 0;
  images.reserve(capacity);
  positions.reserve(capacity);
  timestamps.reserve(capacity);
}

cip_t dynabuf::imagecp(long index) {
  if (index < 0 || index >= (long)images.size()) {
    wxLogDebug("dynabuf::imagecp(long index), index %ld out of range.", index);
    return cip_t();
  }
  return images[index];
}

counted_array_ptr<float> dynabuf::positioncp(long index) {
  if (index < 0 || index >= (long)positions.size()) {
    wxLogDebug("dynabuf::positioncp(long index), index %ld out of range.", index);
    return counted_array_ptr<float>();
  }
  return positions[index];
}

uint64_t dynabuf::timestamp(long index) {
  if (index < 0 || index >= (long)timestamps.size()) {
    wxLogDebug("dynabuf::timestamp(long index), index %ld out of range.", index);
    return 0;
  }
  return timestamps[index];
}

namespace {

// Drops entries a to the end of v when it holds more than a.
template <class V> void cut_to(V &v, long a) {
  if ((long)v.size() > a) v.erase(v.begin() + a, v.end());
}

// Drops entries a to b - 1 of v when it holds more than b.
template <class V> void cut_range(V &v, long a, long b) {
  // With 10 entries, a = 2 and b = 5 leave 7, and old entry 5 becomes entry 2.
  if ((long)v.size() > b) v.erase(v.begin() + a, v.begin() + b);
}

} // namespace

void dynabuf::clear(long a, long b) {
  if (a == 0 && b == 0) {
    // clear() keeps the reserved capacity; the destructors release the shares.
    images.clear();
    positions.clear();
    timestamps.clear();
  } else if (a > 0 && b == 0) {
    // Each vector is tested against its own length, as positions may hold fewer entries than
    // images.
    cut_to(images, a);
    cut_to(positions, a);
    cut_to(timestamps, a);
  } else if (a >= 0 && b != 0 && a < b) {
    cut_range(images, a, b);
    cut_range(positions, a, b);
    cut_range(timestamps, a, b);
  }
}
