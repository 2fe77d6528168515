// Hostile numbers in script lines: the 3D view's centre, orientation and
// scroll point are refused before the program is asked to act; a setting or
// a landmark given by `param` is not taken.

#include "hostile_values.h"

#include "core/landmark.h"
#include "resources/res_catalogue.h"
#include "script/script.h"
#include "support/log_capture.h"
#include "support/store_fixture.h"

#include <functional>
#include <memory>

namespace {

// A Script runs one line of text against this host, which records the calls it gets instead of
// acting on them. Whether the line took effect is then read from those calls for `func` lines and
// from the resource catalogue for `param` lines. That effect, the result of Run and the printed
// error must agree for each value.
struct calls_host : script_host {
  std::vector<script_call> calls;
  void run_function(const script_call &call) override {
    // Recorded before the reply, which is built from the call's own label and given before this
    // function returns.
    calls.push_back(call);
    script_reply(script_run_reply(call.label));
  }
  script_choice current_surface() override { return {{"(none)"}, 0, {}}; }
  script_choice current_object() override { return {}; }
  bool plane_shown(int) override { return true; }
  bool close_allowed(const wxString &) override { return true; }
};

struct silent_progress : script_progress {
  void begin(const wxString &, const wxString &, int) override {}
  bool update(int) override { return true; }
  void end() override {}
};

struct script_entry {
  const char *name;
  const char *line;    // with the value at "@"
  const char *refusal; // the error line printed
  // Whether the line took effect. The `param` entries ignore the host and look in the catalogue,
  // where 0.5 is the value expected after an accepted line.
  std::function<bool(const calls_host &)> kept;
};

const script_entry script_entries[] = {
    {"locate_3d", "func LOCATE_3D 1 @ 2",
     ">> ERROR: LOCATE_3D should be followed by 3 " GEOMETRY_RULE ", separated by spaces.",
     [](const calls_host &h) {
       // The numbers are compared as well as the count: "1 0.5 2" must arrive as three reals in
       // that order. The comparison can be exact because a double holds 0.5 without rounding.
       return h.calls.size() == 1 && h.calls[0].reals == std::vector<double>{1, 0.5, 2};
     }},
    {"orient_3d", "func ORIENT_3D 1 0 0 0 @ 1",
     ">> ERROR: ORIENT_3D should be followed by 6 " GEOMETRY_RULE ", separated by spaces.",
     [](const calls_host &h) { return h.calls.size() == 1; }},
    {"scroll_3d", "func SCROLL_3D @ 0.25",
     ">> ERROR: SCROLL_3D should be followed by 2 " GEOMETRY_RULE ", separated by spaces.",
     [](const calls_host &h) { return h.calls.size() == 1; }},
    {"param_calibration", "param RES_ZTRANS @", ">> ERROR: Unable to load resource label value pair: RES_ZTRANS @",
     [](const calls_host &) { return res->RES_ZTRANS->value == 0.5; }},
    {"param_view_direction", "param RES_OUTLINE_VIEWX_Y @",
     ">> ERROR: Unable to load resource label value pair: RES_OUTLINE_VIEWX_Y @",
     [](const calls_host &) { return res->RES_OUTLINE_VIEWX_Y->value == 0.5; }},
    {"param_landmark", "param LANDMARK 1 @ 2 Tip",
     ">> ERROR: Unable to load resource label value pair: LANDMARK 1 @ 2 Tip",
     [](const calls_host &) { return !res->RES_LANDMARKS->value->empty(); }},
};

std::string script_with_value(std::string text, const char *value) {
  // A text without "@" comes back unchanged, as the refusals of the `func` lines need. The search
  // restarts from the beginning each time, so a value that held "@" itself would never let the
  // loop end.
  for (size_t at; (at = text.find('@')) != std::string::npos;)
    text.replace(at, 1, value);
  return text;
}

class script_values : public catalogue_fixture,
                      public testing::WithParamInterface<std::tuple<script_entry, hostile_value>> {
protected:
  void SetUp() override {
    catalogue_fixture::SetUp();
    // The first function fetches `text` when it is called, so a test can set the script's line
    // after SetUp has built the Script.
    script =
        std::make_unique<Script>([this] { return text; }, [this](const wxString &s) { printed += s; }, host, progress);
  }
  void TearDown() override {
    // The Script's functions point into this fixture, so it is destroyed before the base class
    // takes its own state down.
    script.reset();
    catalogue_fixture::TearDown();
  }
  wxString text, printed;
  calls_host host;
  silent_progress progress;
  std::unique_ptr<Script> script;
};

TEST_P(script_values, a_hostile_number_is_refused_before_anything_changes) {
  const script_entry &e = std::get<0>(GetParam());
  const hostile_value &v = std::get<1>(GetParam());
  text = script_with_value(e.line, v.text) + "\n";
  const bool ok = script->Run();
  EXPECT_EQ(e.kept(host), !v.refused) << printed;
  EXPECT_EQ(ok, !v.refused) << printed;
  // The line break after the message makes sure that the printed line ends there, with nothing
  // added to it.
  EXPECT_EQ(printed.Contains(script_with_value(e.refusal, v.text) + "\n"), v.refused) << printed;
  if (v.refused) {
    // Holds for `param` lines too: a refused line of either kind never reaches run_function.
    EXPECT_TRUE(host.calls.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(entries, script_values,
                         testing::Combine(testing::ValuesIn(script_entries), testing::ValuesIn(hostile_values)),
                         entry_value_name<script_entry>);

} // namespace
