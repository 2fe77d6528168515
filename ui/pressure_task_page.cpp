// The Pressure task page: runs a correction of the probe positions (and
// pressure) on demand, holds it as a proposal the user judges on the Pressure
// display, and accepts or rejects it. The page owns the proposal until it is
// accepted, rejected or dropped; every drop frees it.

#include "ui/pressure_task_page.h"
#include "analysis/image_correlation.h"
#include "app/control_ids.h"
#include "app/logic/pressure_task_rules.h"
#include "app/main_frame.h"
#include "core/reslice_info.h"
#include "resources/res_catalogue.h"
#include "ui/optional_task_page.h"
#include "ui/pending_correction.h"
#include "views/logic/reslice_source.h"
#include "views/message_box.h"

#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

// Each step forwards to one call of the engine; make passes true as the first constructor argument
// and lets the caller choose only whether pressure is included.
correction_steps engine_correction_steps() {
  return {[](bool pressure) { return std::make_unique<image_correlation>(true, pressure); },
          [](image_correlation &c, long frame) { return c.add(frame); },
          [](image_correlation &c, double *position, double *pressure) { return c.optimise(position, pressure); },
          [](image_correlation &c) { c.apply(); }};
}

// The steps are built on the first call and returned by reference, so an assignment to the result
// replaces them for every later run and accept until they are assigned again.
correction_steps &pressure_correction_steps() {
  static correction_steps steps = engine_correction_steps();
  return steps;
}

namespace {

const char *const warning_text =
    "Correction of the data for probe pressure is\nbased on evidence of deformation in the data\nitself. It is "
    "impossible to guarantee such\ncorrection will produce an ideal non-contact\nscan. Corrections should be "
    "assessed using\nthe pressure visualisation below. Only accept\nthe correction if you are sure that it "
    "matches\nthe pattern of contact pressure variation\nduring scanning.";

// RES_CORRELATION is the only record of a proposal: non-null means one is held.
bool proposal_held() { return res->RES_CORRELATION->read(nullptr) != nullptr; }

// Works out the two Correct buttons from the frames, the positions, the corrections already made
// and whether a proposal is held. Both buttons must exist before it is called.
void enable_corrections(pressure_task_page &p) {
  resource_t &r = *res;
  const pressure_buttons b = pressure_button_states(r.RES_BUF_FRAMES->read(nullptr), r.RES_POS_REC->read(nullptr),
                                                    r.RES_CORRECTED_POS->read(nullptr),
                                                    r.RES_CORRECTED_PRESSURE->read(nullptr), proposal_held());
  p.correct_positions->Enable(b.correct_positions);
  p.correct_pressure->Enable(b.correct_pressure);
}

} // namespace

// Builds the whole page whether or not the task is on, so pressure_task is set in either case;
// release_pressure_task_page deletes it.
void MainFrame::CreatePressureTaskPage(wxNotebook *book) {
  wxScrolledWindow *panel = add_optional_task_page(book, "Pressure");
  pressure_task = new pressure_task_page;
  pressure_task_page &p = *pressure_task;
  p.panel = panel;
  auto *sizer = new wxBoxSizer(wxVERTICAL);
  auto *warning = new wxStaticBoxSizer(wxVERTICAL, panel, "Warning");
  // The text is a child of the static box, not of the panel, as wxWidgets expects of controls
  // inside a static box sizer.
  warning->Add(new wxStaticText(warning->GetStaticBox(), wxID_ANY, warning_text), 0, wxALL, 5);
  sizer->Add(warning, 0, wxTOP | wxBOTTOM, 5);
  const wxSize wide(SizeToPixels(wxSize(105, -1)).x, -1), narrow(SizeToPixels(wxSize(90, -1)).x, -1);
  // This helper and the next add to the sizer as they create, so the order of the calls below is
  // the order down the page.
  auto button = [&](int id, const char *label, wxSize size) {
    auto *b = new wxButton(panel, id, label, wxDefaultPosition, size);
    sizer->Add(b, 0, wxALL | wxALIGN_CENTRE_HORIZONTAL, 5);
    return b;
  };
  auto text = [&](const char *label) {
    auto *t = new wxStaticText(panel, wxID_ANY, label);
    sizer->Add(t, 0, wxALL, 5);
    return t;
  };
  base_functor *proc = page_proc(&MainFrame::PressureChanged);
  // The resources have different types, hence the casts to their common base. One procedure serves
  // them all and tells them apart by their changed flags.
  for (base_res_t *r : {(base_res_t *)res->RES_BUF_FRAMES, (base_res_t *)res->RES_POS_REC,
                        (base_res_t *)res->RES_CORRECTED_POS, (base_res_t *)res->RES_CORRECTED_PRESSURE,
                        (base_res_t *)res->RES_MASKED_DATA, (base_res_t *)res->RES_CORRELATION})
    watch_visual(r, proc);
  p.correct_positions = button(ID_CORRELATE_POS, " Correct positions ", wide);
  p.correct_pressure = button(ID_CORRELATE_PRESSURE, " Correct positions and pressure ", wide);
  text("Maximum data movement:");
  p.movement[0] = text(" ");
  p.movement[1] = text(" ");
  p.reject = button(ID_CORRELATE_REJECT, " Reject correction ", narrow);
  p.accept = button(ID_CORRELATE_ACCEPT, " Accept correction ", narrow);
  // Accept and Reject need a proposal; PressureChanged enables them once one is held.
  p.reject->Disable();
  p.accept->Disable();
  enable_corrections(p);
  panel->SetSizer(sizer);
  // Comes last, because it may take the page out of the notebook, and it expects this page still
  // to be the notebook's last one.
  keep_for_task(book, panel, res->RES_PRESSURE_TASK->read(nullptr));
}

