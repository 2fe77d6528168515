// What the fuzz targets that read into a document share: the globals start-up
// makes (an empty configuration held in memory, the catalogue, the frame
// buffer, the colour tables, the volume code and the tracing of masks; with no
// port installed every question is answered Yes, so imports go all the way),
// the committed fixtures, and a named link to a memory_file for readers that
// judge a file by its name.
#pragma once

#include "analysis/grassfire.h"
#include "core/dynabuf.h"
#include "core/objects.h"
#include "resources/dq_resource.h"
#include "resources/object_bookkeeping.h"
#include "resources/res_catalogue.h"
#include "tools/fuzz/fuzz_support.h"
#include "volume/colour_tables.h"
#include "volume/dicom_utility.h"
#include "volume/image_frame_hooks.h"
#include "volume/object_hooks.h"
#include "volume/volume_startup.h"

#include <wx/fileconf.h>
#include <wx/init.h>
#include <wx/mstream.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// The globals, made once per process in start-up order.
inline void fuzz_document_globals() {
  static const bool made = [] {
    fuzz_quiet_logs();
    wxInitialize();
    static wxMemoryInputStream empty("", 0);
    config = new wxFileConfig(empty);
    base_res_t::reset_store();
    res = new resource_t;
    bufp = new dynabuf(500);
    colourmap = new globcmap_t;
    clear_object(true, true, true, -1, -1, -1);
    base_res_t::make_pending_writes_happen();
    install_volume_code();
    install_image_frame_hooks();
    volume_object_hooks().contours_from_binary = &grassfire::discover_contours_from_binary;
    return true;
  }();
  (void)made;
}

// The committed fixtures (this file lies in tools/fuzz of the source tree).
inline std::string fuzz_test_data(const std::string &name) {
  return (std::filesystem::path(__FILE__).parent_path() / "../../tests/data" / name).lexically_normal().string();
}

// A folder of this process in memory (/dev/shm), removed at exit, holding
// links by name to memory files: readers that choose by a file's extension or
// find a file by its name in a folder see the input under that name.
inline const std::string &fuzz_link_folder() {
  static const std::string folder = [] {
    std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string tmpl = base + "/kel_fuzz_XXXXXX";
    const char *made = mkdtemp(tmpl.data());
    static std::string remove = made ? made : "";
    std::atexit([] {
      if (!remove.empty()) std::filesystem::remove_all(remove);
    });
    return remove;
  }();
  return folder;
}

// Points folder/name at the memory file; returns the link's path.
inline std::string fuzz_link(const memory_file &in, const std::string &name) {
  const std::filesystem::path link = std::filesystem::path(fuzz_link_folder()) / name;
  std::filesystem::create_directories(link.parent_path());
  unlink(link.c_str());
  if (symlink(in.path().c_str(), link.c_str()) != 0) return std::string();
  return link.string();
}
