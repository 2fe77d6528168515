#pragma once
// The frame view's editor without a window: a catalogue, frames in the buffer,
// the view's model in a window of its own size at zoom 1 (window pixels are
// image pixels), a host that switches tools as the toolbar does and records the
// status text, and a scripted ui port. Mouse helpers send events as the canvas
// would.

#include "fake_port.h"

#include "analysis/thickness.h"
#include "core/dynabuf.h"
#include "core/objects.h"
#include "resources/object_bookkeeping.h"
#include "resources/object_lines.h"
#include "resources/res_catalogue.h"
#include "support/scripted_port.h"
#include "support/store_fixture.h"
#include "support/tiny_surface.h"
#include "surface/fit_model.h"
#include "views/logic/frame_editor.h"
#include "views/logic/review_model.h"

#include <memory>
#include <utility>
#include <vector>

struct fake_pages final : page_controls {
  wxString next_landmark = "none";
  int compounding = 0;
  int side = -1, vertebra = 0;
  wxString ssm_next_landmark() const override { return next_landmark; }
  int ssm_display_compounding() const override { return compounding; }
  int ssm_search_range() const override { return 100; }
  int spine_armed_side() const override { return side; }
  int spine_armed_vertebra() const override { return vertebra; }
};

struct fake_host final : editor_host {
  std::vector<wxString> status;
  bar_values bars[2]; // vertical, horizontal
  fake_pages page;

  // As the toolbar: tool n - 1 for n from 1 to 7 unless already selected.
  long set_tool(long n) override {
    if (n < 1 || n > 7) return -1;
    const long previous = (long)res->RES_TOOL->read(nullptr);
    if (previous == n - 1) return -1;
    res->RES_TOOL->write(tool_selection_t(n - 1));
    return previous + 1;
  }
  void status_text(const wxString &text) override { status.push_back(text); }
  bar_values scroll_bar(bool horizontal) override { return bars[horizontal]; }
  const page_controls &pages() const override { return page; }
};

class editor_fixture : public store_fixture {
protected:
  fake_port port;
  fake_host host;
  scripted_port questions;
  port_guard guard{&questions};
  std::unique_ptr<review_model> view;
  std::unique_ptr<frame_editor> editor;

  void SetUp() override {
    store_fixture::SetUp();
    install_thickness_record();
    install_fit_model_record();
    make_catalogue();
    res->RES_LOCK_ZOOM->write(true);
    frame_editor::concave_thresh = 10.0;
  }
  void TearDown() override {
    editor.reset();
    view.reset();
    frame_editor::concave_thresh = 10.0;
    base_res_t::disable_undo();
    store_fixture::TearDown();
  }

  // `frames` frames of w × h 8-bit pixels (value 100, or `pixels`), each with the
  // identity pose (or none), in a window of ww × wh.
  void load(int w, int h, int frames = 1, bool poses = true, int ww = 0, int wh = 0,
            const std::vector<unsigned char> &pixels = {}) {
    const size_t n = size_t(w) * h;
    for (int f = 0; f < frames; ++f) {
      auto *p = new unsigned char[n];
      for (size_t i = 0; i < n; ++i)
        p[i] = pixels.size() == n ? pixels[i] : 100;
      bufp->images.push_back(cip_t(p, (unsigned short *)nullptr, (int64_t)n));
      bufp->positions.push_back(poses ? counted_array_ptr<float>(new float[6]{0, 0, 0, 0, 0, 0})
                                      : counted_array_ptr<float>());
    }
    make_view(w, h, ww, wh);
  }

  void make_view(int w, int h, int ww, int wh) {
    view = std::make_unique<review_model>(port);
    editor = std::make_unique<frame_editor>(*view, host);
    res->RES_BUF_WIDTH->write_no_changeprocs(w);
    res->RES_BUF_HEIGHT->write_no_changeprocs(h);
    res->RES_BUF_FRAMES->write_no_changeprocs((long)bufp->images.size());
    res->IM->write_no_changeprocs(-1, -2, -2, -2);
    base_res_t::make_pending_writes_happen();
    port.W = ww ? ww : w;
    port.H = wh ? wh : h;
    view->do_size(port.W, port.H);
  }

