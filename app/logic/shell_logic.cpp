/*
 * Makes the start-up and layout decisions of the shell from plain values, with some file system
 * checks. For the configuration, choose_config_location works out the paths and
 * prepare_config_location then acts on them. For the command line, plan_command_line fills a plan
 * from the arguments alone, and check_command_file afterwards compares that plan with the disk and
 * may withdraw the file. toolkit_arguments and program_arguments are a pair around the toolkit's
 * own parsing and need the same list of given arguments. The remaining functions are independent
 * calculations on sizes, the version note and addresses.
 */
#include "app/logic/shell_logic.h"
#include "core/file_names.h"
#include "core/version.h"

#include <wx/arrstr.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/tokenzr.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

wxString join_path(const wxString &dir, const wxString &name) {
  if (dir.empty() || dir.EndsWith("/")) return dir + name;
  return dir + "/" + name;
}

} // namespace

// Looks for "kelmorant.ini" first and falls back to the dotted name, whether or not that one
// exists. With "dir=" the file found is also the one to open; otherwise it is just a candidate
// that prepare_config_location may move to ini_file.
config_location choose_config_location(const wxArrayString &args, const wxString &home) {
  config_location where;
  where.config_dir = home;
  if (!args.empty()) {
    wxLogDebug("Kelmorant called with %s", args[0]);
    wxString rest;
    if (args[0].StartsWith("dir=", &rest)) {
      where.config_dir = rest;
      where.from_dir_arg = true;
    }
  }
  wxString named = join_path(where.config_dir, "kelmorant.ini");
  where.old_ini = wxFileExists(named) ? named : join_path(where.config_dir, ".kelmorant.ini");
  if (where.from_dir_arg) {
    where.ini_dir = where.config_dir;
    where.ini_file = where.old_ini;
  } else {
    where.ini_dir = join_path(home, ".Kelmorant");
    where.ini_file = join_path(where.ini_dir, "kelmorant.ini");
  }
  return where;
}

void prepare_config_location(const config_location &where) {
  if (where.from_dir_arg) return;
  // The folder holds the user's preferences and settings files: private to the user.
  for (const wxString &dir :
       {where.ini_dir, join_path(where.ini_dir, "volumes"), join_path(where.ini_dir, "materials")}) {
    // The parent folder comes first in the list because mkdir makes a single level. EEXIST is the
    // normal result on later starts and is not logged.
    if (::mkdir(dir.fn_str(), 0700) != 0 && errno != EEXIST) wxLogDebug("Could not create %s", dir);
  }
  // The rename replaces an ini file already in the new folder, so one found in the home directory
  // takes precedence. The comparison of names avoids moving a file onto itself.
  if (wxFileExists(where.old_ini) && where.old_ini != where.ini_file) {
    if (std::rename(where.old_ini.fn_str(), where.ini_file.fn_str()) != 0)
      wxLogDebug("Could not move %s to %s", where.old_ini, where.ini_file);
  }
}

save_names default_save_names(const wxString &dir, const wxString &stub) {
  save_names names;
  for (long n = 1;; ++n) {
    wxString dq = join_path(dir, wxString::Format("%s_%li.dq", stub, n));
    wxString dxi = join_path(dir, wxString::Format("%s_%li.dxi", stub, n));
    // Both names must be free, so that the pair shares one number and neither file overwrites an
    // older one. If "a_1.dq" and "a_2.dxi" exist, the stub "a" gets number 3.
    if (!wxFileExists(dq) && !wxFileExists(dxi)) {
      names.dq = dq;
      names.dxi = dxi;
      names.number = n;
      return names;
    }
  }
}

wxString dq_twin_of(const wxString &name) {
  // Dropping two characters keeps the "d": "scan.dxi" becomes "scan.d" and then "scan.dq". The
  // match is case-sensitive, so a mixed form such as ".Dxi" is returned unchanged.
  if (name.Matches("*.dxi")) return name.Left(name.length() - 2) + "q";
  if (name.Matches("*.DXI")) return name.Left(name.length() - 2) + "Q";
  return name;
}

