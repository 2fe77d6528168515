// "Create from label data": the labels found, where their objects go, the
// refusals and questions, and the tracing of 8-bit and 16-bit label maps.

#include "analysis/label_objects.h"
#include "core/dynabuf.h"
#include "core/objects.h"
#include "resources/object_bookkeeping.h"
#include "resources/res_catalogue.h"
#include "support/log_capture.h"
#include "support/posed_frames.h"
#include "support/scripted_port.h"
#include "support/store_fixture.h"
#include "volume/dicom_utility.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs label maps through counting, target choice and object creation. The plain tests call the
// counting and target functions on small arrays. The fixture tests paint pixels with a function of
// x and y, load them as 8-bit or 16-bit frames, call create_objects_from_labels and then read the
// objects, the log and the questions put to a scripted port. Image buffer, resources and DICOM
// settings are shared state, so a test that loads more than once clears the images before each
// load and flushes pending writes before it relies on them.
constexpr int W = 24, H = 16;

TEST(label_count, values_become_labels_only_when_whole_and_in_range) {
  struct count_case {
    const char *name;
    std::vector<unsigned short> stored;
    unsigned short padding;
    double slope, intercept;
    bool categorical;
    std::vector<long> labels;
  };
  // A label is stored * slope + intercept: 1026 - 1024 = 2. One bad value spoils the whole set: 5
  // * 0.5 = 2.5 is no whole number, 1280 - 1024 = 256 is too large, and 1024 gives 0, which only
  // the padding value may stand for. With padding 7 the stored 7 is skipped; counted, it would
  // give -1017. The slope 1.1 needs the tolerance because products such as 10 * 1.1 are not exact
  // in floating point.
  const count_case cases[] = {
      {"slope 1, intercept -1024", {1025, 1026, 1026}, 0, 1.0, -1024.0, true, {1, 2}},
      {"padding is never counted", {7, 1025, 7}, 7, 1.0, -1024.0, true, {1}},
      {"a half", {5}, 0, 0.5, 0.0, false, {}},
      {"not padding and zero", {1024, 1025}, 7, 1.0, -1024.0, false, {}},
      {"above 255", {1280}, 0, 1.0, -1024.0, false, {}},
      {"within 0.01 of a whole number", {10, 20, 30}, 0, 1.1, 0.0, true, {11, 22, 33}},
  };
  for (const count_case &c : cases) {
    SCOPED_TRACE(c.name);
    label_count count;
    count_labels(c.stored.data(), c.stored.size(), c.padding, c.slope, c.intercept, count);
    EXPECT_EQ(count.categorical, c.categorical);
    if (c.categorical) {
      EXPECT_EQ(label_list(count), c.labels);
    }
  }
  // The 8-bit overload takes no padding or slope: 0 is the background and does not make the data
  // non-categorical.
  const unsigned char eight[] = {0, 2, 7, 0, 7};
  label_count count;
  count_labels(eight, 5, count);
  EXPECT_EQ(label_list(count), (std::vector<long>{2, 7}));
  EXPECT_EQ(count.counts[7], 2);
  EXPECT_EQ(count.counts[0], 0) << "background";
}

TEST(label_targets, the_current_object_decides_where_labels_go) {
  // With object 0 current, label n goes to object n - 1, so gaps between labels stay. With a later
  // object current, labels fill consecutive objects from it, so 2 and 7 land on 4 and 5.
  EXPECT_EQ(label_targets({2, 7}, 0), (std::vector<long>{1, 6}));
  EXPECT_EQ(label_targets({2, 7}, 4), (std::vector<long>{4, 5}));
  label_count c;
  EXPECT_TRUE(labels_fit(c, {2, 200}, 0));
  EXPECT_FALSE(labels_fit(c, {2, 201}, 0)) << "object 200 is not one of the user's";
  // Two labels from 198 take 198 and 199, the last user object; from 199 the second would need
  // 200.
  EXPECT_TRUE(labels_fit(c, {1, 2}, 198));
  EXPECT_FALSE(labels_fit(c, {1, 2}, 199));
  c.categorical = false;
  EXPECT_FALSE(labels_fit(c, {1}, 0));
  // Rounded, not truncated: (33 - 0) / 1.1 is just below 30.
  EXPECT_EQ(stored_label_value(33, 1.1, 0.0), 30);
  EXPECT_EQ(stored_label_value(2, 1.0, -1024.0), 1026);
}

class label_objects : public catalogue_fixture {
protected:
  scripted_port port;
  void SetUp() override {
    catalogue_fixture::SetUp();
    clear_object(true, false, false, -1, -1, -1);
    base_res_t::make_pending_writes_happen();
    set_ui_port(&port);
  }
  // The port is a member of the fixture, so its pointer is withdrawn before the fixture dies. The
  // DICOM settings are static and would otherwise carry the 16-bit mode and padding into the next
  // test.
  void TearDown() override {
    set_ui_port(nullptr);
    base_res_t::disable_undo();
    dicom_utility::dicom = dicom_t();
    catalogue_fixture::TearDown();
  }
  contour_object &object(long i) { return res->RES_OBJECT->read(nullptr)[i]; }

