/*
 * Drives the view's mouse logic in a test and records what that logic asks of its surroundings.
 * The event helpers build a mouse_input and pass it to outline_interaction, which works on the
 * outline_model and calls back into fake_host. The host logs requests and answers from the view,
 * the catalogue or values the test has set. The catalogue `res` is the state they share, and it
 * lasts from SetUp to TearDown. A test sets up the view with look before it turns world points
 * into pixels.
 */
#pragma once
// The 3D view's mouse and keys without a window: the view's state over a fresh
// catalogue, a host whose depth buffer is the nearest visible surface along the
// pointer's line, scripted dialogs, and a way to send events.

#include "views/fake_port.h"

#include "analysis/thickness.h"
#include "core/landmark.h"
#include "core/objects.h"
#include "resources/res_catalogue.h"
#include "resources/res_objects.h"
#include "support/log_capture.h"
#include "support/scripted_port.h"
#include "support/store_fixture.h"
#include "surface/cut_meshes.h"
#include "surface/fit_model.h"
#include "surface/surface_interp.h"
#include "view3d/logic/outline_interaction.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <set>

// A window pixel.
struct px {
  int x = 0, y = 0;
  px(int x_, int y_) : x(x_), y(y_) {}
};

struct spine_buttons : page_controls {
  int side = -1, vertebra = 0;
  wxString ssm_next_landmark() const override { return "none"; }
  int ssm_display_compounding() const override { return 0; }
  int ssm_search_range() const override { return 100; }
  int spine_armed_side() const override { return side; }
  int spine_armed_vertebra() const override { return vertebra; }
};

struct fake_host : outline_host {
  outline_model *view = nullptr;
  std::vector<long> tools_asked;
  int redraws = 0, updates = 0, focus = 0;
  bar_values bars[2];
  std::vector<std::pair<bool, int>> scrolled;
  std::deque<wxString> texts; // answers to the text entries; none left: Cancel
  std::vector<wxString> text_captions, text_defaults;
  std::vector<std::vector<int>> operations;
  spine_buttons buttons;

  // n counts from 1 while RES_TOOL counts from 0. With RES_TOOL at 2, set_tool(5) stores 4 and
  // returns 3, the number of the former tool; set_tool(3), set_tool(0) and set_tool(8) change
  // nothing and return -1. The request is logged in either case.
  long set_tool(long n) override {
    tools_asked.push_back(n);
    const long current = long(res->RES_TOOL->value);
    if (n < 1 || n > 7 || n - 1 == current) return -1;
    res->RES_TOOL->write(tool_selection_t(n - 1));
    return current + 1;
  }
  void take_focus() override { ++focus; }
  // The pixel becomes two world points, at depths 0 and 1, and the surfaces are searched along the
  // line through them. On a miss *p is left as it was.
  bool depth_point(int x, int y, vertex3d *p) override {
    const surface_hit h = nearest_surface(view->click_to_world(x, y, 0), view->click_to_world(x, y, 1));
    if (h.object < 0) return false;
    *p = h.hit.pos;
    return true;
  }
  void redraw() override { ++redraws; }
  // As a paint would, the view's matrices follow what was written.
  void update() override {
    ++updates;
    if (view->need_viewport) view->init_viewport();
    view->need_viewport = false;
  }
  // Index 0 is the vertical bar and 1 the horizontal. scroll_to stores the new position here, so
  // the next query sees it.
  bar_values scroll_bar(bool horizontal) override { return bars[horizontal]; }
  void scroll_to(bool horizontal, int position) override {
    scrolled.push_back({horizontal, position});
    bars[horizontal].position = position;
  }
  // On entry *text holds the default, which is logged with the caption even when the answer is
  // Cancel. Cancel leaves *text unchanged.
  bool ask_text(const wxString &, const wxString &caption, wxString *text) override {
    text_captions.push_back(caption);
    text_defaults.push_back(*text);
    if (texts.empty()) return false;
    *text = texts.front();
    texts.pop_front();
    return true;
  }
  void object_operations(std::vector<int> *objects) override { operations.push_back(*objects); }
  const page_controls &pages() const override { return buttons; }
};

class interaction_fixture : public store_fixture {
protected:
  fake_port port;
  fake_host host;
  scripted_port dialogs;
  std::unique_ptr<port_guard> dialogs_in;
  std::unique_ptr<log_capture> log;
  std::unique_ptr<outline_model> view;
  std::unique_ptr<outline_interaction> mouse;
  // Object numbers whose surfaces TearDown deletes. As a set it holds a number once, so no surface
  // is deleted twice.
  std::set<int> slots;
  static constexpr int W = 400, H = 400;

