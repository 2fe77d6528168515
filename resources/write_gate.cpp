// The write gate: refusals, the one question, and the pass.

#include "resources/write_gate.h"

#include "core/atomic_file.h"
#include "core/file_names.h"
#include "core/ui_port.h"
#include "resources/dq_resource.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <wx/defs.h>
#include <wx/filename.h>
#include <wx/log.h>

bool (*write_gate_watch)(const write_target &target) = nullptr;

namespace {

write_gate_document document;

// The writers of a data file and its frames: the files data files name.
bool data_family(file_writer w) {
  return w == file_writer::data_file || w == file_writer::frames_file || w == file_writer::resliced_data;
}

// A file to ask about, with the data files that show it as their frames, or
// the data file whose frames it would move from their places in `folder`.
struct asked {
  const write_target *target;
  wxString owners;
  wxString moves;
  wxString folder;
};

// The files of documents a run has closed, by identity.
struct kept_file {
  dev_t dev;
  ino_t ino;
  wxString refusal;
};
int run_depth = 0;
std::vector<kept_file> kept_for_run;

// The refusal for a file the run keeps guarded: the save's own data file and
// frames file of a document that holds it again go on as before.
wxString kept_refusal(const write_target &t, const struct stat &st) {
  if (run_depth == 0) return wxString();
  if (t.naming == target_naming::own && (t.writer == file_writer::data_file || t.writer == file_writer::frames_file))
    return wxString();
  for (const kept_file &k : kept_for_run)
    if (k.dev == st.st_dev && k.ino == st.st_ino) return t.path + k.refusal;
  return wxString();
}

// A file the program writes for itself (its configuration, a run's output, a
// script's results) is judged by the file it is, whatever name leads there:
// through a symbolic link, or a hard link (one of several names of one
// file), it is never a data file or a file that holds image data. A save
// would replace that name of the file, or add to the file itself.
wxString own_file_refusal(const write_target &t) {
  if (!file_writer_of(t.writer).own || !document.image_data) return wxString();
  struct stat link, file;
  if (::lstat(t.path.fn_str(), &link) != 0 || ::stat(t.path.fn_str(), &file) != 0) return wxString();
  if (!S_ISLNK(link.st_mode)) {
    if (file.st_nlink < 2) return wxString();
    const wxString lead = t.path + wxString::Format(" is a hard link, one of the %lu names of a file that ",
                                                    (unsigned long)file.st_nlink);
    if (document.data_file && document.data_file(t.path))
      return lead + "is a data file, which a save there would change.\nNothing was saved.";
    if (document.image_data(t.path))
      return lead + "holds image data, which a save there would change.\nNothing was saved.";
    return wxString();
  }
  char *real = ::realpath(t.path.fn_str(), nullptr);
  if (!real) return wxString();
  const wxString target = path_text(real);
  std::free(real);
  const wxString lead = t.path + " is a link to " + target + ", which ";
  if (document.data_file && document.data_file(target))
    return lead + "is a data file that a save through the link would replace.\nNothing was saved.";
  if (document.image_data(target))
    return lead + "holds image data that a save through the link would replace.\nNothing was saved.";
  return wxString();
}

// Where a write to path makes its file: through every link, a dangling one
// too, whose target the write makes.
wxString landing_path(const wxString &path) {
  int err = 0;
  return path_text(follow_links(path_bytes(path), &err));
}

// The documents a run has closed whose frames a new file would move: the
// data file, and its folder in *folder; empty when none.
std::vector<std::function<wxString(const wxString &, wxString *)>> kept_places;

wxString kept_places_moved(const wxString &path, wxString *folder) {
  if (run_depth == 0) return wxString();
  for (const auto &moves : kept_places) {
    const wxString data_file = moves(path, folder);
    if (!data_file.empty()) return data_file;
  }
  return wxString();
}

wxString moving_text(const asked &a) {
  return a.target->path + " would take a place among the frames that " + a.moves +
         " names by their places in the folder " + a.folder + ", and move them";
}

wxString refusal_in_script(const asked &a) {
  if (!a.moves.empty()) return moving_text(a) + ": a script does not move them.\nNothing was saved.";
  if (!a.owners.empty())
    return wxString::Format("The frames file %s holds the images of %s, which a script does not replace.\nNothing "
                            "was saved.",
                            a.target->path, a.owners);
  return wxString::Format("%s already exists, and a script does not replace a file whose name the program made "
                          "up.\nNothing was saved.",
                          a.target->path);
}

// One question for every file asked about; true for the answer that goes on.
bool asked_yes(const std::vector<asked> &asks, const wxString &caption) {
  const bool moving = std::any_of(asks.begin(), asks.end(), [](const asked &a) { return !a.moves.empty(); });
  if (moving) {
    // A file that is not there yet overwrites nothing.
    const bool all_new = std::all_of(asks.begin(), asks.end(), [](const asked &a) { return !a.moves.empty(); });
    const wxString title = all_new && caption == "Overwrite files" ? wxString("New file among the frames") : caption;
    // Files that would move another data file's frames, with any others. The
    // paths stand on lines of their own, so that the box can wrap them.
    if (asks.size() == 1) {
      const asked &a = asks[0];
      return ui().confirm(a.target->path + "\nwould take a place among the frames that\n" + a.moves +
                              "\nnames by their places in the folder\n" + a.folder +
                              "\nand move them: read by those "
                              "places, " +
                              wxFileName(a.moves).GetFullName() +
                              " would open on other images.\nSave it "
                              "anyway?",
                          title);
    }
    wxString listed;
    for (const asked &a : asks)
      listed += (!a.moves.empty()    ? moving_text(a)
                 : !a.owners.empty() ? a.target->path + " holds the images of " + a.owners
                                     : a.target->path + " already exists") +
                "\n";
    return ui().confirm("Saving would change what other files hold or show:\n\n" + listed + "\nSave anyway?", title);
  }
  if (asks.size() == 1) {
    const asked &a = asks[0];
    if (!a.owners.empty() || a.target->writer == file_writer::frames_file)
      return ui().question("The frames file " + a.target->path + " already exists" +
                               (a.owners.empty() ? wxString() : " and holds the images of " + a.owners) +
                               ".\nDo you want to replace it?",
                           caption, false) == wxYES;
    return ui().confirm(a.target->path + " already exists. Overwrite?", caption);
  }
  wxString listed;
  for (const asked &a : asks)
    listed += a.target->path + (a.owners.empty() ? wxString() : " (the frames of " + a.owners + ")") + "\n";
  return ui().confirm("One of the files\n\n" + listed + "\nalready exists. Overwrite?", caption);
}

} // namespace

