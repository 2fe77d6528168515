#pragma once
// A stack of posed 16-bit frames holding a cortex of known thickness: a 3 mm
// slab of 1200 across columns 20 to 32 between 50 outside (lower columns) and
// 250 inside, blurred to FWHM 1 mm, stored with 1024 added. Frame f lies in the
// plane z = f pixels; the data count as loaded DICOM, so the thickness fitter
// measures them.

constexpr long slab_width = 64, slab_height = 64, slab_frames = 9;
constexpr double slab_pixel = 0.025; // cm, in the frames and between them

// The stored value of column `col`.
unsigned short slab_value(long col);
// Appends the frames with their poses and writes the sizes, scales and DICOM settings.
void load_slab_frames();
// Forgets the DICOM data again.
void unload_slab_dicom();