  void SetUp() override {
    store_fixture::SetUp();
    install_thickness_record();
    install_fit_model_record();
    install_surface_record();
    make_catalogue();
    log = std::make_unique<log_capture>();
    dialogs_in = std::make_unique<port_guard>(&dialogs);
    port.W = W;
    port.H = H;
    view = std::make_unique<outline_model>(port);
    host.view = view.get();
    mouse = std::make_unique<outline_interaction>(*view, host);
    res->RES_SEE_MARK->write(true);
    res->RES_SEE_DRAW->write(true);
  }
  void TearDown() override {
    // The interaction was built on the view, so it goes first. The surfaces are deleted through
    // `res`, which has to happen before the base class takes the store down.
    mouse.reset();
    view.reset();
    for (int k : slots) {
      delete res->RES_SURFACE->value[k];
      res->RES_SURFACE->value[k] = nullptr;
    }
    dialogs_in.reset();
    log.reset();
    store_fixture::TearDown();
  }

  // A loaded shape model of one triangle with its surface (object 200).
  fit_model &small_model() {
    fit_model &m = *res->RES_FIT_MODEL->read(nullptr);
    m.model_object.rigid_points = m.model_object.warped_points = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    m.model_object.triangles = {{0, 1, 2}};
    m.model_object.n_points = 3;
    m.model_object.n_triangles = 1;
    // Points into the storage of warped_points, so resizing that vector later can leave this
    // pointer dangling.
    m.model_object.points = m.model_object.warped_points.data();
    m.set_warped_normals(&m.model_object);
    m.find_surface_geometry(&m.model_object);
    m.refresh_model_surface();
    slots.insert(200);
    return m;
  }

  // A view from +z onto the origin (view x along +x) of a scene `half` either
  // side of it, sized W x H and its matrices built.
  void look(double half = 3) {
    landmarks &l = *res->RES_LANDMARKS->value;
    l.add(vertex3d(-half, -half, 0), LMARK_DATA);
    l.add(vertex3d(half, half, 0), LMARK_DATA);
    view->setup_centre_of_gravity();
    // The two corner landmarks exist only for setup_centre_of_gravity. The clear empties the whole
    // list, so a test must add its own marks after look.
    l.clear();
    view->set_viewpoint(vertex3d(0, 0, 1), vertex3d(1, 0, 0));
    view->do_size(W, H);
    view->init_viewport();
  }
  void rebuild() { view->init_viewport(); }

  void add_surface(int k, const test_mesh &mesh, double opacity = 1) {
    auto *s = new surface_interp(1, 0, 0, false, k, nullptr, from_mesh, -1);
    s->fill_direct(mesh.points, mesh.triangles);
    contour_object &o = res->RES_OBJECT->value[k];
    o.opacity = opacity;
    o.name = wxString::Format("Object %d", k);
    res->RES_SURFACE->value[k] = s;
    slots.insert(k);
    // The object limit has to lie above k. It is only ever raised: with a limit of 5, k = 5 makes
    // it 6 and k = 2 leaves it.
    if (base_res_t::get_max_objects() <= k) base_res_t::set_max_objects(k + 1);
  }

  static test_mesh moved(test_mesh m, const vertex3d &by) {
    for (point_t &p : m.points)
      p.pos += by;
    return m;
  }

  // The window pixel of a world point, rounded.
  px pixel(const vertex3d &p) const {
    vertex2d v;
    view->world_to_click(p, &v);
    return px(int(std::lround(v.x)), int(std::lround(v.y)));
  }

  // Takes the tool counted from 0, unlike fake_host::set_tool, and writes it directly, so
  // tools_asked stays as it was.
  void select(long tool) { res->RES_TOOL->write(tool_selection_t(tool)); }

  static mouse_input event(mouse_kind kind, px at, int button = left_button) {
    mouse_input e;
    e.kind = kind;
    e.button = button;
    e.x = at.x;
    e.y = at.y;
    return e;
  }
  void press(px at, int button = left_button, bool shift = false, bool control = false) {
    mouse_input e = event(mouse_kind::press, at, button);
    e.left = button == left_button;
    e.middle = button == middle_button;
    e.right = button == right_button;
    e.shift = shift;
    e.control = control;
    mouse->on_mouse(e);
  }
  // A motion event has no button of its own; the held button shows only in the left, middle and
  // right flags.
  void drag(px at, int button = left_button) {
    mouse_input e = event(mouse_kind::motion, at, no_button);
    e.left = button == left_button;
    e.middle = button == middle_button;
    e.right = button == right_button;
    mouse->on_mouse(e);
  }
  void release(px at, int button = left_button) { mouse->on_mouse(event(mouse_kind::release, at, button)); }
  void leave(px at) { mouse->on_mouse(event(mouse_kind::leave, at, no_button)); }
  // Shift is set on the press alone; the release carries no modifier.
  void click(px at, bool shift = false) {
    press(at, left_button, shift);
    release(at);
  }
  // The pointer is at the window's centre, (200, 200). With the default delta of 120, a rotation
  // of 240 stands for two wheel steps.
  void wheel(int rotation, bool shift = false, bool control = false, int delta = 120) {
    mouse_input e = event(mouse_kind::wheel, px(W / 2, H / 2), no_button);
    e.wheel_rotation = rotation;
    e.wheel_delta = delta;
    e.shift = shift;
    e.control = control;
    mouse->on_mouse(e);
  }
  landmarks &marks() { return *res->RES_LANDMARKS->value; }
  curve_set &curves() { return *res->RES_CURVE->value; }
};
