#pragma once
// The series loader as the File menu drives it: resources reset and writes
// postponed before the load, the batch applied after it (or cancelled and the
// document emptied), with a scripted port answering the dialogs and the log
// captured. Tests build their folders in a scratch directory from copies of
// the committed fixtures.

#include "support/log_capture.h"
#include "support/scripted_port.h"
#include "volume_fixture.h"
#include "volume_fixture_util.h"

#include "resources/dq_resource.h"
#include "volume/document_reset.h"
#include "volume/series_load.h"

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

class series_fixture : public volume_fixture {
protected:
  void SetUp() override {
    volume_fixture::SetUp();
    log = std::make_unique<log_capture>(); // needs the toolkit set up
    old_port = set_ui_port(&port);
  }
  void TearDown() override {
    series_alloc_fault = nullptr;
    set_ui_port(old_port);
    log.reset();
    volume_fixture::TearDown();
  }

  // The caller's part around dicom_utility::load_dicom_files.
  long load(const std::string &path) {
    set_default_resources();
    base_res_t::set_postpone_writes(true);
    const long r = dicom_utility::load_dicom_files(wxFileName(wxString::FromUTF8(path)));
    base_res_t::set_postpone_writes(false);
    if (r) {
      base_res_t::set_loading_file(true);
      base_res_t::make_pending_writes_happen();
      base_res_t::set_loading_file(false);
    } else {
      base_res_t::cancel_all_pending_changes();
      clear_static_resources();
    }
    return r;
  }

  // Copies fixture files (relative to tests/data) to names in the scratch
  // folder, making folders on the way; returns the scratch path of `to`.
  std::string put(const std::string &from, const std::string &to) {
    const std::filesystem::path target = dir.path / to;
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(vtest::data(from), target, std::filesystem::copy_options::overwrite_existing);
    return target.string();
  }
  void put_all(std::initializer_list<std::pair<const char *, const char *>> files) {
    for (const auto &f : files)
      put(f.first, f.second);
  }
  // The 20 slices of dicom/ct20 in the scratch folder `to`.
  void put_ct20(const std::string &to) {
    for (int k = 1; k <= 20; ++k) {
      const std::string name = wxString::Format("IM%04d.dcm", k).ToStdString();
      put("dicom/ct20/" + name, to + "/" + name);
    }
  }
  std::string at(const std::string &name) const { return (dir.path / name).string(); }

  static std::vector<uint64_t> stamps() { return bufp->timestamps; }
  static std::vector<long> frame_list() { return *res->RES_DICOM_FRAME_LIST->value; }
  bool warned() const {
    for (const captured_log &e : log->entries())
      if (e.level <= wxLOG_Warning) return true;
    return false;
  }

  vtest::scratch_dir dir;
  scripted_port port;
  std::unique_ptr<log_capture> log;

private:
  ui_port *old_port = nullptr;
};