  // Three 8-bit frames painted by value(x, y) in frames 0 and 2.
  void load_eight(const std::function<int(int, int)> &value) {
    // Frame 1 stays blank, so a label's second contour set must carry frame number 2, not 1.
    load_posed_frames(W, H, {{0, 0, 0, 0, 0, 0}, {0, 0, 0.1f, 0, 0, 0}, {0, 0, 0.2f, 0, 0, 0}},
                      [&](int f, int x, int y) { return f == 1 ? 0 : value(x, y); });
  }
  // Frames of 16-bit stored values.
  void load_sixteen(double slope, double intercept, unsigned short padding,
                    const std::function<unsigned short(int, int)> &value) {
    for (int f = 0; f < 2; ++f) {
      auto *px = new unsigned short[W * H];
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
          px[y * W + x] = value(x, y);
      // Frames are appended to those already there, while the frame count written below is fixed
      // at 2. Callers that loop must therefore clear the buffer first.
      bufp->images.push_back(cip_t(nullptr, px, W * H));
    }
    dicom_utility::dicom.eight_bit = false;
    dicom_utility::dicom.padding = padding;
    res->RES_BUF_DICOM->write_no_changeprocs(true);
    res->RES_DICOM_HUM->write_no_changeprocs(slope);
    res->RES_DICOM_HUB->write_no_changeprocs(intercept);
    res->RES_BUF_WIDTH->write_no_changeprocs(W);
    res->RES_BUF_HEIGHT->write_no_changeprocs(H);
    res->RES_BUF_FRAMES->write_no_changeprocs(2);
    base_res_t::make_pending_writes_happen();
  }
  // Squares of values a, b, c ... along the top rows, the rest `background`.
  template <class T> static std::function<T(int, int)> squares(std::vector<T> values, T background) {
    // Each value fills a patch 2 pixels wide and 3 high inside a 4-pixel column; the second lies
    // at x 5 to 6, y 2 to 4. Background columns keep neighbours apart. A width of 24 holds six
    // values, and an empty list gives background alone. The captures are copies because the
    // returned function outlives the arguments.
    return [values, background](int x, int y) {
      const size_t k = size_t(x / 4);
      return y >= 2 && y < 5 && x % 4 >= 1 && x % 4 <= 2 && k < values.size() ? values[k] : background;
    };
  }
  std::vector<long> filled() {
    std::vector<long> out;
    for (long i = 0; i < user_objects; ++i)
      if (!object(i).sets.empty()) out.push_back(i);
    return out;
  }
};

TEST_F(label_objects, eight_bit_labels_fill_objects_after_their_value_or_the_current_one) {
  log_capture log;
  load_eight(squares<int>({2, 7}, 0));
  struct target_case {
    long current;
    std::vector<long> objects;
  };
  for (const target_case &c : {target_case{0, {1, 6}}, target_case{4, {4, 5}}}) {
    SCOPED_TRACE(c.current);
    clear_object(false, true, false, -1, -1, -1);
    base_res_t::make_pending_writes_happen();
    res->CURRENT_OBJECT->write(c.current);
    // Undo goes on only after the clearing above has been flushed, so that the list counts the
    // creation and not the clearing.
    base_res_t::enable_undo();
    create_objects_from_labels();
    EXPECT_EQ(base_res_t::undo_list.size(), 1u) << "one undo step";
    base_res_t::disable_undo();
    ASSERT_EQ(filled(), c.objects) << log.dump();
    EXPECT_EQ(object(c.objects[0]).name, "From label 2");
    EXPECT_EQ(object(c.objects[1]).name, "From label 7");
    ASSERT_EQ(object(c.objects[0]).sets.size(), 2u);
    EXPECT_EQ(object(c.objects[0]).sets[1].frame, 2);
  }
  EXPECT_TRUE(port.questions.empty()) << "nothing overwritten: objects were emptied first";
}

TEST_F(label_objects, sixteen_bit_labels_are_traced_by_their_stored_values) {
  log_capture log;
  struct sixteen_case {
    const char *name;
    double slope, intercept;
    std::vector<unsigned short> stored;
    std::vector<long> objects;
    std::vector<wxString> names;
  };
  // The current object is not set here, and the expected objects rely on it being 0: stored 20 *
  // 1.1 is label 22, which goes to object 21. The background 9 is the padding; counted, it would
  // give -1015 or 9.9 and the data would be refused.
  const sixteen_case cases[] = {
      {"slope 1, intercept -1024", 1.0, -1024.0, {1025, 1026}, {0, 1}, {"From label 1", "From label 2"}},
      {"slope 1.1", 1.1, 0.0, {10, 20, 30}, {10, 21, 32}, {"From label 11", "From label 22", "From label 33"}},
  };
  for (const sixteen_case &c : cases) {
    SCOPED_TRACE(c.name);
    bufp->clear(0, 0);
    clear_object(true, true, false, -1, -1, -1);
    base_res_t::make_pending_writes_happen();
    load_sixteen(c.slope, c.intercept, 9, squares<unsigned short>(c.stored, 9));
    create_objects_from_labels();
    ASSERT_EQ(filled(), c.objects) << log.dump();
    for (size_t k = 0; k < c.objects.size(); ++k)
      EXPECT_EQ(object(c.objects[k]).name, c.names[k]);
  }
}

