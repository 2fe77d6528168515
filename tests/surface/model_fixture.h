#pragma once
// A catalogue whose RES_FIT_MODEL holds the real shape model, and the folder
// of the committed shape model fixtures.

#include "surface_fixture.h"

#include "surface/fit_model.h"

#include <filesystem>

class model_fixture : public surface_fixture {
public:
  static std::filesystem::path fixtures() { return std::filesystem::path(KEL_TEST_DATA) / "shape_model"; }

protected:
  void SetUp() override {
    // Before the catalogue, which makes the model and the import object.
    store_fixture::SetUp();
    install_surface_record();
    install_fit_model_record();
    make_catalogue();
  }
  fit_model &model() { return *res->RES_FIT_MODEL->read(nullptr); }
};
