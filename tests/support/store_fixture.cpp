/*
 * Gives each test its own store state and removes it afterwards. `file_config` owns the ini object
 * and the global `config` only borrows it, so the two are always set together. SetUp has to run
 * before a catalogue is made, and TearDown ends with the temporary file and wxWidgets itself,
 * which the earlier steps may still use.
 */
#include "store_fixture.h"

#include "core/dynabuf.h"
#include "resources/dq_resource.h"
#include "resources/ini_config.h"
#include "resources/res_catalogue.h"
#include "volume/colour_tables.h"
#include "volume/volume_startup.h"

#include <wx/ffile.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/init.h>

namespace {

wxFileConfig *open_ini(const wxString &path) {
  auto *c = new ini_config(path, wxCONFIG_USE_LOCAL_FILE);
  c->SetExpandEnvVars(false);
  return c;
}

} // namespace

void store_fixture::SetUp() {
  wxInitialize();
  base_res_t::reset_store();
  ini_path = wxFileName::CreateTempFileName("kel_store");
  file_config = open_ini(ini_path);
  config = file_config;
}

void store_fixture::TearDown() {
  destroy_catalogue();
  base_res_t::reset_store();
  set_window_dicom_proc(nullptr);
  document_objects = document_object_procs();
  resource_t::cpu_info_path = "/proc/cpuinfo";
  // Cleared before the delete, so the global never points at a freed object.
  config = nullptr;
  delete file_config;
  file_config = nullptr;
  if (!ini_path.empty()) wxRemoveFile(ini_path);
  wxUninitialize();
}

wxString store_fixture::ini_text() {
  // wxFileConfig keeps changes in memory until flushed; the file alone could lack the latest
  // writes.
  file_config->Flush();
  wxString text;
  wxFFile f(ini_path, "r");
  if (f.IsOpened()) f.ReadAll(&text);
  return text;
}

// Pointers taken from `config` before this call dangle afterwards.
void store_fixture::reopen_config() {
  file_config->Flush();
  delete file_config;
  file_config = open_ini(ini_path);
  config = file_config;
}

void store_fixture::make_catalogue() {
  res = new resource_t;
  bufp = new dynabuf(500);
  colourmap = new globcmap_t;
}

void store_fixture::destroy_catalogue() { delete_document_globals(); }
