#pragma once
// A Script over a fake program: a host that records each call and writes
// canned replies, a progress dialog that records its values, and the output
// kept as lines.

#include "resources/res_catalogue.h"
#include "script/script.h"
#include "script/script_functions.h"
#include "support/file_text.h"
#include "support/store_fixture.h"

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <vector>

struct fake_host : script_host {
  std::vector<script_call> calls;
  std::map<wxString, wxString> replies;           // label -> reply; default "MESSAGE run <label>"
  std::set<wxString> unopenable;                  // FILE_OPEN fails for these paths
  std::map<wxString, wxString> failing_in;        // path -> label that fails while that file is open
  std::function<void(const script_call &)> probe; // looks at the program during each call
  script_choice surfaces{{"(none)"}, 0, {}};
  script_choice objects;
  std::set<int> shown_planes;
  bool answer_close = true;
  std::vector<wxString> close_questions;
  wxString open_file;
  std::vector<wxString> opened, closed;

  void run_function(const script_call &call) override {
    calls.push_back(call);
    if (probe) probe(call);
    const wxString &label = call.label;
    if (label == "FILE_OPEN") {
      if (unopenable.count(call.args[0])) return script_reply("ERROR Failed to open dq file." + call.args[0]);
      open_file = call.args[0];
      opened.push_back(open_file);
      res->RES_ASCII_FILENAME->write(wxFileName(open_file));
    } else if (label == "FILE_CLOSE") {
      if (!open_file.empty()) closed.push_back(open_file);
      open_file.clear();
      // As the program's Close: no frames are left.
      res->RES_BUF_FRAMES->write(0);
    } else if (label == "CURRENT_OBJECT" || label == "THICKNESS_SURFACE") {
      script_choice &choice = label == "CURRENT_OBJECT" ? objects : surfaces;
      const auto at = script_choice_entry(choice, call);
      if (!at) return script_reply("ERROR Specified current surface '" + call.args[0] + "' does not exist.");
      choice.selection = (int)*at;
    }
    const auto failing = failing_in.find(open_file);
    if (failing != failing_in.end() && failing->second == label) return script_reply("ERROR " + label + " failed.");
    const auto reply = replies.find(label);
    script_reply(reply != replies.end() ? reply->second : script_run_reply(label));
  }
  script_choice current_surface() override { return surfaces; }
  script_choice current_object() override { return objects; }
  bool plane_shown(int plane) override { return shown_planes.count(plane) > 0; }
  bool close_allowed(const wxString &question) override {
    close_questions.push_back(question);
    return answer_close;
  }
  // The labels called, in order.
  std::vector<wxString> labels() const {
    std::vector<wxString> out;
    for (const script_call &c : calls)
      out.push_back(c.label);
    return out;
  }
};

struct fake_progress : script_progress {
  std::vector<wxString> titles;
  std::vector<int> values;
  int cancel_at = -1; // the update (counted from 0) at which Cancel is pressed
  int ended = 0;
  void begin(const wxString &title, const wxString &, int maximum) override {
    titles.push_back(title);
    EXPECT_EQ(maximum, 10000);
  }
  bool update(int value) override {
    values.push_back(value);
    return cancel_at < 0 || (int)values.size() <= cancel_at;
  }
  void end() override { ++ended; }
};

// Each test also gets an empty folder of its own, removed after it: scripts
// name the folders and files they work on.
class script_fixture : public catalogue_fixture {
protected:
  void SetUp() override {
    catalogue_fixture::SetUp();
    dir = fresh_test_dir("kel_script");
    script =
        std::make_unique<Script>([this] { return text; }, [this](const wxString &s) { printed += s; }, host, progress);
  }
  void TearDown() override {
    script.reset();
    std::filesystem::remove_all(dir);
    catalogue_fixture::TearDown();
  }

  // A path inside the test's folder.
  wxString at(const std::string &rel) const { return wxString((dir / rel).string()); }

  // The output so far, one entry a line.
  std::vector<wxString> lines() const {
    std::vector<wxString> out;
    wxString rest = printed;
    while (!rest.empty()) {
      out.push_back(rest.BeforeFirst('\n'));
      rest = rest.AfterFirst('\n');
    }
    return out;
  }
  bool printed_line(const wxString &line) const {
    for (const wxString &l : lines())
      if (l == line) return true;
    return false;
  }
  int count_of(const wxString &line) const {
    int n = 0;
    for (const wxString &l : lines())
      n += l == line;
    return n;
  }
  // Parses the text as a run does, without running it.
  void parse(const wxString &script_text) {
    text = script_text;
    printed.clear();
    script->Reset(true);
    script->ParseScript();
  }
  bool run(const wxString &script_text) {
    text = script_text;
    printed.clear();
    return script->Run();
  }

  std::filesystem::path dir;
  wxString text, printed;
  fake_host host;
  fake_progress progress;
  std::unique_ptr<Script> script;
};
