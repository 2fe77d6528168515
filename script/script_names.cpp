/*
 * Turns the words of a script and the state of the program into file names, slider positions,
 * object numbers and reply texts. Nearly everything is computed from the arguments alone, without
 * touching the program's controls; only the check of a script's text opens a file. Names of saved
 * surfaces depend on two steps used together: the copy number is counted among the objects'
 * cleaned names, then passed to the function that builds the path, so that objects sharing a name
 * do not overwrite each other's file.
 */
#include "script/script_names.h"

#include "core/file_name_part.h"

#include <wx/filename.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>

wxString saveas_name(const wxString &data_path, const wxString &suffix) {
  wxFileName name(data_path);
  name.SetName(name.GetName() + "_" + file_name_part(suffix));
  return name.GetFullPath();
}

namespace {
bool begins_with_any_case(const wxString &text, const wxString &word) {
  // Three spellings count, lower case, upper case and capitalised: "ply", "PLY" and "Ply" match,
  // "pLy" does not. Only the beginning is compared, so "plywood" matches too.
  return text.StartsWith(word.Lower()) || text.StartsWith(word.Upper()) ||
         text.StartsWith(word.Left(1).Upper() + word.Mid(1).Lower());
}
} // namespace

// The name is put together in the order object, copy number, argument: beside /d/knee.dq, object
// femur with copy 2 and the arguments "fit" and "ply" gives /d/femur_2fit.ply.
wxString surface_file_name(const wxString &data_path, const wxString &object_name, const std::vector<wxString> &args,
                           bool nifti, int copy) {
  wxFileName name(data_path);
  wxString base = file_name_part(object_name);
  if (copy > 1) base += wxString::Format("_%d", copy);
  wxString ext = "wrl";
  // The extension an argument asks for; false when it asks for none.
  auto choose = [&](const wxString &arg) {
    if (begins_with_any_case(arg, "ply")) return ext = "ply", true;
    if (nifti && begins_with_any_case(arg, "nii")) return ext = "nii.gz", true;
    return false;
  };
  // The second argument is looked at only when the first asked for no extension; after a first
  // argument "ply" it is ignored.
  if (!args.empty() && !choose(args[0])) {
    base += file_name_part(args[0]);
    if (args.size() > 1) choose(args[1]);
  }
  name.SetName(base);
  name.SetExt(wxString());
  return name.GetPathWithSep() + base + "." + ext;
}

int surface_name_copy(const std::vector<wxString> &names, size_t at) {
  if (at >= names.size()) return 1;
  const wxString part = file_name_part(names[at]);
  int copy = 1;
  for (size_t i = 0; i < at; ++i)
    copy += file_name_part(names[i]) == part;
  return copy;
}

std::vector<wxString> import_patterns(const wxString &arg) {
  // An argument with an extension must end the file name, as "*fit.ply"; without one, "fit" may
  // stand anywhere before the extension.
  if (wxFileName(arg).HasExt()) return {"*" + arg};
  return {"*" + arg + "*.ply", "*" + arg + "*.wrl"};
}

int opacity_slider_value(double alpha) {
  // Written as a negation so that NaN, for which every comparison is false, also gives 0.
  if (!(alpha > 0)) return 0;
  // The limit is applied before the conversion to int, which a huge alpha would overflow.
  // Fractions are cut, not rounded: 0.5 gives 127.5 and then 127.
  return (int)std::min(255.0, std::trunc(255.0 * alpha));
}

wxString disabled_reply(const wxString &label) { return "ERROR " + label + " is currently disabled."; }

wxString script_debug_name(const wxString &script_path, const wxDateTime &saved) {
  wxFileName name(script_path);
  // Make takes the offset in seconds. A script saved at 23:30 UTC therefore carries the next day's
  // date and 00-30.
  name.SetName(name.GetName() + "_debug_" + saved.Format("%d-%m-%y__%H-%M-%S", wxDateTime::TimeZone::Make(3600)));
  return name.GetFullPath();
}

