// What the targets of the document's own files share: each input meets the
// store as a fresh program would. The catalogue, the frame buffer and the
// colour tables are made as start-up makes them, and deleted afterwards with
// every static of the store, the undo engine and the image description back at
// their start-up values. The thickness, shape-model and surface records are
// left out (as in the tests' catalogue): no file line reaches them, and making
// the shape model's tables for every input would cost a quarter of a second.
#pragma once

#include "analysis/reslice_internals.h"
#include "core/dynabuf.h"
#include "resources/object_bookkeeping.h"
#include "resources/res_catalogue.h"
#include "tools/fuzz/fuzz_support.h"
#include "volume/colour_tables.h"
#include "volume/dicom_open_file.h"
#include "volume/dicom_utility.h"
#include "volume/image_frame_hooks.h"
#include "volume/volume_startup.h"

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <wx/init.h>

// Each input makes and frees the whole catalogue; with AddressSanitizer's
// 256 MB quarantine nearly every allocation then lands on a fresh page, a page
// fault each, and the targets run at a tenth of their speed. 32 MB still holds
// many inputs' worth of freed memory, so a use after free is caught as well.
extern "C" const char *__asan_default_options() { return "quarantine_size_mb=32"; }

// Made before the catalogue: the preferences read `config` as it is built.
inline void fuzz_start_program() {
  static const bool started = [] {
    wxInitialize();
    fuzz_quiet_logs();
    // The graphics power estimate would read /proc/cpuinfo for every input.
    resource_t::cpu_info_path = "/dev/null";
    install_reslice_engine();
    return true;
  }();
  (void)started;
}

class fresh_document {
public:
  fresh_document() {
    fuzz_start_program();
    base_res_t::reset_store();
    dicom_utility::dicom = dicom_t();
    res = new resource_t;
    bufp = new dynabuf(500);
    colourmap = new globcmap_t;
    clear_object(true, true, true, -1, -1, -1);
    install_volume_code();
    install_image_frame_hooks();
    base_res_t::make_pending_writes_happen();
  }
  ~fresh_document() {
    dicom_close_open_file();
    delete_document_globals();
    base_res_t::reset_store();
    dicom_utility::clear_dicom();
    dicom_utility::dicom = dicom_t();
  }
  fresh_document(const fresh_document &) = delete;
  fresh_document &operator=(const fresh_document &) = delete;
};

// A file held in memory under a fixed descriptor, so that a data file in
// /proc/self/fd names it as a file beside it ("RES_BIN_IM_FILENAME 700").
// Made once; every open of the path starts at its beginning.
constexpr int fuzz_frames_fd = 700;
inline void fuzz_place_frames_file(const uint8_t *data, size_t n) {
  static int fd = -1;
  if (fd < 0) {
    const int m = memfd_create("frames", 0);
    if (m < 0) return;
    fd = dup2(m, fuzz_frames_fd);
    close(m);
    if (fd < 0) return;
  }
  if (ftruncate(fd, 0) != 0) return;
  size_t done = 0;
  while (done < n) {
    const ssize_t w = pwrite(fd, data + done, n - done, off_t(done));
    if (w <= 0) return;
    done += size_t(w);
  }
}
