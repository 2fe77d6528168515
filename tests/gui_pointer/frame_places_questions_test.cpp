// The questions a user meets over a run of images saved as a data file, as
// the program's own message boxes, answered from the keyboard: a frame
// exported among the run's frames is asked about as a new file among them
// (not as an overwrite), its long paths on lines of their own; after an open
// that found a frame in another file, File > Close names that change as what
// it is. The screens are saved as new_file_question.png and
// moved_frames_question.png for a person to look at. The images are PIL's.

#include "typing_user.h"

#include "app/control_ids.h"
#include "support/made_files.h"
#include "volume/data_file.h"
#include "volume/document_files.h"
#include "volume/frame_export.h"

#include <wx/filefn.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

using frame_places_questions = typing_user;

TEST_F(frame_places_questions, name_a_new_file_among_the_frames_and_frames_found_elsewhere_as_what_they_are) {
  std::string out;
  const fs::path made = make_files("make_frame_files.py", "pointer_frames", &out);
  ASSERT_FALSE(made.empty()) << out;
  const fs::path png = fs::path(home.utf8_string()) / "png";
  fs::copy(made / "png", png);
  fs::remove_all(made);
  command(ID_FILE_CLOSE);
  settle(5);
  ASSERT_TRUE(main_win->try_read_other_file(wxString::FromUTF8(png.string()))) << log.dump();
  const wxString data_file = res->RES_ASCII_FILENAME->read(nullptr).GetFullPath();
  ASSERT_TRUE(try_write_dorvanix_file(data_file)) << log.dump();

  const wxString frame = wxString::FromUTF8((png / "frame.png").string());
  const wxString first = wxGetCwd() + "/new_file_question.png";
  key_answer *seen = nullptr;
  std::string asked;
  {
    key_answer answer(WXK_RETURN);
    answer.picture = first;
    seen = &answer;
    export_frame_images(parse_frame_list("5", 12), frame, 2, grey_to_rgb);
    for (int i = 0; i < 400 && !answer.pressed; ++i)
      settle(1);
    settle(20);
    asked = answer.message.utf8_string();
    EXPECT_EQ(seen->title, "New file among the frames");
  }
  EXPECT_EQ(asked, (frame + "\nwould take a place among the frames that\n" + data_file +
                    "\nreads by their places in the folder\n" + wxString::FromUTF8(png.string()) +
                    "\nand move them: read by those places, " + wxFileName(data_file).GetFullName() +
                    " would open on other images.\nSave it anyway?")
                       .utf8_string());
  EXPECT_TRUE(fs::exists(png / "frame.png")) << "OK writes it";
  EXPECT_TRUE(wxFileExists(first));

  // A frame's file renamed: the data file, which names each frame's file, finds
  // it (frame.png aside), says so, and Close names the change.
  fs::rename(png / "img003.png", png / "zz.png");
  command(ID_FILE_CLOSE);
  settle(5);
  ASSERT_TRUE(main_win->try_read_dorvanix_file(data_file)) << log.dump();
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 12);
  const wxString second = wxGetCwd() + "/moved_frames_question.png";
  EXPECT_EQ(answered([] { command(ID_FILE_CLOSE); }, WXK_RETURN, second),
            "There are unsaved changes for:\n\n - Frames found at new places in their folder\n\nSelect OK to ignore "
            "these changes");
  EXPECT_TRUE(wxFileExists(second));
  EXPECT_EQ(res->RES_BUF_FRAMES->read(nullptr), 0) << "OK closes it";
}

} // namespace
