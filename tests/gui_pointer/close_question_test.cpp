// File > Close after a changed setting of the Thickness page, as a user meets
// it: the value typed into its field and entered, Close chosen, the program's
// own question answered from the keyboard. The setting outlives the document,
// and the question says so rather than calling it ignored; the screen with the
// question is saved as close_question.png for a person to look at.

#include "typing_user.h"

#include "app/control_ids.h"
#include "ui/thickness_task_page.h"

#include <wx/filefn.h>

namespace {

using close_question = typing_user;

TEST_F(close_question, names_the_setting_kept_for_the_next_document) {
  command(ID_TASK_THICKNESS);
  settle(10);
  type_into(main_win->thick->levels[4], "3.00", true);
  const double entered = res->RES_THICKNESS_RECT->read(nullptr);
  ASSERT_NE(entered, 0);
  const wxString picture = wxGetCwd() + "/close_question.png";
  const std::string asked = answered([] { command(ID_FILE_CLOSE); }, WXK_RETURN, picture);
  EXPECT_EQ(asked, "These changed settings are not saved in the data file, but are kept for the next document:\n\n"
                   " - Thickness related parameters\n\nSelect OK to go on without saving them in the data file");
  EXPECT_TRUE(wxFileExists(picture));
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 0);
  // As said: the next document, image data that holds no such setting, has
  // it, and its field shows it.
  ASSERT_TRUE(wxCopyFile(KEL_TEST_DATA "/nifti/ct_int16.nii.gz", path("ct.nii.gz")));
  {
    scripted_port port;
    port_guard guard(&port);
    port.files.push_back(path("ct.nii.gz"));
    port.filters.push_back(2);
    command(ID_FILE_OPEN);
    settle(30);
  }
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 5) << log.dump();
  EXPECT_EQ(res->RES_THICKNESS_RECT->read(nullptr), entered);
  EXPECT_EQ(main_win->thick->levels[4]->GetValue(), "3.00");
}

} // namespace
