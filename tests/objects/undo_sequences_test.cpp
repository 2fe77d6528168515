// Random sequences of the object operations with Undo and Redo in between:
// drawing and erasing contours, the object list's names and properties,
// Reset, Pack, Delete, Update and Revert, label tracing, growing, objects from
// labels, surface import, landmarks and curves, derived surfaces, changes of
// the recorded groups, and close and reopen. Now and then a move of surfaces
// (Pack, Re-assign), a change of the objects' groups and an operation that
// throws a surface away follow each other, where a step can lose track of a
// surface. After every Undo and Redo the document must be exactly what it was
// at that point of the history, with no surface in two slots, and an operation
// that leaves no step must change nothing.
//
// After every step no surface may be held in two places (two slots, a slot
// and a step, two steps), none may be freed while a slot or a step holds it,
// no contour may be without points, and no slot beyond the rows shown may
// hold properties of its own. Now and then the document is saved: after every
// step from then on it must count as unsaved when its data file's text, or
// the text a save would write, differs from the file's, and as saved when it
// is back at the point of the save with the file's text (a change and its
// reverse made as two steps count as a change).
//
// Fixed seeds: KEL_UNDO_SEQUENCES sets how many sequences run (300 by
// default) and KEL_UNDO_FIRST_SEED the first seed; a failure names the seed
// and the operations that led to it. The seeds of faults found beyond the
// default range run first, every time.

#include "undo_document.h"

#include "analysis/grassfire.h"
#include "analysis/label_objects.h"
#include "analysis/object_deletion.h"
#include "analysis/object_pack.h"
#include "analysis/object_surfaces.h"
#include "analysis/surface_import.h"
#include "app/logic/settings_dialog_rules.h"
#include "support/file_text.h"
#include "support/log_capture.h"
#include "volume/data_file.h"
#include "volume/dicom_utility.h"
#include "volume/document_files.h"
#include "volume/volume_startup.h"

#include <gtest/gtest.h>
#include <wx/fileconf.h>
#include <wx/mstream.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string_view>