  void tool(int t) { res->RES_TOOL->write(tool_selection_t(t)); }

  static mouse_input event(mouse_kind kind, int x, int y, int button, bool held) {
    mouse_input e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.button = button;
    e.left = held && button == left_button;
    e.middle = held && button == middle_button;
    e.right = held && button == right_button;
    return e;
  }
  void press(vertex2d at, int button = left_button) {
    editor->on_mouse(event(mouse_kind::press, (int)at.x, (int)at.y, button, true));
  }
  void move(vertex2d at, int button = left_button) {
    editor->on_mouse(event(mouse_kind::motion, (int)at.x, (int)at.y, button, true));
  }
  void release(vertex2d at, int button = left_button) {
    editor->on_mouse(event(mouse_kind::release, (int)at.x, (int)at.y, button, false));
  }
  void click(vertex2d at) {
    press(at);
    release(at);
  }
  // Press at the first point, move through the others, release at the last.
  void drag(const std::vector<vertex2d> &path, int button = left_button) {
    press(path.front(), button);
    for (size_t i = 1; i < path.size(); ++i)
      move(path[i], button);
    release(path.back(), button);
  }
  // Points every `step` pixels from a to b, b included, a not.
  static void line_to(std::vector<vertex2d> &path, vertex2d a, vertex2d b, double step = 2) {
    const int n = (int)std::ceil((b - a).length() / step);
    for (int i = 1; i <= n; ++i)
      path.push_back(a + (b - a) * (double(i) / n));
  }

  contour_object &object(int i) { return res->RES_OBJECT->read(nullptr)[i]; }
  contour_set *set(int object_index, int frame = 0) { return find_frame_set(object(object_index), frame); }
  size_t contours(int object_index, int frame = 0) {
    const contour_set *s = set(object_index, frame);
    return s ? s->contours.size() : 0;
  }
  // The contours given, by object, and no others.
  void lay(const std::vector<std::pair<int, contour>> &laid) {
    for (long o = 0; o < user_objects; ++o)
      object((int)o).sets.clear();
    for (const auto &[o, c] : laid)
      put(o, c);
  }
  // Every object's contour sets, kept to compare with after a step.
  std::vector<std::vector<contour_set>> every_set() {
    std::vector<std::vector<contour_set>> sets;
    for (long o = 0; o < user_objects; ++o)
      sets.push_back(object((int)o).sets);
    return sets;
  }
  // Each object holds the contours it held in `before`, vertex for vertex.
  void expect_sets(const std::vector<std::vector<contour_set>> &before) {
    for (long o = 0; o < user_objects; ++o) {
      const std::vector<contour_set> &now = object((int)o).sets, &was = before[(size_t)o];
      ASSERT_EQ(now.size(), was.size()) << o;
      for (size_t k = 0; k < was.size(); ++k) {
        ASSERT_EQ(now[k].contours.size(), was[k].contours.size()) << o;
        for (size_t c = 0; c < was[k].contours.size(); ++c)
          EXPECT_EQ(now[k].contours[c].vertices, was[k].contours[c].vertices) << o;
      }
    }
  }
  // A surface of one triangle for object `o` holding thickness results that
  // no thickness file holds.
  static surface_interp *surface_with_results(int o) {
    surface_interp *s = tiny_surface(o);
    for (auto measure : {&surface_interp::vertex_thickness, &surface_interp::vertex_thickness_error})
      (s->*measure).reset(new double[3]{1.5, 2.5, 3.5});
    return s;
  }
  // Gives object `o` the surface `s` as building it does (the writes still
  // pending); returns `s`.
  surface_interp *hold_surface(int o, surface_interp *s) {
    res->RES_SURFACE->read(nullptr)[o] = s;
    updated_object(true, false, true, o, -1, -1, false);
    return s;
  }
  // The next question is answered `answer`; what was asked before is forgotten.
  void answer_next(int answer) {
    questions.questions.clear();
    questions.captions.clear();
    questions.answers = {answer};
  }
  // Puts a contour into an object as a finished edit would.
  void put(int object_index, const contour &c, int frame = 0) {
    object(object_index).insert_at_frame(frame, c);
    updated_object(false, true, false, object_index, frame, -1, true);
    base_res_t::make_pending_writes_happen();
  }
};
