// Takes a picture of the main window after File > Open has loaded a plain
// int16 NIfTI volume with its slices read on eight threads
// (build/tests/open_raw_volume.png), for a person to look at, and checks that
// the frames hold the volume's stored values.

#include "shell_fixture.h"

#include "core/dynabuf.h"
#include "core/ordered_workers.h"
#include "resources/res_catalogue.h"
#include "support/made_files.h"
#include "volume/frame_job.h"

#include <wx/stattext.h>

#include <fstream>
#include <iterator>

TEST_F(shell_fixture, screenshot_after_opening_a_raw_volume) {
  namespace fs = std::filesystem;
  std::string out;
  const fs::path made = make_files("make_raw_volumes.py", "raw_volume_shot", &out);
  ASSERT_FALSE(made.empty()) << out;
  ASSERT_TRUE(start({"dir=" + home}));
  const fs::path volume = fs::path(home.utf8_string()) / "int16.nii";
  fs::copy_file(made / "int16.nii", volume);
  load_threads = 8;
  const long before = frame_job::raw_prepared;
  {
    scripted_port port;
    port_guard guard(&port);
    port.files.push_back(wxString::FromUTF8(volume.string()));
    port.filters.push_back(2);
    command(ID_FILE_OPEN);
    settle(30);
  }
  load_threads = 0;
  EXPECT_EQ(main_win->info_label->GetLabel(), "12 frames loaded.");
  EXPECT_EQ(frame_job::raw_prepared - before, 11);
  std::ifstream stored(made / "int16.nii.stored", std::ios::binary);
  const std::vector<char> expected{std::istreambuf_iterator<char>(stored), {}};
  std::vector<char> frames;
  for (const cip_t &im : bufp->images) {
    ASSERT_NE(im.ptr->pixels16, nullptr);
    const char *p = reinterpret_cast<const char *>(im.ptr->pixels16);
    frames.insert(frames.end(), p, p + im.ptr->size * 2);
  }
  EXPECT_TRUE(frames == expected);
  // The last slice, where the ramp reaches the default window.
  res->RES_BUF_CURRENT_FRAME->write(11);
  settle();
  EXPECT_TRUE(screen_picture("open_raw_volume.png").IsOk());
  fs::remove_all(made);
}
