#pragma once
// A catalogue with the shape model, Shape model page controls the tests set,
// small meshes put straight into the model, and the numpy/scipy peer script.

#include "model_fixture.h"

#include "support/command_output.h"
#include "support/shape_model_mesh.h"
#include "surface/ssm_controls.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

class fit_fixture : public model_fixture {
protected:
  ssm_control_values page;

  void SetUp() override {
    model_fixture::SetUp();
    set_ssm_page(&page);
  }
  void TearDown() override {
    set_ssm_page(nullptr);
    model_fixture::TearDown();
    for (const std::string &path : exchange_files())
      std::remove(path.c_str());
    exchange_files().clear();
  }

  // Puts a mesh into the model as a load would and shows its surface.
  fit_model &install_mesh(const std::vector<vertex3d> &points, const std::vector<ssm_triangle_t> &triangles,
                          const std::vector<long> &landmark_vertices = {0, 1}) {
    install_model_mesh(model(), points, triangles, landmark_vertices);
    return model();
  }
  void set_targets(const std::vector<vertex3d> &points, const std::vector<vertex3d> &normals) {
    set_model_targets(model(), points, normals);
  }
  static void ellipsoid(double a, double b, double c, int rings, int meridians, std::vector<vertex3d> *points,
                        std::vector<ssm_triangle_t> *triangles, vertex3d at = vertex3d()) {
    ellipsoid_mesh(a, b, c, rings, meridians, at, points, triangles);
  }

  // A number for the peer's command line, to the last bit.
  static std::string num(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
  }

  // Each test runs in its own process beside others: the process id keeps their
  // exchange files apart.
  static std::string temp(const std::string &name) {
    const std::string path = ::testing::TempDir() + "ssm_" + std::to_string(getpid()) + "_" + name;
    exchange_files().push_back(path);
    return path;
  }
  // The exchange files named so far, removed when the test ends.
  static std::vector<std::string> &exchange_files() {
    static std::vector<std::string> files;
    return files;
  }

  static void write_doubles(const std::string &path, const std::vector<double> &values) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(values.data()), std::streamsize(values.size() * sizeof(double)));
  }

  // What the peer script prints for these arguments.
  static std::istringstream peer(const std::string &arguments) {
    int status = 0;
    const std::string text =
        command_output("/usr/bin/python3 " KEL_SOURCE_DIR "/tests/data/make/ssm_fit_peers.py " + arguments, &status);
    EXPECT_EQ(status, 0) << text;
    return std::istringstream(text);
  }
};
