#pragma once
// The names and values the script functions hand to the program's handlers:
// the renamed data file, a surface's file, the patterns of surface files to
// import, an opacity slider position, and the refusal texts the functions
// reply with. Words a script supplies go into file names with separators and
// ".." replaced.

#include <vector>
#include <wx/datetime.h>
#include <wx/string.h>

// FILE_SAVEAS: "_" and the suffix after the data file's name part; folder and
// extension stay (knee.dq, second -> knee_second.dq).
wxString saveas_name(const wxString &data_path, const wxString &suffix);

// SAVE_CURRENT_SURFACE (nifti true) and THICKNESS_SAVE_ALTERNATE (nifti false):
// beside the data file, named after the object, ".wrl" unless an argument that
// begins "ply"/"PLY"/"Ply" (or "nii"/"NII"/"Nii") asks for ".ply" (".nii.gz");
// a first argument that asks for neither is appended to the name. A copy
// number from 2 on follows the object's name after "_".
wxString surface_file_name(const wxString &data_path, const wxString &object_name, const std::vector<wxString> &args,
                           bool nifti, int copy = 1);

// The copy number of the object at `at` among the objects' names: 1, or for
// the n-th object whose name gives the same file name, n.
int surface_name_copy(const std::vector<wxString> &names, size_t at);

// IMPORT_SURFACE: the name patterns to search for, in the order to try them.
std::vector<wxString> import_patterns(const wxString &arg);

// OBJECT_OPACITY: the Draw page's opacity slider position (0 to 255) for alpha.
int opacity_slider_value(double alpha);

// The refusal of a function whose page control is missing or disabled.
wxString disabled_reply(const wxString &label);

// The Script page's output file name for a script saved at `saved`: the
// script's folder and extension, its name followed by "_debug_" and the time in
// the fixed zone one hour ahead of UTC.
wxString script_debug_name(const wxString &script_path, const wxDateTime &saved);

// Where a batch run writes its output: `output`, unless that is the script
// itself or names a data file, then dq_debug.log in the same folder.
wxString batch_output_path(const wxString &script, const wxString &output);
// What a failed run says, naming where its log is: the file its output goes to,
// or, when empty, the Script page's output.
wxString script_failed_text(const wxString &log_file);

// The refusal of a function whose entry name (or object name) matches no entry
// of its choice.
wxString entry_refusal(const wxString &label, const wxString &arg);
// OBJECT_OPACITY with an alpha that is no number.
wxString opacity_alpha_refusal(const wxString &arg);
extern const char *const no_surfaces_reply;
extern const char *const too_many_surfaces_reply;

// IMPORT_SURFACE: the objects the found files go into, from the current object
// on, never beyond object 199; `refused` when files were left over.
struct import_plan {
  std::vector<int> objects;
  bool refused = false;
};
import_plan plan_import(int current_object, size_t files);

// The id of the page control a function stands for (its enabled state decides
// whether the function may run), or 0 for a function without one.
int script_control_of(const wxString &label);

// Why the file at `path` cannot be taken as the text of a script (it cannot be
// read, or holds binary data such as an image); empty when it can.
wxString script_text_refusal(const wxString &path);
// What a run refused for that reason says.
wxString script_not_run_text(const wxString &path, const wxString &why);
