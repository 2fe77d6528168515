#pragma once
// The frame buffer: per frame an 8-bit image (with the 16-bit image it is
// windowed from, for 16-bit data), a timestamp and, when the data carries
// positions, a pose. Images and poses are shared by counted pointers, so any
// part of the program can keep a frame alive across a reload without copying
// pixels.

#include "core/frame_pool.h"

#include <cstdint>
#include <vector>

// A shared array and the number of counted_array_ptr values holding it.
template <class T> struct counted_array {
  T *data = nullptr;
  int32_t count = 0;
};

// Counted pointer to a shared array (poses: six floats, x y z in cm and
// azimuth, elevation, roll in degrees). Null stands for no pose.
template <class T> class counted_array_ptr {
public:
  counted_array_ptr() = default;
  // Takes the first share of a new array (allocated with new[]).
  explicit counted_array_ptr(T *data) : rec(new counted_array<T>{data, 1}) {}
  counted_array_ptr(const counted_array_ptr &o) : rec(o.rec) {
    if (rec) ++rec->count;
  }
  counted_array_ptr &operator=(const counted_array_ptr &o) {
    if (o.rec == rec) return *this;
    release();
    rec = o.rec;
    if (rec) ++rec->count;
    return *this;
  }
  ~counted_array_ptr() { release(); }

  void release() {
    if (!rec) return;
    if (--rec->count == 0) {
      delete[] rec->data;
      delete rec;
    }
    rec = nullptr;
  }

  T *get() const { return rec ? rec->data : nullptr; }
  T &operator[](long i) const { return rec->data[i]; }
  explicit operator bool() const { return rec != nullptr; }
  int32_t use_count() const { return rec ? rec->count : 0; }
  const counted_array<T> *record() const { return rec; }

private:
  counted_array<T> *rec = nullptr;
};

// One frame's image, shared by every cip_t that points to it.
struct shared_image {
  unsigned char *pixels = nullptr;    // width x height displayed pixels; null until windowed
  unsigned short *pixels16 = nullptr; // 16-bit pixels as read; null for 8-bit data
  int32_t count = 0;                  // cip_t values sharing the record
  int64_t window_stamp = -1;          // RES_DICOM_REDRAW write count last windowed for; -1 never
  int64_t size = 0;                   // pixels in `pixels`
  size_t pixels16_slot = 0;           // > 0: pixels16 is a frame_pool slot of that many bytes
};

// The windowing of 16-bit pixels into a frame's 8-bit array: creates the
// array (setting *size) when null, returns at once when *window_stamp is
// current, and otherwise windows and updates the stamp. The volume code owns
// the real one; start-up installs it, so this layer does not link it.
using window_dicom_proc = void (*)(unsigned short *pixels16, unsigned char **pixels, long *size, long *window_stamp);
void set_window_dicom_proc(window_dicom_proc proc);
window_dicom_proc get_window_dicom_proc();

// Counted pointer to a shared image record.
class cip_t {
public:
  cip_t() = default;
  // Makes a new record holding the given arrays (allocated with new[]), count 1,
  // never windowed.
  cip_t(unsigned char *pixels, unsigned short *pixels16, int64_t size);
  // The same with 16-bit pixels that may come from a frame_pool.
  cip_t(unsigned char *pixels, frame16_ptr pixels16, int64_t size);
  cip_t(const cip_t &o);
  cip_t &operator=(const cip_t &o);
  ~cip_t() { release(); }

  void release();
  // Brings the 8-bit pixels of 16-bit data up to date with the window settings.
  void update() const;

  shared_image *ptr = nullptr;
};

class dynabuf {
public:
  // Reserves room for `capacity` frames in each vector.
  explicit dynabuf(long capacity = 500);

  std::vector<cip_t> images;
  std::vector<counted_array_ptr<float>> positions;
  std::vector<uint64_t> timestamps; // units of 0.1 us

  // Counted copies; null (or 0) with a debug message for an index out of range.
  cip_t imagecp(long index);
  counted_array_ptr<float> positioncp(long index);
  // The pose of a frame without taking a share (null for none or out of
  // range), for readers on worker threads while the frames stay loaded.
  const float *pose_of(long index) const {
    return index >= 0 && index < (long)positions.size() ? positions[(size_t)index].get() : nullptr;
  }
  uint64_t timestamp(long index);

  // (0, 0) drops every frame; (a > 0, 0) drops frames a to the end; 0 <= a < b
  // drops frames a to b - 1 from each vector longer than b. Anything else does
  // nothing.
  void clear(long a, long b);
};

// The one frame buffer, made by start-up after the catalogue.
extern dynabuf *bufp;