wxString script_output_name(const wxString &script) {
  wxFileName fn(script);
  fn.SetName("dq_debug");
  return fn.GetFullPath();
}

wxString command_line_forms() {
  return "The command line takes:\n"
         "  kelmorant [dir=FOLDER] [DATA.dq]   opens a data file (or the one of DATA.dxi)\n"
         "  kelmorant [dir=FOLDER] SCRIPT.txt   runs the script in batch, then closes\n"
         "  kelmorant IMAGE   opens image data (a file or a DICOM folder) named alone\n"
         "  kelmorant [dir=FOLDER] -s[c] SCRIPT   runs the script after start-up (with c, then closes)\n"
         "dir=FOLDER names the folder of the preferences, kelmorant.ini.";
}

wxString command_line_message(const command_line_plan &plan) {
  wxString said;
  for (const wxString &unused : plan.unused)
    said << (said.empty() ? "" : "\n\n") << unused;
  return said;
}

namespace {
// An argument that reads as an option: the program has none but "-s".
bool looks_like_option(const wxString &a) { return a.length() > 1 && a.StartsWith("-"); }
} // namespace

// Reads the line from its end: the last argument decides the kind of run, the one before it may be
// a "-s" option, and a first "dir=" is left to choose_config_location. Everything else becomes a
// warning in `unused`. It looks at names alone and never at the disk.
command_line_plan plan_command_line(const wxArrayString &args) {
  command_line_plan plan;
  const size_t n = args.size();
  if (n == 0) return plan;
  // A lone "dir=" names the configuration folder and must not be taken for image data by the n ==
  // 1 case below.
  if (n == 1 && args[0].StartsWith("dir=")) return plan;
  for (const wxString &a : args)
    if (a == "--help") {
      plan.help = true;
      return plan;
    }
  bool options_wrong = false;
  const auto not_an_option = [&](const wxString &a) {
    plan.unused.push_back("The argument " + a + " is not an option of Kelmorant.");
    options_wrong = true;
  };
  // A last argument that reads as an option names no file (asked for help,
  // say): it is not opened or run.
  if (looks_like_option(args[n - 1])) {
    // The earlier arguments are reported as well, except a leading "dir=", so the user sees all
    // that was not used before the program ends. Unknown options get their own wording.
    for (size_t i = 0; i + 1 < n; ++i)
      if (!(i == 0 && args[i].StartsWith("dir="))) {
        if (looks_like_option(args[i]) && !args[i].StartsWith("-s"))
          not_an_option(args[i]);
        else
          plan.unused.push_back("The argument " + args[i] +
                                " was not used: only the last argument names a file to open.");
      }
    not_an_option(args[n - 1]);
    plan.unused.push_back(command_line_forms());
    plan.refused = true;
    return plan;
  }
  // The twin is taken before the extension tests, so a ".dxi" argument is treated as a data file.
  plan.file = dq_twin_of(args[n - 1]);
  if (plan.file.Matches("*.dq") || plan.file.Matches("*.DQ")) {
    plan.kind = command_file_kind::data_file;
  } else if (plan.file.Matches("*.txt") || plan.file.Matches("*.TXT")) {
    plan.kind = command_file_kind::script;
    plan.script_output = script_output_name(plan.file);
  } else if (n == 1) {
    plan.kind = command_file_kind::image_file;
  }
  // A ".txt" script is a batch run that closes the program whatever option comes
  // before it: an unattended run must end by itself. The "-s" options decide
  // only for other names.
  if (plan.kind != command_file_kind::script && n >= 2 && args[n - 2].StartsWith("-s")) {
    plan.run_script_after = true;
    plan.close_after_script_option = args[n - 2].Contains("c");
    plan.after_script_output = script_output_name(plan.file);
  }
  // Only a first "dir=", the option before the last and the last are read.
  for (size_t i = 0; i + 1 < n; ++i) {
    if (i == 0 && args[i].StartsWith("dir=")) continue;
    // This option is skipped even before a ".txt" script, where it had no effect, so it gives no
    // warning. A "-s" option in any other place is reported as unused but does not refuse the
    // line.
    if (i == n - 2 && args[i].StartsWith("-s")) continue;
    if (looks_like_option(args[i]) && !args[i].StartsWith("-s")) {
      not_an_option(args[i]);
      continue;
    }
    plan.unused.push_back("The argument " + args[i] + " was not used: only " +
                          (args[i].StartsWith("dir=") ? "the first argument names the configuration folder."
                                                      : "the last argument names a file to open."));
  }
  // The kind is still none here when several arguments were given and the last has neither a data
  // nor a script extension. With a "-s" option that name is a script and needs no warning.
  if (plan.kind == command_file_kind::none && !plan.run_script_after)
    plan.unused.push_back("The image data " + plan.file +
                          " named on the command line was not opened: image data is opened from the command line "
                          "only when it is named alone.\nOpen it using 'file', 'open'.");
  if (options_wrong) plan.unused.push_back(command_line_forms());
  // file and kind may already be filled in on a refused plan, so a caller has to look at refused
  // before acting on them.
  plan.refused = options_wrong;
  return plan;
}

