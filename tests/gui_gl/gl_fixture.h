#pragma once
// One shown OpenGL canvas for the whole test program, its context current in every
// test, with a catalogue on a temporary ini (the toolkit is already running, so not
// through store_fixture) and RES_EXEC_DIR beside this program (where the build
// copies the shader sources). Pixels are read from the back buffer, before
// any swap.

#include "app/logic/shell_logic.h"
#include "resources/dq_resource.h"
#include "resources/ini_config.h"
#include "resources/res_catalogue.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/glcanvas.h>

#include <vector>

class gl_fixture : public ::testing::Test {
protected:
  static constexpr int canvas_width = 1400;
  static constexpr int canvas_height = 680;

  log_capture log;
  wxString ini_path;
  ini_config *ini = nullptr;

  static void SetUpTestSuite() {
    frame = new wxFrame(nullptr, wxID_ANY, "gl test");
    wxGLAttributes attrs;
    attrs.PlatformDefaults().RGBA().DoubleBuffer().Depth(16).MinRGBA(8, 8, 8, 8).EndList();
    canvas = new wxGLCanvas(frame, attrs, wxID_ANY, wxDefaultPosition, wxSize(canvas_width, canvas_height));
    frame->SetClientSize(canvas_width, canvas_height);
    frame->Show();
    for (int i = 0; i < 200 && !canvas->IsShownOnScreen(); ++i) {
      wxTheApp->Yield(true);
      wxMilliSleep(5);
    }
    context = new wxGLContext(canvas);
  }

  static void TearDownTestSuite() {
    delete context;
    context = nullptr;
    frame->Destroy();
    frame = nullptr;
    canvas = nullptr;
    wxTheApp->Yield(true);
  }

  void SetUp() override {
    base_res_t::reset_store();
    ini_path = wxFileName::CreateTempFileName("kel_gl");
    ini = new ini_config(ini_path, wxCONFIG_USE_LOCAL_FILE);
    config = ini;
    res = new resource_t;
    res->RES_EXEC_DIR->write(executable_dir());
    ASSERT_TRUE(canvas->IsShownOnScreen());
    ASSERT_TRUE(context->IsOK() && canvas->SetCurrent(*context));
    // The state the views keep between passes.
    glViewport(0, 0, canvas_width, canvas_height);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
  }

  void TearDown() override {
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    delete res;
    res = nullptr;
    base_res_t::reset_store();
    config = nullptr;
    delete ini;
    wxRemoveFile(ini_path);
  }

  // Clears the back buffer to the views' grey.
  static void clear_grey() {
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  // RGB bytes of the w × h pixels from the bottom-left corner, bottom row first.
  static std::vector<unsigned char> read_pixels(int w, int h) {
    glFinish();
    std::vector<unsigned char> rgb(3 * size_t(w) * h);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
  }

  static inline wxFrame *frame = nullptr;
  static inline wxGLCanvas *canvas = nullptr;
  static inline wxGLContext *context = nullptr;
};