TEST_F(label_objects, data_that_cannot_become_objects_is_refused_unchanged) {
  log_capture log;
  const std::string refused = "This is not categorical data, or there are more labels than available objects.";
  struct refuse_case {
    const char *name;
    double slope;
    std::vector<unsigned short> stored;
    long current;
    std::string warning;
  };
  // In the first case 6 gives a whole 3, but 5 gives 2.5 and that refuses the set. Label 250 would
  // need object 249. Three labels from 198 would need object 200. The empty list paints only
  // padding.
  const refuse_case cases[] = {
      {"a half", 0.5, {5, 6}, 0, refused},
      {"a label beyond the last object", 1.0, {250, 251}, 0, refused},
      {"more labels than objects after the current one", 1.0, {2, 3, 4}, 198, refused},
      {"a blank set", 1.0, {}, 0, "This is a blank data set containing no labels at all."},
  };
  for (const refuse_case &c : cases) {
    SCOPED_TRACE(c.name);
    bufp->clear(0, 0);
    log.clear();
    load_sixteen(c.slope, 0.0, 1, squares<unsigned short>(c.stored, 1));
    res->CURRENT_OBJECT->write(c.current);
    create_objects_from_labels();
    EXPECT_TRUE(log.has(wxLOG_Warning, c.warning)) << log.dump();
    // No case clears the objects for the next, so each relies on the refusal before it having left
    // them empty.
    EXPECT_TRUE(filled().empty());
    EXPECT_TRUE(port.questions.empty());
  }
}

TEST_F(label_objects, many_labels_and_overwriting_ask_first) {
  const wxString many = "There are %li different labels.\nStill continue to create objects from this data?";
  struct many_case {
    int labels;
    bool expert;
    size_t asked;
  };
  // The question comes above 30 labels and is skipped in expert mode. The answer is No throughout,
  // so objects appear only where nothing was asked.
  for (const many_case &c : {many_case{31, false, 1}, many_case{30, false, 0}, many_case{31, true, 0}}) {
    SCOPED_TRACE(c.labels);
    bufp->clear(0, 0);
    clear_object(true, true, false, -1, -1, -1);
    base_res_t::make_pending_writes_happen();
    port.questions.clear();
    port.answer = wxNO;
    res->RES_EXPERT_MODE->write(c.expert);
    // A 2 x 2 block of each label 1 to n, eight to a row.
    const int n = c.labels;
    // The third column and row of each 3-pixel cell stay 0, so blocks never touch. Label 31 has k
    // = 30 and lies at x 18 to 19, y 9 to 10.
    load_eight([n](int x, int y) {
      const int k = (y / 3) * 8 + x / 3;
      return x % 3 < 2 && y % 3 < 2 && k < n ? k + 1 : 0;
    });
    res->CURRENT_OBJECT->write(0L);
    create_objects_from_labels();
    ASSERT_EQ(port.questions.size(), c.asked);
    if (c.asked) {
      EXPECT_EQ(port.questions[0], wxString::Format(many, long(n)));
    }
    EXPECT_EQ(filled().empty(), c.asked == 1) << "No stops";
  }

  // Objects with contours are listed, in label order, asked in expert mode too.
  bufp->clear(0, 0);
  port.questions.clear();
  clear_object(true, true, false, -1, -1, -1);
  // Expert mode is still on and object 0 still current from the last round of the loop. Labels 2,
  // 3 and 7 therefore go to objects 1, 2 and 6.
  load_eight(squares<int>({2, 3, 7}, 0));
  contour c;
  c.closed = true;
  c.vertices = {{1, 1}, {3, 1}, {3, 3}};
  // Object 6 is filled before object 2, yet the question must list Femur first. Object 1 is a
  // target too but holds no contours, so it is not named.
  object(6).insert_at_frame(0, c);
  object(6).name = "Tibia";
  object(2).insert_at_frame(0, c);
  object(2).name = "Femur";
  updated_object(true, true, false, -1, -1, -1, true);
  base_res_t::make_pending_writes_happen();
  port.answer = wxNO;
  create_objects_from_labels();
  ASSERT_EQ(port.questions.size(), 1u);
  EXPECT_EQ(port.questions[0],
            "This will overwrite the contours in the following object(s):\n  'Femur'\n  'Tibia'\nDo you "
            "want to continue?");
  EXPECT_EQ(port.captions[0], "Create objects from label data");
  EXPECT_EQ(object(6).name, "Tibia") << "No changes nothing";
  port.answer = wxYES;
  create_objects_from_labels();
  EXPECT_EQ(object(6).name, "From label 7");
  // The two sets come from the painted frames 0 and 2.
  EXPECT_EQ(object(6).sets.size(), 2u);
}

} // namespace
