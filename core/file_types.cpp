/*
 * Matches a file's name, without its folder and in lower case, against the description and pattern
 * pairs of a chooser wildcard.
 */
#include "core/file_types.h"

#include <wx/arrstr.h>
#include <wx/filename.h>

const char *const open_file_filters = "Dorvanix file|*.dq|Image files|*.tif*;*.bmp;*.png;*.jpg;*.jpeg;*.ppm|NIfTI "
                                      "files|*.nii;*.nii.gz|Analyze file|*.hdr|NRRD file|*.nhdr;*.nrrd|MetaImage "
                                      "file|*.mhd|Mindways file|*.qct|All (inc DICOM) files|*";

wxString file_type_opening(const wxString &wildcard, const wxString &name, int skip) {
  const wxArrayString parts = wxSplit(wildcard, '|', '\0');
  const wxString file = wxFileName(name).GetFullName().Lower();
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    if ((int)(i / 2) == skip) continue;
    // The '\0' turns off wxSplit's escape character, so a backslash stays literal.
    for (const wxString &pattern : wxSplit(parts[i + 1], ';', '\0'))
      if (file.Matches(pattern.Lower())) return parts[i];
  }
  return wxString();
}

bool opens_as_file_of_its_own(const wxString &name) {
  // The list's 16 parts make 8 types, so index 7 is skipped; its "*" would match every name and
  // must stay last.
  static const int every_file = (int)(wxSplit(open_file_filters, '|', '\0').size() / 2) - 1;
  return !file_type_opening(open_file_filters, name, every_file).empty();
}
