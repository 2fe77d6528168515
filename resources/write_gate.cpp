// The write gate: refusals, the one question, and the pass.

#include "resources/write_gate.h"

#include "core/ui_port.h"
#include "resources/dq_resource.h"

#include <sys/stat.h>
#include <wx/defs.h>
#include <wx/log.h>

bool (*write_gate_watch)(const write_target &target) = nullptr;

namespace {

write_gate_document document;

// The writers of a data file and its frames: the files data files name.
bool data_family(file_writer w) {
  return w == file_writer::data_file || w == file_writer::frames_file || w == file_writer::resliced_data;
}

// A file to ask about, with the data files that show it as their frames.
struct asked {
  const write_target *target;
  wxString owners;
};

wxString refusal_in_script(const asked &a) {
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
    const wxString harm = document.refusal ? document.refusal(t) : wxString();
    if (!harm.empty()) {
      wxLogError("%s", harm);
      refused = true;
      continue;
    }
    if (!there) continue;
    // The other files of this save are its own output, whatever names them.
    std::vector<wxString> others;
    for (const write_target &o : targets)
      if (&o != &t) others.push_back(o.path);
    // A plain Save writes the document's own frames unasked.
    const bool looked = data_family(t.writer) && document.shown_by && (script || t.naming != target_naming::own);
    const wxString owners = looked ? document.shown_by(t.path, others) : wxString();
    const bool made_up = t.naming == target_naming::made_up && !file_writer_of(t.writer).appends;
    if (!owners.empty() || made_up) asks.push_back({&t, owners});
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
