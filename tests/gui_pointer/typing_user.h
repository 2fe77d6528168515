#pragma once
// A user at the keyboard and pointer: fields clicked with the system pointer
// and typed into, keys pressed, and the program's own questions answered from
// the keyboard.

#include "key_answer.h"
#include "shell_fixture.h"
#include "window_read_back.h"

#include <functional>
#include <string>

#include <wx/textctrl.h>
#include <wx/uiaction.h>

// The program started with no document; from answer_from_keyboard() on, its
// own questions are answered from the keyboard.
class pointer_user : public shell_fixture {
protected:
  void SetUp() override {
    shell_fixture::SetUp();
    ASSERT_TRUE(start({"dir=" + home}));
  }
  static void answer_from_keyboard() { set_message_box_hook(nullptr); }

  void click_into(wxWindow *w) {
    w->SetFocus(); // a field below the page's edge comes into view
    settle(10);
    const wxRect r = w->GetScreenRect();
    move_system_pointer(sim, wxPoint(r.x + r.width / 2, r.y + r.height / 2));
    sim.MouseClick();
    settle(10);
  }

  // Clicks into the field and types the text over what it shows, with Return
  // after it when `enter`.
  void type_into(wxTextCtrl *field, const wxString &text, bool enter) {
    click_into(field);
    ASSERT_EQ(wxWindow::FindFocus(), field);
    field->SelectAll();
    sim.Text(text.utf8_str());
    settle(10);
    ASSERT_EQ(field->GetValue(), text);
    if (!enter) return;
    sim.Char(WXK_RETURN);
    settle(10);
  }

  // Runs `act` and answers the question it brings with `answer_key`; the
  // question, or empty when none came.
  std::string answered(const std::function<void()> &act, int answer_key = WXK_RETURN,
                       const wxString &picture = wxString()) {
    key_answer answer(answer_key);
    answer.picture = picture;
    act();
    for (int i = 0; i < 400 && !answer.pressed; ++i)
      settle(1);
    settle(20);
    return answer.message.utf8_string();
  }
  // Ctrl and the key.
  std::string take_step(char key, int answer_key = WXK_RETURN) {
    return answered([&] { sim.Char(key, wxMOD_CONTROL); }, answer_key);
  }

  wxUIActionSimulator sim;
};

// The same over a data file of 120 frames.
class typing_user : public pointer_user {
protected:
  void SetUp() override {
    pointer_user::SetUp();
    open_test_data_file("posed");
    ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 120) << log.dump();
    answer_from_keyboard();
  }
};
