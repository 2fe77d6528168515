#pragma once
// A dialog or page control changed as the user would change it: the control takes the
// new state, then sends the event the toolkit sends for that change, which climbs to
// the main window's table.

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

// A slider moved to a position by one scroll event of the given type.
inline void scroll(wxSlider *slider, int position, wxEventType type = wxEVT_SCROLL_THUMBTRACK) {
  slider->SetValue(position);
  wxScrollEvent event(type, slider->GetId(), position, wxHORIZONTAL);
  event.SetEventObject(slider);
  slider->GetEventHandler()->ProcessEvent(event);
}

// One step of a slider as an arrow key gives it: the new position, then a line
// step and the end of the change, queued as the toolkit queues its events.
inline void queue_arrow_step(wxSlider *slider, int position) {
  slider->SetValue(position);
  for (wxEventType type : {wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_CHANGED}) {
    auto *e = new wxScrollEvent(type, slider->GetId(), position, wxHORIZONTAL);
    e->SetEventObject(slider);
    slider->GetEventHandler()->QueueEvent(e);
  }
}

inline void choose(wxChoice *choice, int selection) {
  choice->SetSelection(selection);
  wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
  event.SetEventObject(choice);
  event.SetInt(selection);
  choice->GetEventHandler()->ProcessEvent(event);
}

// A check box or toggle button set to a state.
template <class Box> void set_state(Box *box, bool on, wxEventType type) {
  box->SetValue(on);
  wxCommandEvent event(type, box->GetId());
  event.SetEventObject(box);
  event.SetInt(on);
  box->GetEventHandler()->ProcessEvent(event);
}
inline void tick(wxCheckBox *box, bool ticked) { set_state(box, ticked, wxEVT_CHECKBOX); }
inline void toggle(wxToggleButton *button, bool pressed) { set_state(button, pressed, wxEVT_TOGGLEBUTTON); }

inline void click(wxButton *button) {
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
}

// Enter in a field with this text, as the user would type it.
inline void enter(wxTextCtrl *field, const wxString &text) {
  field->ChangeValue(text);
  field->MarkDirty();
  wxCommandEvent event(wxEVT_TEXT_ENTER, field->GetId());
  event.SetEventObject(field);
  event.SetString(text);
  field->GetEventHandler()->ProcessEvent(event);
}

inline void pick(wxColourPickerCtrl *picker, const wxColour &colour) {
  picker->SetColour(colour);
  wxColourPickerEvent event(picker, picker->GetId(), colour);
  picker->GetEventHandler()->ProcessEvent(event);
}
