#pragma once
// The running program as the script interpreter sees it: each function calls
// the handler of a menu item or page control, sends a key or wheel event to a
// view or plane widget, or saves a view, then replies. An error logged while
// it runs (or, in a command-line run, a question that would be shown) becomes
// its ERROR reply, and no success reply follows.

#include "script/script_host.h"

class MainFrame;
class wxWindow;

class wx_script_host final : public script_host {
public:
  explicit wx_script_host(MainFrame &frame) : frame(frame) {}

  void run_function(const script_call &call) override;
  script_choice current_surface() override;
  script_choice current_object() override;
  bool plane_shown(int plane) override;
  bool close_allowed(const wxString &question) override;
  void let_events_through() override;

private:
  // The function's action; false when it has already replied with a refusal.
  bool act(const script_call &call);
  bool act_on_draw_page(const script_call &call);
  bool act_on_thickness_page(const script_call &call);
  bool act_on_views(const script_call &call);
  bool import_surfaces(const script_call &call);
  // The window a key or wheel function sends its event to (null while it is not made).
  wxWindow *key_target(const wxString &label);
  wxWindow *wheel_target(const wxString &label);
  MainFrame &frame;
};

// The Script page's progress dialog (none in a command-line run).
struct wx_script_progress final : script_progress {
  bool batch = false;
  void begin(const wxString &title, const wxString &message, int maximum) override;
  bool update(int value) override;
  void end() override;

private:
  class wxProgressDialog *dialog = nullptr;
};
