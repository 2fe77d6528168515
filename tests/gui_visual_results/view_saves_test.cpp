// The pictures of the views, planes and panorama saved through one file dialog
// each: the name completed by the chosen filter, the format always the filter's,
// a question before a completed name replaces a file, and nothing written where
// there is nothing to save.

#include "pages_fixture.h"

#include "analysis/panorama_internals.h"
#include "core/reslice_info.h"
#include "support/command_output.h"
#include "support/scripted_port.h"

#include <wx/filename.h>
#include <wx/image.h>

namespace {

// Each test queues names, filter indices and answers in a scripted_port, runs the real command or
// page button, then checks what the port recorded and what ImageMagick's identify says of the
// written file. Judging by content, not by extension, catches a picture written in the wrong
// format under a right-looking name. In these cases filter 0 gives PNG, 1 JPEG, 2 BMP and 3 TIFF.
class view_saves : public pages_fixture {
protected:
  // Error output is merged into the result, so a missing file yields a text that fails the
  // comparison and shows in its message; the exit status is not looked at. The path is put in
  // single quotes and must hold none itself.
  static std::string identify(const wxString &file, const char *format = "%m") {
    int status = 0;
    return command_output("identify -format '" + std::string(format) + "' '" + file.utf8_string() + "' 2>&1", &status);
  }
};

TEST_F(view_saves, every_view_saves_in_the_chosen_format_under_the_completed_name) {
  load_frames(false, 3);
  command(ID_VISUAL_ORTHO); // the reslice and corner views on show
  settle();
  // The dot in the folder's name must not pass for an extension: "a.b/review" still has to become
  // "a.b/review.tiff".
  wxMkdir(path("a.b"));
  const struct {
    int id;
    const char *title, *typed;
    int filter;
    const char *written, *magick;
  } cases[] = {
      {ID_LEFT_SAVE, "Save lower centre/left window as", "slice", 1, "slice.jpeg", "JPEG 95"},
      {ID_RIGHT_SAVE, "Save lower right window as", "slice.old", 0, "slice.old", "PNG"},
      {ID_REVIEW_SAVE, "Save review window as", "a.b/review", 3, "a.b/review.tiff", "TIFF"},
      {ID_OUTLINE_SAVE, "Save 3D window as", "outline", 2, "outline.bmp", "BMP3"},
  };
  // "slice" with filter 1 becomes slice.jpeg, while "slice.old" keeps its extension and still
  // holds a PNG, as filter 0 asks.
  for (const auto &c : cases) {
    // A new port for each case keeps the count of one chooser message below to this command alone.
    scripted_port port;
    port_guard guard(&port);
    port.files.push_back(path(c.typed));
    port.filters.push_back(c.filter);
    command(c.id);
    ASSERT_EQ(port.chooser_messages.size(), 1u) << c.title;
    EXPECT_EQ(port.chooser_messages[0], c.title);
    EXPECT_EQ(identify(path(c.written), c.filter == 1 ? "%m %Q" : "%m"), c.magick) << c.written;
  }
  // The image readers still read every format afterwards.
  for (const char *file : {"slice.old", "slice.jpeg", "a.b/review.tiff"}) {
    wxImage back;
    EXPECT_TRUE(back.LoadFile(path(file))) << file;
  }
}

TEST_F(view_saves, a_completed_name_of_an_existing_file_is_asked_about_first) {
  {
    // The inner block closes the file, so its three bytes are on disk before the save looks for
    // the name.
    wxFFile old(path("view.png"), "w");
    old.Write("old");
  }
  scripted_port port;
  port_guard guard(&port);
  port.files = {path("view"), path("view")};
  port.filters = {0, 0};
  port.answers = {wxNO, wxYES};
  command(ID_OUTLINE_SAVE);
  ASSERT_EQ(port.questions.size(), 1u);
  EXPECT_NE(port.questions[0].Find("view.png"), wxNOT_FOUND);
  // Still three bytes: the answer No left the old text in place.
  EXPECT_EQ(wxFileName::GetSize(path("view.png")), 3u);
  command(ID_OUTLINE_SAVE);
  EXPECT_EQ(port.questions.size(), 2u);
  EXPECT_EQ(identify(path("view.png")), "PNG"); // the 3D view without data
}

TEST_F(view_saves, the_pressure_and_spine_pages_save_plane_3_of_3d_data) {
  load_frames(false, 3);
  for (auto [page, id] :
       {std::pair{ID_VISUAL_PRESSURE, ID_PRESSURE_RESLICE_SAVE}, {ID_VISUAL_SPINE, ID_SPINE_RESLICE_SAVE}}) {
    command(page);
    settle();
    const reslice_info &plane = res->RES_RESLICE->value[3];
    ASSERT_NE(plane.engine, nullptr);
    scripted_port port;
    port_guard guard(&port);
    // The page number gives each pass its own file, so the second does not meet the first one's
    // and raise the replace question.
    const wxString name = wxString::Format("plane%d", page);
    port.files = {path(name)};
    port.filters = {3};
    button(id);
    EXPECT_EQ(port.chooser_messages.at(0), "Save image as");
    EXPECT_EQ(identify(path(name + ".tiff"), "%m %w %h"),
              "TIFF " + std::to_string(plane.width) + " " + std::to_string(plane.height));
  }
}

TEST_F(view_saves, the_pressure_page_saves_the_panorama_of_a_panoramic_sweep) {
  load_frames(true, 10);
  command(ID_VISUAL_PRESSURE);
  settle();
  panorama_internals *p = res->RES_PANORAMA->value;
  ASSERT_TRUE(p && p->is_panoramic_data());
  int w = 0, h = 0;
  p->get_panorama_size(&w, &h);
  scripted_port port;
  port_guard guard(&port);
  port.files = {path("pressure")};
  // This button saved plane 3 in the test above; with a panoramic sweep loaded the picture must
  // have the panorama's size instead.
  button(ID_PRESSURE_RESLICE_SAVE);
  EXPECT_EQ(port.chooser_messages.at(0), "Save image as");
  EXPECT_EQ(identify(path("pressure.png"), "%m %w %h"), "PNG " + std::to_string(w) + " " + std::to_string(h));

  // No panorama: the dialog is shown and nothing written or said.
  command(ID_VISUAL_BLANK);
  settle();
  ASSERT_EQ(res->RES_PANORAMA->value, nullptr);
  port.files = {path("none")};
  // Cleared so that the check of log levels below covers only this save.
  log.clear();
  button(ID_PANORAMA_SAVE);
  EXPECT_EQ(port.chooser_messages.back(), "Save panorama as");
  EXPECT_FALSE(wxFileName::Exists(path("none.png")));
  EXPECT_TRUE(port.messages.empty());
  // In wxWidgets a lower level is more severe, so a level above wxLOG_Warning means neither a
  // warning nor an error.
  for (const captured_log &e : log.entries())
    EXPECT_GT(e.level, wxLOG_Warning) << e.text;
}

} // namespace
