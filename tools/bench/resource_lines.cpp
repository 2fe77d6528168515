// Reads 10^6 resource lines through the line reader and looks up 10^6 keywords
// in a registry of the catalogue's size, and prints the rates.

#include "resources/dq_resource.h"

#include <wx/init.h>
#include <wx/log.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main() {
  wxInitializer init;
  wxLog::SetLogLevel(wxLOG_Warning); // unknown-keyword lines log at debug level

  // 250 resources, names like the catalogue's, of the four text kinds and flags.
  const int count = 250;
  std::vector<std::wstring> names;
  names.reserve(count);
  for (int i = 0; i < count; ++i)
    names.push_back(L"RES_BENCH_SETTING_" + std::to_wstring(i));
  for (int i = 0; i < count; ++i) {
    // The names vector is complete before this loop and isn't changed afterwards, so the pointers
    // handed to the constructors stay valid until main returns.
    const wchar_t *n = names[i].c_str();
    switch (i % 5) {
    case 0:
      new long_res_t(0, n, MASK_SETTINGS, 1);
      break;
    case 1:
      new double_res_t(0, n, MASK_SETTINGS, 1);
      break;
    case 2:
      new bool_res_t(false, n, MASK_SETTINGS, 1);
      break;
    case 3:
      new wxString_res_t("", n, MASK_SETTINGS, 1);
      break;
    default:
      new flag_res_t(n, MASK_SETTINGS, 1);
      break;
    }
  }

  std::vector<wxString> lines;
  for (int i = 0; i < count; ++i) {
    wxString k(names[i].c_str());
    // This switch must pick kinds by the same i % 5 as the one above, so that each line carries a
    // value its resource can take: i = 6 is a double and gets 6 * 0.125, written 0.750000.
    switch (i % 5) {
    case 0:
      lines.push_back(k + " " + wxString::Format("%d", i * 37));
      break;
    case 1:
      lines.push_back(k + " " + wxString::Format("%f", i * 0.125));
      break;
    case 2:
      // The indices here are 2, 7, 12 and so on, so their parity alternates and the lines switch
      // between false and true.
      lines.push_back(k + (i % 2 ? " true" : " false"));
      break;
    case 3:
      lines.push_back(k + " some text value " + wxString::Format("%d", i));
      break;
    default:
      // A flag's line is the keyword alone, with no value after it.
      lines.push_back(k);
      break;
    }
  }
  lines.push_back("NOT_A_RESOURCE 12"); // the unknown-keyword path too

  const long n = 1000000;
  base_res_t::set_postpone_writes(true);
  auto t0 = std::chrono::steady_clock::now();
  long failed = 0;
  for (long i = 0; i < n; ++i)
    if (!base_res_t::parse_no_changeprocs(lines[i % lines.size()], MASK_SETTINGS)) ++failed;
  // The time is taken before postponing ends, so carrying out the pending writes is not counted in
  // the parsing rate.
  const double parse_s = seconds_since(t0);
  base_res_t::set_postpone_writes(false);
  base_res_t::make_pending_writes_happen();

  std::vector<wxString> keys;
  for (const auto &w : names)
    keys.emplace_back(w.c_str());
  // With 251 keys in rotation, this one comes up 3984 times in the 10^6 look-ups, so 996016 are
  // found if the other names all resolve.
  keys.emplace_back("RES_BENCH_MISSING");
  t0 = std::chrono::steady_clock::now();
  long found = 0;
  for (long i = 0; i < n; ++i)
    if (base_res_t::find_named_resource(keys[i % keys.size()])) ++found;
  const double find_s = seconds_since(t0);

  std::printf("parse_no_changeprocs: %ld lines in %.3f s = %.0f lines/s (%ld refused)\n", n, parse_s, n / parse_s,
              failed);
  std::printf("find_named_resource:  %ld look-ups in %.3f s = %.0f look-ups/s (%ld found)\n", n, find_s, n / find_s,
              found);
  base_res_t::reset_store();
  // Only refused lines decide the exit status; the found count is just printed.
  return failed == 0 ? 0 : 1;
}