bool settings_folder_missing(const wxArrayString &args) {
  return !args.empty() && args[0].StartsWith("dir=") && !wxFileName::DirExists(args[0].Mid(4));
}

void check_command_file(const wxArrayString &args, command_line_plan *plan) {
  // The preferences would be read from and written to a folder that is not there.
  if (settings_folder_missing(args))
    plan->unused.Insert("The settings folder " + args[0].Mid(4) + " named on the command line does not exist.", 0);
  // A script named last reports a missing file itself, as a script run does.
  if (plan->kind != command_file_kind::data_file && plan->kind != command_file_kind::image_file) return;
  // Exists accepts folders as well as files, which lets a DICOM folder named as image data pass.
  if (wxFileName::Exists(plan->file)) return;
  plan->unused.push_back("The file " + plan->file + " named on the command line does not exist.");
  plan->kind = command_file_kind::none;
}

namespace {
// A stand-in begins with a control character: no option or name given on a
// command line does.
const char stand_in_mark = '\x01';
} // namespace

std::vector<std::string> toolkit_arguments(const std::vector<std::string> &given) {
  std::vector<std::string> out;
  for (size_t i = 0; i < given.size(); ++i) {
    const std::string &a = given[i];
    const bool ascii = std::all_of(a.begin(), a.end(), [](char c) { return (unsigned char)c < 0x80; });
    out.push_back(ascii ? a : stand_in_mark + std::to_string(i));
  }
  return out;
}

wxArrayString program_arguments(const wxArrayString &left, const std::vector<std::string> &given) {
  wxArrayString out;
  for (const wxString &a : left) {
    unsigned long i = 0;
    // An argument is replaced only if the whole remainder is a number and lies within the given
    // list; anything else is passed on as it came.
    if (a.length() > 1 && a[0] == stand_in_mark && a.Mid(1).ToULong(&i) && i < given.size())
      out.push_back(path_text(given[i]));
    else
      out.push_back(a);
  }
  return out;
}

wxString executable_dir() {
  char buf[4096];
  // readlink does not terminate the text it writes, so one byte of the buffer is held back for the
  // '\0' added below.
  ssize_t len = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (len <= 0) return wxString();
  buf[len] = '\0';
  return wxFileName(path_text(buf)).GetPath();
}

bool narrow_frame(int width) { return width <= 1279; }

int widen_converted_width(int width) {
  if (width <= 0) return width;
  // The fraction is dropped, not rounded: 105 gives 115.5 and so 115.
  return static_cast<int>(std::trunc(static_cast<double>(width) * 1.1));
}

icon_choice choose_icon_size(long setting, int frame_width) {
  long size = setting;
  // Both limits belong to the smaller size: 1280 still gives 24 pixels, 1281 to 1920 give 32, and
  // wider frames 48. A frame of 1280 is therefore not narrow for narrow_frame but has the small
  // icons.
  if (setting == -1) size = frame_width <= 1280 ? 0 : (frame_width > 1920 ? 2 : 1);
  if (size == 1) return {1, 32};
  if (size >= 2) return {2, 48};
  return {0, 24};
}

