// What the fuzz targets that read into a document share. Start-up's globals
// are made as the program makes them (an empty configuration held in memory,
// the catalogue, the frame buffer, the colour tables, the volume code and the
// tracing of masks; with no port installed every question is answered Yes, so
// imports go all the way). Targets whose files reach every corner of the store
// take a `fresh_document` per input instead: made as start-up makes it, and
// deleted afterwards with every static of the store, the undo engine and the
// image description back at their start-up values. The thickness, shape-model
// and surface records are left out (as in the tests' catalogue): no file line
// reaches them, and making the shape model's tables for every input would cost
// a quarter of a second.
#pragma once

#include "analysis/grassfire.h"
#include "analysis/reslice_internals.h"
#include "core/dynabuf.h"
#include "core/objects.h"
#include "resources/dq_resource.h"
#include "resources/object_bookkeeping.h"
#include "resources/res_catalogue.h"
#include "tools/fuzz/fuzz_support.h"
#include "volume/colour_tables.h"
#include "volume/dicom_open_file.h"
#include "volume/dicom_utility.h"
#include "volume/document_reset.h"
#include "volume/image_frame_hooks.h"
#include "volume/object_hooks.h"
#include "volume/volume_startup.h"

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <wx/fileconf.h>
#include <wx/init.h>
#include <wx/mstream.h>

// Targets that make and free the whole catalogue per input: with
// AddressSanitizer's 256 MB quarantine nearly every allocation then lands on a
// fresh page, a page fault each, and they run at a tenth of their speed. 32 MB
// still holds many inputs' worth of freed memory, so a use after free is
// caught as well.
extern "C" const char *__asan_default_options() { return "quarantine_size_mb=32"; }

// What start-up does once, before the catalogue: the preferences read
// `config` as it is built.
inline void fuzz_start_program() {
  static const bool started = [] {
    wxInitialize();
    fuzz_quiet_logs();
    static wxMemoryInputStream empty("", 0);
    config = new wxFileConfig(empty);
    // The graphics power estimate would read /proc/cpuinfo for every catalogue.
    resource_t::cpu_info_path = "/dev/null";
    install_reslice_engine();
    volume_object_hooks().contours_from_binary = &grassfire::discover_contours_from_binary;
    return true;
  }();
  (void)started;
}

// The catalogue, the frame buffer and the colour tables, as start-up makes them.
inline void fuzz_make_document() {
  base_res_t::reset_store();
  reset_volume_statics();
  res = new resource_t;
  bufp = new dynabuf(500);
  colourmap = new globcmap_t;
  clear_object(true, true, true, -1, -1, -1);
  install_volume_code();
  install_image_frame_hooks();
  base_res_t::make_pending_writes_happen();
}

// Deletes the document, with every static of the store, the undo engine and
// the image description back at their start-up values.
inline void fuzz_delete_document() {
  if (!res) return;
  dicom_close_open_file();
  delete_document_globals();
  base_res_t::reset_store();
  reset_volume_statics();
}

// The document made once per process (again after a fresh_document).
inline void fuzz_document_globals() {
  fuzz_start_program();
  if (!res) fuzz_make_document();
}

// The document made once per process emptied again after an input, as a
// failed File Open leaves it: every pending value dropped, the frames, frame
// list, objects, rows, planes, comments, landmarks and curves emptied, no step
// to undo. A third of the cost of making the catalogue again. A read that
// failed has emptied it already (emptied false): only the reader's state is
// left to reset. Values the input set stay until the next input sets them, as
// they do when the user opens one file after another.
inline void fuzz_close_document(bool emptied = false) {
  if (!emptied) abandon_load();
  dicom_close_open_file();
  reset_volume_statics();
}

class fresh_document {
public:
  fresh_document() {
    fuzz_start_program();
    fuzz_delete_document();
    fuzz_make_document();
  }
  ~fresh_document() { fuzz_delete_document(); }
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
  if (ftruncate(fd, 0) == 0 && lseek(fd, 0, SEEK_SET) == 0) fuzz_write_all(fd, data, n);
}