// Runs for changed data and also when a proposal is written, accepted or rejected, since
// RES_CORRELATION is watched too. This keeps the button states in one place.
void MainFrame::PressureChanged() {
  resource_t &r = *res;
  if (!r.RES_PRESSURE_TASK->read(nullptr)) return;
  pressure_task_page &p = *pressure_task;
  if (r.RES_BUF_FRAMES->changed || r.RES_POS_REC->changed || r.RES_MASKED_DATA->changed) {
    // The data the proposal was made for is gone.
    drop_pending_correction();
    if (reslice_info *plane = reslice_plane(3)) plane->set_reslice_plane_locate(true);
  }
  // Read after the drop above, not before it, since the drop writes null to RES_CORRELATION.
  const bool held = proposal_held();
  p.accept->Enable(held);
  p.reject->Enable(held);
  // The movements describe the held proposal, so they are blanked along with it.
  if (!held)
    for (wxStaticText *line : p.movement)
      line->SetLabel(" ");
  // Masked data is the one watched resource left out here, as pressure_button_states does not take
  // it.
  if (r.RES_BUF_FRAMES->changed || r.RES_POS_REC->changed || r.RES_CORRECTED_POS->changed ||
      r.RES_CORRECTED_PRESSURE->changed || r.RES_CORRELATION->changed)
    enable_corrections(p);
}

// Makes a correction, feeds it the frames, optimises it and only then publishes it in
// RES_CORRELATION, where the Pressure display and Accept find it.
void MainFrame::run_correction(bool pressure) {
  // The buttons are disabled while a proposal is held.
  if (proposal_held()) return;
  const correction_steps &steps = pressure_correction_steps();
  // Held here until it stands, so nothing else can free it while it runs.
  std::unique_ptr<image_correlation> run = steps.make(pressure);
  // Frames go in by ascending index: 3 frames give 0, 1 and 2. With none the loop is skipped and
  // optimise still decides the outcome.
  const long frames = res->RES_BUF_FRAMES->read(nullptr);
  for (long i = 0; i < frames; ++i)
    steps.add(*run, i);
  pressure_task_page &p = *pressure_task;
  // On failure the unique_ptr frees the run, RES_CORRELATION stays empty and the movement lines
  // are left as they were.
  if (!steps.optimise(*run, &p.position_movement, &p.pressure_movement)) return;
  // release gives up ownership here: from now on the resource holds the only pointer, and
  // drop_pending_correction is what frees it.
  res->RES_CORRELATION->write(run.release());
  const auto lines = movement_lines(pressure, p.position_movement, p.pressure_movement);
  p.movement[0]->SetLabel(lines.first);
  p.movement[1]->SetLabel(lines.second);
  p.panel->Layout();
}

void MainFrame::OnCorrelatePos(wxCommandEvent &) { run_correction(false); }
void MainFrame::OnCorrelatePressure(wxCommandEvent &) { run_correction(true); }

void MainFrame::OnCorrelateAccept(wxCommandEvent &) {
  image_correlation *held = res->RES_CORRELATION->read(nullptr);
  if (!held) return;
  wxString groups;
  // The question is asked only if something is reported unsaved. Any answer but OK returns with
  // the proposal still held, so the user can save first and accept later.
  if (base_res_t::file_needs_save(3, &groups)) {
    message_box_request ask;
    ask.message = unsaved_correction_question(groups);
    ask.caption = "Correct un-saved data";
    ask.style = wxOK | wxCANCEL | wxICON_EXCLAMATION;
    if (show_message_box(this, ask) != wxID_OK) return;
  }
  // Applied before it is dropped, because the drop frees the object held points to.
  pressure_correction_steps().apply(*held);
  drop_pending_correction();
}

void MainFrame::OnCorrelateReject(wxCommandEvent &) { drop_pending_correction(); }

// Deletes only the struct of pointers; the controls themselves belong to their wxWidgets parents.
// The null assignment makes a second call harmless.
void MainFrame::release_pressure_task_page() {
  delete pressure_task;
  pressure_task = nullptr;
}
