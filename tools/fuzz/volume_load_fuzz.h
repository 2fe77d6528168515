// What the volume file targets share: files in memory for readers that find a
// second file beside the first by its name or tell compression by the
// extension, one load driven through the reader protocol as the series
// loader drives it, and File Open of image files as the program makes it.
#pragma once

#include "core/dynabuf.h"
#include "resources/dq_resource.h"
#include "resources/res_catalogue.h"
#include "tools/fuzz/fuzz_document.h"
#include "volume/dicom_utility.h"
#include "volume/document_reset.h"
#include "volume/load_checks.h"
#include "volume/volume_startup.h"

#include <wx/filename.h>
#include <wx/init.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <unistd.h>

// The input's parts as files of the folder in memory, under the names the
// readers look for, so a header's folder resolves its data file exactly as on
// disk, with nothing written to disk.
struct memory_folder {
  static memory_folder &get() {
    static memory_folder folder;
    return folder;
  }
  std::string file(const char *name) const { return fuzz_link_folder() + "/" + name; }
  // Writes name with n bytes of data (replacing what it held).
  void put(const char *name, const uint8_t *data, size_t n) { fuzz_write_file(file(name), data, n); }
  // A header and its data file from one input: two bytes (little-endian) give
  // the header's length, the header follows, the rest is the data file. False
  // for an input too short to hold the length.
  bool put_header_and_data(const char *header, const char *data_file, const uint8_t *data, size_t n) {
    if (n < 2) return false;
    const size_t length = std::min<size_t>(size_t(data[0]) | size_t(data[1]) << 8, n - 2);
    put(header, data + 2, length);
    put(data_file, data + 2 + length, n - 2 - length);
    return true;
  }
  // Removes every file an input may have left, so each input starts alone.
  void clear(std::initializer_list<const char *> names) {
    for (const char *n : names)
      ::unlink(file(n).c_str());
  }
};

// Every value a load leaves behind back to its start-up state: the pending
// resource writes and what the readers keep between calls.
inline void volume_fuzz_reset() {
  base_res_t::cancel_all_pending_changes();
  reset_volume_statics();
}

// A readers table in which every format declines; a target sets the one
// reader it offers the file.
inline volume_readers declining_readers() {
  struct no {
    static long qct(wxFileName, long, long, unsigned short *, float *) { return 0; }
    static long volume(wxFileName, long, long, unsigned short *, unsigned char *, float *) { return 0; }
    static long image(wxFileName, wxFileName, long, long, long, unsigned short *, unsigned char *, float *) {
      return 0;
    }
    static long dicom(wxFileName, long, long, unsigned short *, unsigned char *, float *, bool) { return 0; }
  };
  return {&no::qct, &no::volume, &no::volume, &no::volume, &no::image, &no::dicom};
}

// Frames a load reads in order before it jumps to the last one: a file of
// thousands of one-pixel slices repeats the same steps thousands of times.
constexpr long fuzz_frames = 16;

// One load of path through read_dicom_data's protocol over `readers`: the
// probe the loader makes to tell a volume file, the header read, then the
// frames into buffers of the size the header gave, as the frame loop reads
// them: the first fuzz_frames in order, then the last (the stream skipping to
// it). Stops at the first frame that fails: every later one repeats it.
inline void volume_fuzz_load(const volume_readers &readers, const std::string &path) {
  volume_fuzz_reset();
  const wxFileName file(wxString::FromUTF8(path.c_str()));
  long r = dicom_utility::read_with(readers, file, -1, -1, nullptr, nullptr, nullptr);
  if (r != 0) {
    res->RES_BUF_FRAMES->write_no_changeprocs(1L);
    r = dicom_utility::read_with(readers, file, -1, 0, nullptr, nullptr, nullptr);
    const long width = res->RES_BUF_WIDTH->pending_value, height = res->RES_BUF_HEIGHT->pending_value;
    const long frames = res->RES_BUF_FRAMES->pending_value;
    if (r > 0 && width > 0 && height > 0 && frames > 0) {
      // Left unset, as the loader's frame buffers are: the reader fills them.
      const size_t n = size_t(width) * size_t(height);
      std::unique_ptr<unsigned short[]> p16(new unsigned short[n]);
      std::unique_ptr<unsigned char[]> p8(new unsigned char[n]);
      float pose[6];
      for (long i = 0; i < frames; i = i + 1 == fuzz_frames && frames > fuzz_frames ? frames - 1 : i + 1)
        if (dicom_utility::read_with(readers, file, i, i, p16.get(), p8.get(), pose) != width * height) break;
    }
  }
  volume_fuzz_reset();
}

// File Open of a folder, a numbered run or a single file as the program
// makes it up to where the document takes the load: the defaults a load
// starts from, the series loader (the folder scan and choice of a series, the
// header read, every frame in order, decoded on the load's worker threads),
// the frame-order check (its question answered by the installed port) and
// the stack check. Then everything the load left is dropped, as a failed load
// drops it: the pending values, the frames and the frame list, the readers'
// state. Nothing else of the document is touched, so it is made only once.
inline void fuzz_open_files(const std::string &path) {
  set_default_resources();
  base_res_t::set_postpone_writes(true);
  if (dicom_utility::load_dicom_files(wxFileName(wxString::FromUTF8(path)))) {
    dicom_utility::check_dicom_frames();
    check_for_image_stack(true);
  }
  base_res_t::cancel_all_pending_changes();
  base_res_t::set_postpone_writes(false);
  bufp->clear(0, 0);
  res->RES_DICOM_FRAME_LIST->value->clear();
  dicom_close_open_file();
  reset_volume_statics();
}
