/*
 * Reads the web addresses from the ini file at each call, without writing defaults back.
 */
#include "app/web_settings.h"

#include "resources/dq_resource.h"

#include <wx/config.h>

namespace {
wxString read_address(const char *key) {
  wxString value;
  if (config) config->Read(key, &value);
  // An address of blanks alone comes back empty, as if unset.
  return value.Trim(true).Trim(false);
}
} // namespace

wxString version_page_address() { return read_address("VersionPageAddress"); }
wxString version_page_second_address() { return read_address("VersionPageSecondAddress"); }
wxString home_page_address() { return read_address("HomePageAddress"); }