bool parse_3d_size(const wxString &text, long *width, long *height) {
  // wxTOKEN_STRTOK merges neighbouring delimiters and yields no empty tokens, so "800 x 600" gives
  // two tokens just as "800x600" does.
  wxArrayString tokens = wxStringTokenize(text, " \t\r\n,;xX", wxTOKEN_STRTOK);
  if (tokens.size() != 2) return false;
  auto leading_number = [](const wxString &t) {
    long v = std::strtol(t.utf8_str(), nullptr, 10);
    return v;
  };
  *width = leading_number(tokens[0]);
  *height = leading_number(tokens[1]);
  return true;
}

bool size_3d_fits(long width, long height, const splitter_limits &lr, const splitter_limits &topbot) {
  // The comparisons are strict. With a size of 1000, a sash of 5 and a least pane of 100, widths
  // from 101 to 894 fit.
  return width > lr.min_pane && width < lr.size - lr.sash_size - lr.min_pane && height > topbot.min_pane &&
         height < topbot.size - topbot.sash_size - topbot.min_pane;
}

int limit_note_sash(int p, int client_height, int least_pane) {
  const int above = std::max(60, least_pane), below = std::max(64, least_pane);
  if (p < above) p = above;
  // The lower limit is applied last and wins when the splitter is too small for both. At a height
  // of 400 and least_pane 64, a sash at 336 or more is set to 335; at a height of 100 the result
  // is 35.
  if (p >= client_height - below) p = client_height - below - 1;
  return p;
}

int limit_right_sash(int p, int client_width, int pane_size) {
  if (p < pane_size) p = pane_size;
  if (p > client_width - pane_size) p = client_width - pane_size;
  return p;
}

int limit_left_sash(int p, bool right_split, int right_sash, int left_sash, int frame_client_width, int pane_size) {
  if (p < pane_size) p = pane_size;
  // With the right side split, the limit comes from the sum of both sashes: 500 and 300 with a
  // pane size of 100 hold p at 700 or less.
  int top = right_split ? right_sash + left_sash : frame_client_width;
  if (p > top - pane_size) p = top - pane_size;
  return p;
}

wxString about_version() { return wxString(SVERSION) + " Rev: " + SDATE; }

long minutes_since_release_reference(const wxDateTime &now) {
  wxDateTime reference(30, wxDateTime::Sep, 2025, 0, 0, 0, 0);
  wxTimeSpan span = now - reference;
  return static_cast<long>(span.GetMinutes()); // whole minutes, truncated toward zero
}

bool version_check_due(long minutes) { return minutes >= 1440; }

version_note plan_version_note(long display_features) {
  version_note note;
  // k counts the confirmations so far, and a setting below the base counts as none. At base + 1
  // the note shows, says 1 more time, and OK stores base + 2. Base + 3, reached by the third OK or
  // at once by stopping, gives k = 3 and hides the note.
  long k = display_features < DISPLAY_FEATURES_BASE ? 0 : display_features - DISPLAY_FEATURES_BASE;
  note.show = k <= 2;
  note.remaining = 2 - k;
  note.value_on_ok = DISPLAY_FEATURES_BASE + 1 + k;
  note.value_on_stop = DISPLAY_FEATURES_BASE + 3;
  return note;
}

bool is_web_address(const wxString &address) {
  wxString lower = address.Lower();
  wxString rest;
  if (!lower.StartsWith("http://", &rest) && !lower.StartsWith("https://", &rest)) return false;
  // A host must follow, and the address must not carry blanks or control characters.
  if (rest.empty() || rest[0] == '/') return false;
  // The scan covers the address as given, not just the host, so a line break or blank anywhere
  // rejects it.
  for (wxUniChar c : address)
    if (c <= ' ' || c == 0x7f) return false;
  return true;
}

wxString original_location(const wxString &page_text) {
  wxString text = page_text;
  text.Trim(true).Trim(false);
  wxString rest;
  if (text.StartsWith("Original location: ", &rest)) return rest;
  return wxString();
}