wxString batch_output_path(const wxString &script, const wxString &output) {
  if (output.empty()) return output;
  const wxFileName out(output);
  const wxString ext = out.GetExt().Lower();
  // The extension was put in lower case, so "knee.DQ" also counts as a data file and is kept from
  // being overwritten by the log.
  if (!out.SameAs(wxFileName(script)) && ext != "dq" && ext != "dxi") return output;
  wxFileName log(out.GetPath(), "dq_debug", "log");
  return log.GetFullPath();
}

wxString entry_refusal(const wxString &label, const wxString &arg) {
  if (label == "SURFACE_RESOLUTION") return "ERROR selected SURFACE_RESOLUTION '" + arg + "' does not exist.";
  if (label == "SURFACE_SMOOTHING") return "ERROR selected SURFACE_SMOOTHING does not exist.";
  if (label == "THICKNESS_ALTERNATE") return "ERROR Specified alternate surface '" + arg + "' does not exist.";
  if (label == "OBJECT_OPACITY") return "ERROR Object for OBJECT_OPACITY '" + arg + "' does not exist.";
  return "ERROR Specified current surface '" + arg + "' does not exist.";
}

wxString opacity_alpha_refusal(const wxString &arg) { return "ERROR OBJECT_OPACITY alpha '" + arg + "' not a float."; }

const char *const no_surfaces_reply = "ERROR no surfaces found in IMPORT_SURFACE.";
const char *const too_many_surfaces_reply = "ERROR too many surfaces to import in IMPORT_SURFACE.";

import_plan plan_import(int current_object, size_t files) {
  import_plan plan;
  for (size_t n = 0; n < files; ++n) {
    // The first file goes into the current object itself and is not tested. From object 198, three
    // files give 198 and 199, and the third, which would need 200, sets refused.
    if (n >= 1 && (int)n + current_object > 199) {
      plan.refused = true;
      break;
    }
    plan.objects.push_back(current_object + (int)n);
  }
  return plan;
}

int script_control_of(const wxString &label) {
  static const std::map<wxString, int> controls = {
      {"SURFACE_CURRENT", 7267},     {"SAVE_CURRENT_SURFACE", 7278}, {"IMPORT_SURFACE", 7279},
      {"THICKNESS_SURFACE", 7336},   {"THICKNESS_ALTERNATE", 7336},  {"THICKNESS_SAVE_ALTERNATE", 7336},
      {"THICKNESS_SURF_FIT", 7347},  {"THICKNESS_COMPARE", 7348},    {"THICKNESS_EST_DENSITY", 7349},
      {"THICKNESS_SURF_LOAD", 7351}, {"THICKNESS_SURF_SAVE", 7352},  {"THICKNESS_CREATE", 7353},
  };
  const auto found = controls.find(label);
  return found == controls.end() ? 0 : found->second;
}

wxString script_failed_text(const wxString &log_file) {
  if (log_file.empty()) return "Error in Script. See the log on the Script page for details.";
  return "Error in Script. See the log " + log_file + " for details.";
}

wxString script_not_run_text(const wxString &path, const wxString &why) {
  return "The script " + path + " was not run: " + why + ".";
}

wxString script_text_refusal(const wxString &path) {
  std::ifstream in(path.fn_str(), std::ios::binary);
  if (!in) return "it cannot be read";
  // A script is text: a zero byte, which every image format and no text holds,
  // marks binary data, and would reach the editor as text it cannot show.
  char buf[65536];
  // The last read usually comes up short and fails, yet gcount still tells how many bytes arrived;
  // without that test the tail of the file would go unchecked.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    if (std::memchr(buf, 0, (size_t)in.gcount())) return "it holds binary data, not the text of a script";
    if (!in) break;
  }
  // Tells a read error from the ordinary end of the file, as both end the loop. An empty file
  // passes.
  if (in.bad()) return "it cannot be read";
  return wxString();
}
