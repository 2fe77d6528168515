// Update, the derived-surface guard, Revert and Reset on a document of posed
// frames: what is built with which settings, what is kept, what is asked.

#include "objects_fixture.h"

#include "analysis/object_surfaces.h"
#include "support/log_capture.h"
#include "support/scripted_port.h"

#include <gtest/gtest.h>

namespace {

// Answers like scripted_port, but the user presses Cancel while one object is
// built. As on the real dialog the Cancel holds for every later update until
// the bar is resumed.
struct cancel_one_port final : ui_port {
  // Matched against the whole name: the progress message has to start with the fixed words, this
  // name and a line break, so "Middle" does not also cancel an object called "Middle 2".
  wxString cancel_for; // the object name whose build is cancelled
  // Once set it stays set: progress_update and progress_pulse both go on reporting Cancel until
  // progress_resume clears it, so an update that fails to resume would lose every later slot too.
  bool cancelled = false;
  int resumes = 0;
  // titles gets one entry for each progress_begin, so its size counts the dialogs opened. built
  // gets the first line of each progress_update message.
  std::vector<wxString> titles, questions, built;
  int question(const wxString &m, const wxString &, bool) override {
    questions.push_back(m);
    return wxYES;
  }
  bool confirm(const wxString &m, const wxString &) override {
    questions.push_back(m);
    return true;
  }
  void message(const wxString &, const wxString &) override {}
  void progress_begin(const wxString &title, const wxString &, int, bool) override { titles.push_back(title); }
  bool progress_update(int, const wxString &message) override {
    // Recorded before the cancel is decided, so the cancelled object is listed as well. Three
    // slots with one message each give three entries, even when the middle one is refused.
    built.push_back(message.BeforeFirst('\n'));
    if (message.StartsWith("Currently calculating surface of " + cancel_for + "\n")) cancelled = true;
    return !cancelled;
  }
  bool progress_pulse(const wxString &) override { return !cancelled; }
  // The count lets a test tell a resume made once, after the cancelled slot, from one made after
  // every slot, which would give the same surfaces.
  void progress_resume() override {
    ++resumes;
    cancelled = false;
  }
  void progress_end() override {}
  int choice(const wxString &, const wxString &, const wxArrayString &, int initial) override { return initial; }
  wxString file_chooser(const wxString &, const wxString &, const wxString &, const wxString &, bool, int *) override {
    return {};
  }
  wxString dir_chooser(const wxString &, const wxString &) override { return {}; }
};

// The port answers only while a test holds a port_guard on it, so a test can install a port of its
// own instead. The flags in changes are passed to the updates by reference and read back
// afterwards. In the brace form geometry comes first, then compound.
class update : public objects_fixture {
protected:
  surface_changes changes;
  scripted_port port;
};

TEST_F(update, the_page_settings_reach_the_constructor) {
  log_capture log;
  struct step_case {
    long resolution;
    int step;
  };
  // Resolutions 0 to 6 go from the coarsest step, 24, to the finest, 1. A value outside that
  // range, here 7 and -1, falls back to step 2, the same as resolution 5.
  const step_case steps[] = {{0, 24}, {1, 16}, {2, 10}, {3, 6}, {4, 4}, {5, 2}, {6, 1}, {7, 2}, {-1, 2}};
  for (const step_case &c : steps)
    EXPECT_EQ(surface_step(c.resolution), c.step) << c.resolution;

  struct prioritise_case {
    bool body, holes;
    int bits;
  };
  // The two settings are independent bits: body adds 1 and holes adds 2, so both together give 3.
  const prioritise_case bits[] = {{false, false, 0}, {true, false, 1}, {false, true, 2}, {true, true, 3}};
  for (const prioritise_case &c : bits)
    EXPECT_EQ(surface_prioritise(c.body, c.holes), c.bits);

  // Through Update of the current object: the built surface carries them.
  port_guard guard(&port);
  give_contours(1, {2, 3, 4});
  set_current(1);
  res->RES_SURFACE_CONNECT_OBJECTS->write(true);
  res->RES_SURFACE_CONNECT_HOLES->write(true);
  // A middle value, the finest one and one out of range: the surface must carry steps 10, 1 and 2.
  // The fallback for 7 is thus checked through the whole update and not only in surface_step.
  for (const step_case &c : {steps[2], steps[6], steps[7]}) {
    SCOPED_TRACE(c.resolution);
    res->RES_SURFACE_RESOLUTION->write(c.resolution);
    update_current_surface(changes);
    ASSERT_NE(surface(1), nullptr) << log.dump();
    EXPECT_EQ(surface(1)->step, c.step);
    EXPECT_EQ(surface(1)->prioritise, 3);
  }
  // Only the bit for holes is left, so the rebuilt surface goes from 3 to 2.
  res->RES_SURFACE_CONNECT_OBJECTS->write(false);
  update_current_surface(changes);
  EXPECT_EQ(surface(1)->prioritise, 2);
  EXPECT_EQ(port.progress_titles.back(), "Re-calculating Surface");
}

// The pointer tells the two outcomes apart: the same surface_interp means it was recoloured in
// place, another one means that its triangles were built again.
TEST_F(update, a_compounding_change_alone_recolours_and_the_next_update_rebuilds) {
  port_guard guard(&port);
  give_contours(1, {2, 3, 4});
  set_current(1);
  update_current_surface(changes);
  surface_interp *first = surface(1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->compound_depth, 0.0) << "compounding off";

  res->RES_SURFACE_COMPOUND_TYPE->write(2L);
  res->RES_SURFACE_COMPOUND_THICK->write(4L);
  changes.compound = true;
  update_current_surface(changes);
  EXPECT_EQ(surface(1), first) << "the same triangles";
  // 0.1 * 4 * 0.5 gives 0.2, the same depth the rebuilt surface has further down, so recolouring
  // and rebuilding must agree on it.
  EXPECT_DOUBLE_EQ(first->compound_depth, (0.05 + 0.05) * 4 * 0.5);
  EXPECT_EQ(first->compound_type, 2);
  EXPECT_FALSE(changes.compound);
  EXPECT_FALSE(changes.geometry);

  // Both flags are false by now and the surface is still rebuilt: the short way of recolouring is
  // taken only when compounding is the sole change, not whenever geometry is unchanged.
  update_current_surface(changes);
  EXPECT_NE(surface(1), first) << "rebuilt";
  EXPECT_DOUBLE_EQ(surface(1)->compound_depth, 0.2);

  // Geometry and compounding both changed: rebuilt.
  first = surface(1);
  // Compounding set together with geometry must not lead to recolouring alone, which would leave
  // the old triangles in place.
  changes = {true, true};
  update_current_surface(changes);
  EXPECT_NE(surface(1), first);
}

// With neither contours nor a surface in the slot the update has nothing to build, but it counts
// as done: flags left set would report a change still waiting.
TEST_F(update, an_empty_object_opens_nothing_and_clears_both_flags) {
  port_guard guard(&port);
  set_current(3);
  changes = {true, true};
  update_current_surface(changes);
  EXPECT_TRUE(port.progress_titles.empty());
  EXPECT_TRUE(port.questions.empty());
  EXPECT_EQ(surface(3), nullptr);
  EXPECT_FALSE(changes.geometry);
  EXPECT_FALSE(changes.compound);
}

// The pointer must survive although geometry is flagged, because a rebuild would lose the surface
// with nothing to make it from again. The new compounding settings still have to reach it.
TEST_F(update, surfaces_no_rebuild_could_reproduce_are_kept_and_recoloured) {
  port_guard guard(&port);
  res->RES_SURFACE_COMPOUND_TYPE->write(0L);
  res->RES_SURFACE_COMPOUND_THICK->write(2L);
  struct keep_case {
    const char *name;
    int slot;
    std::initializer_list<int> frames;
    // For the layers this is what rules out a rebuild: the source slot has no surface, or one
    // without thickness to offset from.
    int source; // derived from this slot, -1 none
  };
  // Slot 4 holds a surface with thickness, the source of slot 6's layer once
  // it loses its thickness.
  const keep_case cases[] = {{"imported, no contours", 1, {}, -1},
                             {"imported, one contour set", 2, {5}, -1},
                             {"derived from a slot without a surface", 3, {}, 0},
                             {"derived from a surface without thickness", 6, {}, 4}};
  give_surface(4);
  for (const keep_case &c : cases) {
    SCOPED_TRACE(c.name);
    give_contours(c.slot, c.frames);
    surface_interp *before = give_surface(c.slot, c.source);
    set_current(c.slot);
    changes = {true, false};
    update_current_surface(changes);
    EXPECT_EQ(surface(c.slot), before);
    // The thickness setting of 2 gives 0.1 * 2 * 0.5 = 0.1.
    EXPECT_DOUBLE_EQ(before->compound_depth, 0.1);
  }
}

// The cancel lands on the middle of three slots, so one slot is built before it and one after. The
// old surfaces are noted first, since a kept surface is recognised by its pointer.
TEST_F(update, a_cancelled_slot_keeps_its_surface_and_later_slots_are_built) {
  cancel_one_port cancel;
  port_guard guard(&cancel);
  for (int i : {0, 1, 2})
    give_contours(i, {1, 2, 3});
  object(1).name = "Middle";
  surface_interp *old[3];
  for (int i : {0, 1, 2})
    old[i] = give_surface(i);
  cancel.cancel_for = "Middle";
  changes = {true, false};
  update_all_surfaces(changes);
  // One dialog spans all three slots. The cancel neither closes it for good nor opens a second
  // one.
  ASSERT_EQ(cancel.titles, std::vector<wxString>{"Re-calculating Surfaces"});
  EXPECT_NE(surface(0), old[0]);
  EXPECT_EQ(surface(1), old[1]) << "cancelled: the old surface stays";
  EXPECT_NE(surface(2), old[2]) << "built after the cancel";
  EXPECT_NE(surface(2), nullptr);
  EXPECT_EQ(cancel.built.size(), 3u);
  EXPECT_EQ(cancel.resumes, 1) << "only after the cancelled slot";
  // The flag is cleared although slot 1 was not rebuilt: a cancelled slot does not keep the change
  // pending.
  EXPECT_FALSE(changes.geometry);
}

// Femur in slot 2 has contours, a surface and thickness, and slot 5 holds a layer derived from it.
// Updating or reverting slot 2 would therefore take the layer along, which is what the questions
// are about.
class guard : public update {
protected:
  const wxString one =
      " Updating or deleting '%s' will delete the derived cortical surface '%s'.\n Are you sure that you "
      "want to do this?";
  const wxString all =
      " Updating all surfaces will delete the derived cortical surface '%s'.\n Are you sure that you want to do this?";
  void SetUp() override {
    update::SetUp();
    give_contours(2, {1, 2, 3});
    object(2).name = "Femur";
    // The thickness is needed for the layer to be rebuilt at all: a layer whose source has none is
    // kept as it is.
    map_thickness(give_surface(2));
    // Saved to a thickness file: only the layer's question is asked here.
    surface(2)->filed_results = surface(2)->results_fingerprint();
    give_surface(5, 2);
    object(5).name = "Femur cortex";
  }
};

TEST_F(guard, updating_a_source_asks_before_its_layer_goes) {
  port_guard g(&port);
  set_current(2);
  surface_interp *source = surface(2), *layer = surface(5);

  // wxNO stands for the refusal, although the buttons shown are OK and Cancel.
  port.answer = wxNO;
  changes = {true, false};
  update_current_surface(changes);
  ASSERT_EQ(port.questions.size(), 1u);
  EXPECT_EQ(port.questions[0], wxString::Format(one, "Femur", "Femur cortex"));
  EXPECT_EQ(port.captions[0], "Cortical Surface Found");
  EXPECT_EQ(port.ok_cancel, std::vector<bool>{true}) << "OK and Cancel";
  EXPECT_EQ(surface(2), source) << "nothing built";
  EXPECT_EQ(surface(5), layer);
  EXPECT_TRUE(port.progress_titles.empty());
  EXPECT_TRUE(changes.geometry) << "the flags stay";

  // changes is not set again: the refused update left geometry set, so the second call still
  // carries the same request.
  port.answer = wxYES;
  update_current_surface(changes);
  EXPECT_EQ(surface(5), nullptr);
  EXPECT_NE(surface(2), source) << "rebuilt";
  EXPECT_NE(surface(2), nullptr);
}

// The layer has no contours of its own, so the new surface can only come from slot 2. Nothing is
// derived from the layer itself, hence no question, and the new one must keep its link to slot 2.
TEST_F(guard, updating_a_layer_rebuilds_it_from_its_source_unasked) {
  log_capture log;
  port_guard g(&port);
  set_current(5);
  surface_interp *layer = surface(5);
  res->RES_THICKNESS_CREATE_OUTER->write(2L);
  res->RES_THICKNESS_CREATE_INNER->write(0L);
  update_current_surface(changes);
  EXPECT_TRUE(port.questions.empty());
  ASSERT_NE(surface(5), nullptr) << log.dump();
  EXPECT_NE(surface(5), layer);
  EXPECT_EQ(surface(5)->get_assoc_object_no(), 2);
  EXPECT_EQ(surface(5)->get_surf()->np, 3) << "the outer edge of the source's triangle";
}

// Expert mode silences the question of Reset, but not this one. Each layer goes as soon as its
// question is agreed to, so a later Cancel stops the builds without bringing the earlier layers
// back.
TEST_F(guard, update_all_asks_once_per_layer_in_slot_order_in_expert_mode_and_scripts_too) {
  port_guard g(&port);
  give_contours(3, {1, 2, 3});
  object(3).name = "Tibia";
  give_surface(3);
  give_surface(7, 3);
  object(7).name = "Tibia cortex";
  res->RES_EXPERT_MODE->write(true);
  res->RES_IN_SCRIPT->write(true);
  // Taken in order, one for each question: Yes goes to slot 5 and No to slot 7.
  port.answers = {wxYES, wxNO};
  update_all_surfaces(changes);
  ASSERT_EQ(port.questions.size(), 2u);
  EXPECT_EQ(port.questions[0], wxString::Format(all, "Femur cortex"));
  EXPECT_EQ(port.questions[1], wxString::Format(all, "Tibia cortex"));
  EXPECT_EQ(port.ok_cancel, (std::vector<bool>{true, true}));
  EXPECT_EQ(surface(5), nullptr) << "agreed to before the cancel";
  EXPECT_NE(surface(7), nullptr);
  EXPECT_TRUE(port.progress_titles.empty()) << "the cancel stops before any build";

  port.answers = {wxYES};
  update_all_surfaces(changes);
  // Two questions from the first run and one from this: only Tibia cortex is left to ask about, as
  // Femur cortex has already gone.
  EXPECT_EQ(port.questions.size(), 3u);
  EXPECT_EQ(surface(7), nullptr);
  EXPECT_EQ(port.progress_titles, std::vector<wxString>{"Re-calculating Surfaces"});
}

TEST_F(guard, revert_acts_only_on_surfaces_with_contours_behind_them) {
  port_guard g(&port);
  give_contours(1, {1, 2});
  give_surface(1);
  give_surface(3);          // imported, no contours
  give_contours(4, {1, 2}); // contours only
  struct revert_case {
    int slot;
    bool surface_after;
  };
  // Slot 1 has contours and a surface and loses the surface. Slot 3 has no contours to go back to,
  // and slot 5 is a layer, so both keep theirs. Slot 4 had no surface to begin with and must come
  // through unchanged.
  for (const revert_case &c :
       {revert_case{1, false}, revert_case{3, true}, revert_case{4, false}, revert_case{5, true}}) {
    SCOPED_TRACE(c.slot);
    set_current(c.slot);
    revert_current_surface();
    EXPECT_EQ(surface(c.slot) != nullptr, c.surface_after);
  }
  EXPECT_TRUE(port.questions.empty()) << "no layer of those";
  // Reverting the source asks about its layer.
  port.answer = wxNO;
  set_current(2);
  revert_current_surface();
  EXPECT_EQ(port.questions.size(), 1u);
  EXPECT_NE(surface(2), nullptr);

  // The loop above reverted slot 1, so it needs a surface again for Revert all to take.
  give_surface(1);
  revert_all_surfaces();
  EXPECT_EQ(surface(1), nullptr);
  EXPECT_EQ(surface(2), nullptr);
  EXPECT_NE(surface(3), nullptr) << "no contours behind it";
  EXPECT_NE(surface(5), nullptr) << "a layer stays";
  // The port would still answer No, so a question here would both raise the count and keep slot 2.
  // Its results were marked as saved in SetUp, so they raise no question either.
  EXPECT_EQ(port.questions.size(), 1u) << "Revert all asks nothing";
}

TEST_F(update, reset_asks_unless_expert_and_reset_properties_resets_one_slot) {
  port_guard g(&port);
  auto paint = [&] {
    for (int i : {0, 1}) {
      object(i).name = "Mine";
      object(i).opacity = 0.3;
      object(i).colour = colour_t(1, 2, 3);
    }
  };
  paint();
  set_current(1);
  reset_current_properties();
  EXPECT_EQ(object(1).name, "Object 1");
  EXPECT_EQ(object(1).opacity, 1.0);
  EXPECT_EQ(object(1).colour, object_palette_colour(1));
  EXPECT_EQ(object(0).name, "Mine") << "only the current slot";
  EXPECT_TRUE(port.questions.empty());

  struct reset_case {
    bool expert;
    int answer;
    bool reset;
    size_t asked;
  };
  // The last case answers No and is still reset: in expert mode the answer is never asked for.
  for (const reset_case &c :
       {reset_case{false, wxNO, false, 1}, reset_case{false, wxYES, true, 1}, reset_case{true, wxNO, true, 0}}) {
    // Painted afresh for each case, since a case that resets would leave nothing for the next one
    // to change.
    paint();
    port.questions.clear();
    res->RES_EXPERT_MODE->write(c.expert);
    port.answer = c.answer;
    reset_all_properties();
    EXPECT_EQ(port.questions.size(), c.asked);
    if (c.asked) {
      EXPECT_EQ(port.questions[0], "Reset object properties for all objects?");
    }
    // Without a reset the name is still "Mine", so the comparison has to come out false.
    EXPECT_EQ(object(0).name == "Object 0", c.reset);
    EXPECT_EQ(object(1).opacity == 1.0, c.reset);
  }
}

} // namespace