void set_write_gate_document(const write_gate_document &hooks) { document = hooks; }

write_gate_run::write_gate_run() { ++run_depth; }

write_gate_run::~write_gate_run() {
  if (--run_depth == 0) {
    kept_for_run.clear();
    kept_places.clear();
  }
}

void keep_places_for_run(std::function<wxString(const wxString &path, wxString *folder)> moves) {
  if (run_depth > 0) kept_places.push_back(std::move(moves));
}

bool write_gate_run_lasts() { return run_depth > 0; }

void keep_guarded_for_run(const std::vector<guarded_file> &files) {
  if (run_depth == 0) return;
  for (const guarded_file &f : files) {
    struct stat st;
    if (::stat(f.path.fn_str(), &st) == 0 && S_ISREG(st.st_mode))
      kept_for_run.push_back({st.st_dev, st.st_ino, f.refusal});
  }
}

write_pass pass_write_gate(const std::vector<write_target> &targets, const wxString &caption) {
  const bool script = base_res_t::in_script();
  bool refused = false, vetoed = false;
  std::vector<asked> asks;
  for (const write_target &t : targets) {
    if (write_gate_watch && write_gate_watch(t)) vetoed = true;
    struct stat st;
    const bool there = ::stat(t.path.fn_str(), &st) == 0;
    if (there && !S_ISREG(st.st_mode)) {
      wxLogError("%s is no regular file (a device, a pipe or a folder), which a save there would replace.\nNothing "
                 "was saved: choose another name.",
                 t.path);
      refused = true;
      continue;
    }
    wxString harm = document.refusal ? document.refusal(t) : wxString();
    if (harm.empty() && there) harm = kept_refusal(t, st);
    if (harm.empty()) harm = own_file_refusal(t);
    if (!harm.empty()) {
      wxLogError("%s", harm);
      refused = true;
      continue;
    }
    if (!there) {
      // Through a dangling link, the file is made where the link leads.
      asked a{&t, wxString(), wxString(), wxString()};
      const wxString landing = landing_path(t.path);
      if (document.moves_frames) a.moves = document.moves_frames(landing, &a.folder);
      if (a.moves.empty()) a.moves = kept_places_moved(landing, &a.folder);
      if (a.moves.empty()) continue;
      // The program's own files never go among a document's frames.
      if (file_writer_of(t.writer).own) {
        wxLogError("%s%s would take a place among the frames that %s names by their places in the folder %s, and "
                   "move them: the program's own files are not written there.\nNothing was saved.",
                   t.path, landing == t.path ? wxString() : " (a link to " + landing + ")", a.moves, a.folder);
        refused = true;
        continue;
      }
      asks.push_back(a);
      continue;
    }
    // The other files of this save are its own output, whatever names them.
    std::vector<wxString> others;
    for (const write_target &o : targets)
      if (&o != &t) others.push_back(o.path);
    // A plain Save writes the document's own frames unasked.
    const bool looked = data_family(t.writer) && document.shown_by && (script || t.naming != target_naming::own);
    const wxString owners = looked ? document.shown_by(t.path, others) : wxString();
    const bool made_up = t.naming == target_naming::made_up && !file_writer_of(t.writer).appends;
    if (!owners.empty() || made_up) asks.push_back({&t, owners, wxString(), wxString()});
  }
  if (refused || vetoed) return write_pass();
  if (!asks.empty()) {
    if (script) {
      for (const asked &a : asks)
        wxLogError("%s", refusal_in_script(a));
      return write_pass();
    }
    if (!asked_yes(asks, caption)) return write_pass();
  }
  write_pass pass;
  pass.targets_ = targets;
  pass.passed_ = true;
  return pass;
}
