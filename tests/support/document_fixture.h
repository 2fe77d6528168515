#pragma once
// A catalogue with the volume code installed as start-up installs it (the frame
// buffer's windowing and the readers behind an imported document's frames), an
// empty description of the image data, and an empty folder for the running test.

#include "resources/frames_file.h"
#include "support/file_text.h"
#include "support/store_fixture.h"
#include "volume/dicom_utility.h"
#include "volume/image_frame_hooks.h"
#include "volume/volume_startup.h"

#include <filesystem>

class document_fixture : public catalogue_fixture {
protected:
  void SetUp() override {
    catalogue_fixture::SetUp();
    dicom_utility::dicom = dicom_t();
    install_volume_code();
    saved_hooks = get_image_frame_hooks();
    install_image_frame_hooks();
    dir = fresh_test_dir("kel_doc");
  }
  void TearDown() override {
    set_image_frame_hooks(saved_hooks);
    dicom_utility::clear_dicom();
    catalogue_fixture::TearDown();
    std::filesystem::remove_all(dir);
  }

  std::filesystem::path dir;
  image_frame_hooks saved_hooks;
};