namespace {

// Labels 200 in the block and 100 in a corner, for tracing and for objects
// made from labels; growing takes the block only.
int two_labels(int f, int x, int y) { return label_block(f, x, y) ? 200 : x < 6 && y < 6 ? 100 : 0; }

long from_environment(const char *name, long fallback) {
  const char *text = std::getenv(name);
  return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

// The groups that hold the object document: "Landmark and curve data",
// "Object contour data" and "Object properties".
constexpr long document_groups = 2 | 4 | 8;

class undo_sequences : public undo_document {
protected:
  void SetUp() override {
    undo_document::SetUp();
    dicom_utility::dicom = dicom_t();
    install_volume_code();
    dir = fresh_test_dir("kel_undo_sequences");
    default_groups = res->RES_UNDO_GROUPS->read(nullptr);
    // The groups are a preference, and each change of one writes the
    // configuration file out; a configuration held in memory keeps the many
    // changes here quick.
    config = &memory_config;
    // What a load sets beside the frames, for the frames file to be written.
    res->RES_FRAME_SIZE->write(32 * 32);
  }
  void TearDown() override {
    config = file_config;
    dicom_utility::clear_dicom();
    undo_document::TearDown();
    std::filesystem::remove_all(dir);
  }

  // The document of the fixture again, with an empty history and the default
  // groups, as after opening it.
  void start_over() {
    base_res_t::disable_undo();
    // A question asked after a choice queues an answer no choice takes; left
    // for the next sequence, it would make each sequence hang on the ones run
    // before it, and a failure's seed would not replay it alone.
    port.choices.clear();
    res->RES_UNDO_GROUPS->write(default_groups);
    // Contours first: a slot keeps its name while it has contours.
    clear_object(false, true, true, -1, -1, -1);
    clear_object(true, false, false, -1, -1, -1);
    res->RES_LANDMARKS->read(nullptr)->clear();
    res->LANDMARK->write_no_changeprocs(-1, -2, -2, -2);
    res->RES_CURVE->read(nullptr)->clear();
    res->CURVE->write_no_changeprocs(-1, -2, -2, -2);
    base_res_t::make_pending_writes_happen();
    if (bufp->images.size() != 8 || res->RES_BUF_FRAMES->read(nullptr) != 8) load_labels(two_labels);
    make_objects();
    last_solid = -1;
    // Now and then a run of slots with surfaces alone after a gap, which a
    // pack moves down, each into the slot of the one before.
    if (chance(70)) {
      const int from = 1 + pick(10), count = 3 + pick(2);
      for (int i = from; i < from + count; ++i)
        give_surface(i);
    }
    set_current(0);
    base_res_t::enable_undo();
  }

public:
  std::mt19937 rng;
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  bool chance(int percent) { return pick(100) < percent; }
  // Mostly a row shown, now and then any slot.
  int slot() {
    const int rows = int(std::min<long>(base_res_t::get_max_objects(), user_objects));
    return chance(90) ? pick(std::max(rows, 1)) : pick(user_objects);
  }
  // A check box of the groups that hold the object document.
  int document_box() {
    std::vector<int> boxes;
    for (int box = 0; box < undo_group_boxes; ++box)
      if ((1L << undo_group_bits[box]) & document_groups) boxes.push_back(box);
    return boxes[size_t(pick(int(boxes.size())))];
  }
  static int contour_box() {
    return int(std::find(undo_group_bits, undo_group_bits + undo_group_boxes, 2) - undo_group_bits);
  }
  int slot_with_contours() {
    return slot_where([this](int i) { return !object(i).sets.empty(); });
  }
  int slot_with_surface() {
    return slot_where([this](int i) { return surface(i) != nullptr; });
  }
  int slot_where(const std::function<bool(int)> &holds) {
    std::vector<int> with;
    for (int i = 0; i < user_objects; ++i)
      if (holds(i)) with.push_back(i);
    return with.empty() ? -1 : with[size_t(pick(int(with.size())))];
  }
  void apply() { base_res_t::make_pending_writes_happen(); }

  // Answers every choice with a row at random and every question with Yes.
  void answer_at_random() {
    port.answer = wxYES;
    port.while_asked = [this] {
      if (!port.choice_items.empty() && !port.choice_items.back().empty())
        port.choices.push_back(pick(int(port.choice_items.back().size())));
    };
  }

  // File, Save as onto the sequence's file.
  void save() {
    const save_as_plan plan = plan_save_as((dir / "sequence.dq").string(), false, 0);
    ASSERT_TRUE(can_write_targets(plan));
    ASSERT_TRUE(save_document_as(plan));
  }

  // The data file's text as a save would write it now.
  static std::string written_text() {
    wxMemoryOutputStream out;
    EXPECT_TRUE(base_res_t::write_out_to_file(out, MASK_DATA_HEADER, GROUP_ALL) &&
                base_res_t::write_out_to_file(out, MASK_DATA_BODY, GROUP_ALL));
    std::string written(out.GetLength(), '\0');
    out.CopyTo(written.data(), written.size());
    return written;
  }

  // The same with the properties of every slot, so that one held beyond the
  // rows a file holds counts too, and without the lines of objects whose
  // properties are those of an untouched slot (they read back as the slots
  // they are).
  std::string file_text() {
    const long rows = base_res_t::get_max_objects();
    base_res_t::set_max_objects(user_objects);
    const std::string written = written_text();
    base_res_t::set_max_objects(rows);
    std::string text;
    for (size_t at = 0, end; at < written.size(); at = end + 1) {
      end = std::min(written.find('\n', at), written.size());
      const std::string_view line(written.data() + at, end - at);
      if (line.starts_with("OBJECT ")) {
        const long slot = std::strtol(line.data() + 7, nullptr, 10);
        if (slot >= 0 && slot < user_objects && default_properties(int(slot), object(int(slot)))) continue;
      }
      text.append(line);
      text += '\n';
    }
    return text;
  }

  void close_and_reopen() {
    const wxString path = (dir / "sequence.dq").string();
    save_as_plan plan = plan_save_as(path, false, 0);
    ASSERT_TRUE(can_write_targets(plan));
    ASSERT_TRUE(save_document_as(plan));
    close_document(path, plan.frames_name);
    ASSERT_TRUE(try_read_dorvanix_file(path));
  }

  int last_solid = -1; // the object whose "solid" box was ticked last
  std::filesystem::path dir;
  long default_groups = 0;
  wxMemoryInputStream no_settings{"", 0};
  wxFileConfig memory_config{no_settings};
};

// What an operation may do to surfaces besides, for the sequences to lean on
// the orders in which a step can lose track of one: a move (Pack, Re-assign),
// then a change of the recorded groups, then a surface thrown away.
enum class surface_effect { other, moves, throws_away };

struct operation {
  const char *name;
  int weight;
  std::function<void(undo_sequences &)> run;
  surface_effect effect = surface_effect::other;
};

std::vector<vertex2d> random_square(undo_sequences &t) {
  const double x = 2 + t.pick(20), y = 2 + t.pick(20), side = 3 + t.pick(8);
  std::vector<vertex2d> v = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
  if (t.chance(30)) std::reverse(v.begin(), v.end());
  return v;
}

const wxString names[] = {"Tibia", "Femur", "Shin", "Patella", "Left kidney", "Object 5", "From label 200"};

// What the user does: every operation ends by applying its batch.
const std::vector<operation> &operations() {
  static const std::vector<operation> list = {
      {"draw a contour", 8,
       [](undo_sequences &t) {
         const int o = t.slot(), f = t.pick(8);
         t.draw(o, f, random_square(t));
       }},
      {"draw a contour over a surface", 4,
       [](undo_sequences &t) {
         const int o = t.slot_with_surface();
         if (o >= 0) t.draw(o, t.pick(8), random_square(t));
       },
       surface_effect::throws_away},
      {"erase a contour", 4,
       [](undo_sequences &t) {
         const int o = t.slot_with_contours();
         if (o < 0) return;
         const contour_set &set = t.object(o).sets[size_t(t.pick(int(t.object(o).sets.size())))];
         const long c = t.chance(50) ? -1 : t.pick(int(set.contours.size()));
         clear_object(false, true, false, o, set.frame, c);
         t.apply();
       }},
      {"rename", 6,
       [](undo_sequences &t) {
         const int o = t.slot();
         t.object(o).name = names[t.pick(int(std::size(names)))];
         updated_object(true, false, false, o, -1, -1, true);
         t.apply();
       }},
      {"opacity", 3,
       [](undo_sequences &t) {
         const double opacity = t.pick(256) / 255.0;
         const int o = t.slot();
         const bool all = t.chance(30);
         for (int k = all ? 0 : o; k < (all ? int(base_res_t::get_max_objects()) : o + 1); ++k)
           t.object(k).opacity = opacity;
         updated_object(true, false, false, all ? -1 : o, -1, -1, true);
         t.apply();
       }},
      // Now and then the box the user ticked last, ticked back.
      {"solid", 3,
       [](undo_sequences &t) {
         const int o = t.last_solid >= 0 && t.chance(50) ? t.last_solid : t.slot();
         t.last_solid = o;
         t.object(o).solid = !t.object(o).solid;
         updated_object(true, false, false, o, -1, -1, true);
         t.apply();
       }},
      {"material", 2,
       [](undo_sequences &t) {
         const int o = t.slot();
         contour_object &r = t.object(o);
         r.colour = colour_t(t.pick(256), t.pick(256), t.pick(256));
         r.roughness = t.pick(101) / 100.0;
         r.metallic = t.pick(101) / 100.0;
         r.anisotropy = t.pick(101) / 100.0;
         updated_object(true, false, false, o, -1, -1, true);
         t.apply();
       }},
      {"reset the current object's properties", 2,
       [](undo_sequences &t) {
         t.set_current(t.slot());
         reset_current_properties();
       }},
      {"reset every object's properties", 1, [](undo_sequences &) { reset_all_properties(); }},
      {"pack", 4, [](undo_sequences &) { pack_objects(); }, surface_effect::moves},
      {"delete", 8,
       [](undo_sequences &t) {
         std::set<int> chosen;
         if (t.chance(20)) {
           for (int i = 0; i < std::min<long>(base_res_t::get_max_objects(), user_objects); ++i)
             chosen.insert(i);
         } else {
           for (int k = t.chance(60) ? 1 : 2 + t.pick(3); k > 0; --k)
             chosen.insert(t.slot());
         }
         t.set_current(*chosen.begin());
         delete_objects(std::vector<int>(chosen.begin(), chosen.end()));
       },
       surface_effect::moves},
      {"update the current object", 5,
       [](undo_sequences &t) {
         const int o = t.chance(70) && t.slot_with_contours() >= 0 ? t.slot_with_contours() : t.slot();
         t.set_current(o);
         t.changes = {t.chance(50), t.chance(50)};
         update_current_surface(t.changes);
       },
       surface_effect::throws_away},
      {"update every object", 2,
       [](undo_sequences &t) {
         t.changes = {t.chance(50), t.chance(50)};
         update_all_surfaces(t.changes);
       }},
      {"revert the current object", 2,
       [](undo_sequences &t) {
         t.set_current(t.chance(50) && t.slot_with_surface() >= 0 ? t.slot_with_surface() : t.slot());
         revert_current_surface();
       },
       surface_effect::throws_away},
      {"revert every object", 1, [](undo_sequences &) { revert_all_surfaces(); }},
      {"label tracing", 6,
       [](undo_sequences &t) {
         const long label = t.chance(70) ? 200 : 100;
         grassfire::segment_label(label, t.slot(), t.pick(8), t.pick(3), t.chance(50));
         t.apply();
       }},
      {"growing", 4,
       [](undo_sequences &t) {
         t.set_current(t.slot());
         grassfire::segment3(short(t.pick(8)), short(12 + t.pick(8)), short(12 + t.pick(8)), 0, 0.0);
         t.apply();
       }},
      {"objects from labels", 2,
       [](undo_sequences &t) {
         t.set_current(t.chance(50) ? 0 : t.slot());
         create_objects_from_labels();
       }},
      {"import a surface", 2,
       [](undo_sequences &t) {
         static const char *const files[] = {"sphere.ply", "sphere.wrl", "beside.ply"};
         const int o = t.slot();
         t.import_into(o, files[t.pick(3)]);
       }},
      {"add a landmark", 3,
       [](undo_sequences &t) {
         landmarks &marks = *res->RES_LANDMARKS->read(nullptr);
         const long at =
             marks.add(vertex3d(t.pick(16) / 10.0, t.pick(16) / 10.0, t.pick(8) / 10.0), vertex3d(0, 0, 1), t.slot());
         res->LANDMARK->write(at, long(marks.size()), -2, -2);
       }},
      {"add a curve", 3,
       [](undo_sequences &t) {
         curve_set &curves = *res->RES_CURVE->read(nullptr);
         curve c;
         c.object = t.slot();
         c.name = wxString::Format("Curve %zu", curves.size() + 1);
         c.points = {{vertex3d(t.pick(16) / 10.0, 0.3, 0.2), vertex3d(0, 0, 1), 0},
                     {vertex3d(0.5, t.pick(16) / 10.0, 0.4), vertex3d(0, 1, 0), 0}};
         curves.push_back(c);
         res->CURVE->write(long(curves.size()) - 1, long(curves.size()), -2, -2);
       }},
      // A cortical layer built on another object's surface, as thickness
      // mapping stores one: the operations then ask about it first.
      {"derive a surface", 1,
       [](undo_sequences &t) {
         std::vector<int> sources;
         for (int i = 0; i < user_objects; ++i)
           if (t.surface(i) && t.surface(i)->get_assoc_object_no() < 0) sources.push_back(i);
         const int layer = t.slot();
         if (sources.empty()) return;
         const int source = sources[size_t(t.pick(int(sources.size())))];
         if (source == layer) return;
         surface_interp *s = tiny_surface(layer);
         s->assoc_object_no = source;
         store_surface(layer, s);
         updated_object(false, false, true, layer, -1, -1, false);
         t.apply();
       }},
  };
  return list;
}

// An operation by weight, of those with that effect when one is asked for.
const operation &random_operation(undo_sequences &t, std::optional<surface_effect> effect = std::nullopt) {
  auto counts = [&](const operation &o) { return !effect || o.effect == *effect; };
  int total = 0;
  for (const operation &o : operations())
    if (counts(o)) total += o.weight;
  int at = t.pick(total);
  for (const operation &o : operations()) {
    if (!counts(o)) continue;
    if (at < o.weight) return o;
    at -= o.weight;
  }
  return operations().front();
}

// The history as the sequence expects it: the document at each point of it,
// indexed by the length of the undo list, where it is known. A change the
// chosen groups leave unrecorded, or a replay that makes no opposite step,
// makes every other point unknown: undo and redo still run, and are compared
// again from the next point reached by a step recorded whole.
//
// The point of the last save, while Undo and Redo can still reach it in a
// history recorded whole, is known too: there, with the file's text, the
// document must count as saved.
struct expected_history {
  std::vector<std::optional<std::string>> states;
  size_t at = 0;
  std::optional<size_t> saved_at;

  void forget_all_but(const std::string &now) {
    at = base_res_t::undo_list.size();
    states.assign(at + 1 + base_res_t::redo_list.size(), std::nullopt);
    states[at] = now;
    saved_at.reset();
  }
  // The history beyond the current point went with a new step.
  void drop_after(size_t kept) {
    states.resize(kept);
    if (saved_at && *saved_at >= kept) saved_at.reset();
  }
  bool fits_lists() const {
    return at == base_res_t::undo_list.size() && states.size() == at + 1 + base_res_t::redo_list.size();
  }
};

// No operation leaves a contour without points, and no undo or redo gives
// one back that was not there.
bool has_an_empty_contour() {
  const contour_object *objects = res->RES_OBJECT->read(nullptr);
  for (int i = 0; i < user_objects; ++i)
    for (const contour_set &set : objects[i].sets)
      for (const contour &c : set.contours)
        if (c.vertices.empty()) return true;
  return false;
}

// The first slot beyond the rows shown whose properties are not those of an
// untouched slot, or -1: a data file holds the rows shown only.
int slot_hidden_with_properties() {
  const contour_object *objects = res->RES_OBJECT->read(nullptr);
  for (int i = int(base_res_t::get_max_objects()); i < user_objects; ++i)
    if (!default_properties(i, objects[i])) return i;
  return -1;
}

bool document_recorded() { return (res->RES_UNDO_GROUPS->read(nullptr) & document_groups) == document_groups; }

// One Undo or Redo (redo true) checked against the history; now becomes the
// document after it.
std::optional<std::string> replay_and_check(expected_history &h, bool redo, std::string &now) {
  if (redo) {
    EXPECT_TRUE(base_res_t::redo());
    ++h.at;
  } else {
    EXPECT_TRUE(base_res_t::undo());
    --h.at;
  }
  now = document_text();
  if (!h.fits_lists()) {
    h.forget_all_but(now);
    return std::nullopt;
  }
  std::optional<std::string> mismatch;
  if (h.states[h.at] && now != *h.states[h.at]) mismatch = difference(*h.states[h.at], now);
  // Whatever groups are recorded now, the opposite step is the whole inverse
  // of what the replay applied: it leads back to the point just left.
  return mismatch;
}

// Seeds beyond the default range that once ended in a fault: 13529, a
// surface put back into a slot by the undo of a Pack while the redo step of a
// later undo kept it (freed twice when the redo list went); 60376, the redo of
// a Pack undone with "Landmark and curve data" unticked, whose step had been
// recorded without the landmarks and curves the undo moved back; 43190, a
// name given beyond the rows shown, left out of the next save; 48249, an undo
// after a change left unrecorded showing more rows than the objects needed,
// which the next Update took away with no step.
constexpr long fixed_seeds[] = {13529, 60376, 43190, 48249};

TEST_F(undo_sequences, every_undo_and_redo_gives_back_the_document_of_its_point_in_the_history) {
  const long sequences = from_environment("KEL_UNDO_SEQUENCES", 300);
  const long first_seed = from_environment("KEL_UNDO_FIRST_SEED", 1);
  std::vector<long> seeds(std::begin(fixed_seeds), std::end(fixed_seeds));
  for (long seed = first_seed; seed < first_seed + sequences; ++seed)
    seeds.push_back(seed);
  load_labels(two_labels);
  answer_at_random();
  log_capture log; // the warnings of the operations, kept off the output
  free_watch frees;
  int failures = 0;
  long replays = 0, operations_run = 0, saves_made = 0;
  size_t run = 0;
  for (; run < seeds.size() && failures < 3; ++run) {
    const long seed = seeds[run];
    rng.seed(unsigned(seed));
    std::mt19937 saves{unsigned(seed)};
    std::uniform_int_distribution<int> save_picks(0, 99);
    // The file's text after the last save: as file_text gives it, and as written.
    std::optional<std::pair<std::string, std::string>> saved;
    log.clear();
    start_over();
    std::string now = document_text(), done;
    expected_history h;
    h.forget_all_but(now);
    const int length = 8 + pick(25);
    surface_effect last_effect = surface_effect::other;
    bool groups_after_move = false, thrown_after_groups = false;
    for (int step = 0; step < length; ++step) {
      const std::string before = now;
      const size_t undo_steps = base_res_t::undo_list.size(), redo_steps = base_res_t::redo_list.size();
      // Now and then a move of surfaces, a change of the objects' groups and
      // an operation that throws surfaces away follow each other.
      const surface_effect last = std::exchange(last_effect, surface_effect::other);
      const bool after_move = last == surface_effect::moves && chance(75);
      const bool after_groups = std::exchange(groups_after_move, false) && chance(75);
      const bool after_throw = std::exchange(thrown_after_groups, false) && chance(75);
      const int kind = after_move ? 20 : after_groups ? 99 : after_throw ? 0 : pick(100);
      std::optional<std::string> mismatch;
      if (kind < 20 && (kind < 12 ? undo_steps : redo_steps) > 0) {
        const bool redo = kind >= 12;
        const int n = 1 + pick(std::min<int>(4, int(redo ? redo_steps : undo_steps)));
        done += wxString::Format("%s %d\n", redo ? "redo" : "undo", n);
        for (int k = 0; k < n && !mismatch; ++k, ++replays)
          mismatch = replay_and_check(h, redo, now);
      } else if (kind < 26) {
        // The dialog's check boxes, one at a time, mostly those of the
        // objects' groups; back to the default now and then.
        const long groups = res->RES_UNDO_GROUPS->read(nullptr);
        const int box = after_move && chance(50)   ? contour_box()
                        : after_move || chance(75) ? document_box()
                                                   : pick(undo_group_boxes);
        const long next = !after_move && chance(40)
                              ? default_groups
                              : undo_groups_with(groups, box, !(groups & (1L << undo_group_bits[box])));
        groups_after_move = after_move;
        done += wxString::Format("undo groups %ld\n", next);
        res->RES_UNDO_GROUPS->write(next);
        base_res_t::enable_undo();
        now = document_text();
        if (now != before) mismatch = difference(before, now);
        // Changes left unrecorded from here on keep the document unsaved
        // even where it comes back to the file's text.
        h.saved_at.reset();
      } else if (kind < 28) {
        done += "close and reopen\n";
        close_and_reopen();
        now = document_text();
        h.forget_all_but(now);
        h.saved_at = h.at;
        saved = {file_text(), written_text()};
      } else {
        const operation &o =
            random_operation(*this, after_groups ? std::optional(surface_effect::throws_away) : std::nullopt);
        last_effect = o.effect;
        thrown_after_groups = after_groups;
        done += wxString(o.name) + "\n";
        ++operations_run;
        o.run(*this);
        now = document_text();
        const size_t made = base_res_t::undo_list.size() - std::min(undo_steps, base_res_t::undo_list.size());
        // A repeat that brings the newest step's only change back to where it
        // began drops that step: the document is the one before it.
        const bool dropped =
            base_res_t::undo_list.size() + 1 == undo_steps && redo_steps == 0 && base_res_t::redo_list.empty();
        const bool one_history = dropped || (base_res_t::undo_list.size() == undo_steps + made &&
                                             base_res_t::redo_list.size() == (made ? 0 : redo_steps));
        if (!document_recorded() || !one_history) {
          h.forget_all_but(now);
        } else if (dropped) {
          if (h.states[h.at - 1] && now != *h.states[h.at - 1])
            mismatch = "a step dropped that changed something:\n" + difference(*h.states[h.at - 1], now);
          h.drop_after(h.at);
          h.states[--h.at] = now;
        } else if (made == 0) {
          // A repeat of the newest step's only change (the same object's
          // properties again) joins that step: its undo must give back the
          // state before both, which the next undo checks.
          const bool joined = !base_res_t::undo_list.empty() && base_res_t::undo_list.back().count == 1;
          if (now != before && !joined) mismatch = "a change without a step:\n" + difference(before, now);
          if (now != before && h.saved_at == h.at) h.saved_at.reset();
          h.states[h.at] = now;
        } else {
          // The steps of a guard's question come first; only the last state is seen.
          h.drop_after(h.at + 1);
          h.states.resize(h.at + made);
          h.states.push_back(now);
          h.at += made;
        }
      }
      ASSERT_TRUE(h.fits_lists()) << "seed " << seed << " after:\n" << done;
      if (!surfaces_held_once()) {
        mismatch = "a surface held in two places";
        // Left in both, the next clearing would free it twice.
        forget_second_copies();
      }
      if (!frees.faults.empty()) {
        mismatch = frees.faults.front();
        frees.faults.clear();
      }
      if (!mismatch && has_an_empty_contour()) mismatch = "a contour without points";
      if (!mismatch)
        if (const int hidden = slot_hidden_with_properties(); hidden >= 0)
          mismatch = wxString::Format(
                         "slot %d, beyond the rows shown, holds properties of its own, which no save keeps", hidden)
                         .utf8_string();
      // Now and then a save, drawn apart from the sequence's own numbers.
      if (!mismatch && save_picks(saves) < 3) {
        done += "save\n";
        ++saves_made;
        save();
        h.saved_at = h.at;
        saved = {file_text(), written_text()};
      }
      if (!mismatch && saved) {
        const bool unsaved = base_res_t::file_needs_save(MASK_DATA_HEADER | MASK_DATA_BODY, nullptr);
        const std::string text = file_text(), written = written_text();
        if (text != saved->first && !unsaved)
          mismatch = "the document differs from its file but counts as saved:\n" + difference(saved->first, text);
        else if (written != saved->second && !unsaved)
          mismatch = "a save would write another file but the document counts as saved:\n" +
                     difference(saved->second, written);
        else if (text == saved->first && unsaved && h.saved_at == h.at)
          mismatch = "back at the point of its save, the document counts as unsaved";
      }
      if (mismatch) {
        ++failures;
        ADD_FAILURE() << "seed " << seed << ", operations:\n" << done << *mismatch;
        break;
      }
    }
  }
  // The figures of the run, for a long one to be reported by.
  std::printf("%zu sequences, %ld operations, %ld undo and redo, %ld saves\n", run, operations_run, replays,
              saves_made);
  EXPECT_EQ(failures, 0);
  EXPECT_GT(replays, 0);
  EXPECT_GT(operations_run, 0);
}

} // namespace
