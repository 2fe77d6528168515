#pragma once
// The ini file of the preferences: a wxFileConfig whose file is written through
// atomic_file like every other save, so a failed or broken-off write leaves the
// old file as it was and a symbolic link to the ini stays a link.

#include <wx/fileconf.h>

#include <memory>

class ini_config : public wxFileConfig {
public:
  ini_config(const wxString &path, long style, const wxMBConv &conv = wxConvAuto());
  // Writes the file as Flush does (the base destructor would write it without
  // the helper).
  ~ini_config() override;
  // Writes the file when its text differs from what it last held; false, with
  // "Failed to update user configuration file." logged, when the write failed.
  // Once the write gate has refused the file, preferences are kept for the
  // session only and the file is not tried again.
  bool Flush(bool current_only = false) override;
  // While held, flushes only note that the file is due; the release writes it
  // once. Start-up holds them while every preference reads its value.
  void hold_flushes(bool hold);

private:
  wxString path_;
  std::unique_ptr<wxMBConv> conv_;
  std::string written_; // the file's text as read or last written
  bool held_ = false, due_ = false;
  bool refused_ = false; // the write gate refused the file
};
