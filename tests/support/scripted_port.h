#pragma once
// A ui port for tests: records what the engines ask and show, and answers from
// its settings.

#include "core/ui_port.h"

#include <wx/defs.h>

#include <deque>
#include <functional>
#include <vector>

struct scripted_port final : ui_port {
  // The first queued answer, taken off the queue; the fallback when none is left.
  template <class T> static T next(std::deque<T> &queue, T fallback) {
    if (queue.empty()) return fallback;
    T front = std::move(queue.front());
    queue.pop_front();
    return front;
  }

  int answer = wxYES;      // the answer to every question once `answers` runs out
  std::deque<int> answers; // answers to the next questions, in order
  bool keep_going = true;  // progress_update's answer (false: the user cancelled)
  int cancel_after = -1;   // when >= 0: the updates answered before the user cancels
  int updates = 0;
  std::vector<wxString> questions, captions; // questions and confirmations, in order
  std::vector<bool> ok_cancel;               // per entry: a confirmation (OK and Cancel)
  std::vector<wxString> messages, message_captions;
  std::vector<wxString> progress_titles;
  std::vector<wxString> progress_messages; // every non-empty message of progress_update
  std::vector<int> progress_values;        // the value of every progress_update
  int progress_ended = 0;
  // Runs while a question or a choice is open, as the events its dialog's loop
  // passes on would.
  std::function<void()> while_asked;

  int question(const wxString &message, const wxString &caption, bool) override {
    questions.push_back(message);
    captions.push_back(caption);
    ok_cancel.push_back(false);
    if (while_asked) while_asked();
    return next(answers, answer);
  }
  // OK for an answer of wxOK or wxYES.
  bool confirm(const wxString &message, const wxString &caption) override {
    questions.push_back(message);
    captions.push_back(caption);
    ok_cancel.push_back(true);
    if (while_asked) while_asked();
    const int a = next(answers, answer);
    return a == wxOK || a == wxYES;
  }
  void message(const wxString &message, const wxString &caption) override {
    messages.push_back(message);
    message_captions.push_back(caption);
  }
  // Runs as each progress begins, with its title.
  std::function<void(const wxString &)> when_begun;
  void progress_begin(const wxString &title, const wxString &, int, bool) override {
    progress_titles.push_back(title);
    if (when_begun) when_begun(title);
  }
  // Runs at each progress update, before it is answered.
  std::function<void(int)> when_updated;
  bool progress_update(int value, const wxString &message) override {
    if (when_updated) when_updated(value);
    if (!message.empty()) progress_messages.push_back(message);
    progress_values.push_back(value);
    ++updates;
    return cancel_after >= 0 ? updates <= cancel_after : keep_going;
  }
  // A pulse counts as an update with value -1.
  bool progress_pulse(const wxString &message) override { return progress_update(-1, message); }
  int resumes = 0; // progress_resume calls
  void progress_resume() override { ++resumes; }
  void progress_end() override { ++progress_ended; }
  int events_let_through = 0;
  std::function<void()> while_events; // runs as the events let through would
  void let_events_through() override {
    ++events_let_through;
    if (while_events) while_events();
  }
  // Answers to the choosers, taken in order; when a list runs out the chooser
  // is cancelled (choice: the initial item).
  std::deque<int> choices;
  std::deque<wxString> files, dirs;
  std::deque<int> filters; // the filter index each file answer reports
  std::vector<wxArrayString> choice_items;
  std::vector<wxString> chooser_messages;
  std::vector<wxString> choice_captions;

  int choice(const wxString &message, const wxString &caption, const wxArrayString &items, int initial) override {
    choice_items.push_back(items);
    chooser_messages.push_back(message);
    choice_captions.push_back(caption);
    if (while_asked) while_asked();
    return next(choices, initial);
  }
  // Per file chooser: its starting folder, wildcard and whether it saves.
  std::vector<wxString> chooser_dirs, chooser_wildcards;
  std::vector<bool> chooser_save;
  wxString file_chooser(const wxString &message, const wxString &dir, const wxString &, const wxString &wildcard,
                        bool save, int *filter_index) override {
    chooser_messages.push_back(message);
    chooser_dirs.push_back(dir);
    chooser_wildcards.push_back(wildcard);
    chooser_save.push_back(save);
    if (filter_index) *filter_index = next(filters, *filter_index);
    return next(files, wxString());
  }
  // The messages of the choosers that asked for a file to add to (no question
  // before an existing one); they take their answers as file_chooser does.
  std::vector<wxString> adding_messages;
  wxString adding_file_chooser(const wxString &message, const wxString &dir, const wxString &file,
                               const wxString &wildcard, int *filter_index) override {
    adding_messages.push_back(message);
    return file_chooser(message, dir, file, wildcard, true, filter_index);
  }
  // Answers to files_chooser, in order; cancelled when none is left.
  std::deque<wxArrayString> file_lists;
  wxArrayString files_chooser(const wxString &message, const wxString &, const wxString &, int *filter_index) override {
    chooser_messages.push_back(message);
    if (filter_index) *filter_index = next(filters, *filter_index);
    return next(file_lists, wxArrayString());
  }
  wxString dir_chooser(const wxString &message, const wxString &) override {
    chooser_messages.push_back(message);
    return next(dirs, wxString());
  }
};

// Installs a port for the life of the guard.
struct port_guard {
  ui_port *old;
  explicit port_guard(ui_port *p) : old(set_ui_port(p)) {}
  ~port_guard() { set_ui_port(old); }
};
