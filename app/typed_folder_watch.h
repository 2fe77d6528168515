#pragma once
// The toolkit's folder chooser makes a folder whose name was typed into it but
// does not exist, before it answers (whatever its create-folders setting says).
// An open must make nothing: while the chooser is up this notes, at the moment
// its OK is given, whether the chosen folder exists yet, so that a folder the
// chooser then made can be taken away again.

#include <wx/string.h>

class wxDirDialog;

class typed_folder_watch {
public:
  explicit typed_folder_watch(wxDirDialog &chooser);
  ~typed_folder_watch();
  typed_folder_watch(const typed_folder_watch &) = delete;
  typed_folder_watch &operator=(const typed_folder_watch &) = delete;

  // Removes `chosen` when it is the folder noted missing at OK and is still
  // empty; true when the chosen folder did not exist as OK was given.
  bool undo_made_folder(const wxString &chosen) const;

private:
  static int on_response(void *hint, unsigned n, const void *values, void *self);
  void *chooser_ = nullptr;
  unsigned signal_ = 0;
  unsigned long hook_ = 0;
  wxString missing_; // chosen at OK and not existing then
};
