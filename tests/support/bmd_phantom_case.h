/*
 * The first request for the folder runs the generator, and that folder then serves the rest of the
 * process. Reading a case parses a keyed text file, then fills the pixel buffer from the raw file
 * beside it. The case owns its pixels and poses; frames() hands out pointers into them, and
 * setup() gives the matching pixel scale and HU conversion.
 */
#pragma once
// The calibration phantoms of tests/data/make/make_bmd_phantoms.py: the
// generator is run once into a folder of its own, and each case is read back
// as frames, landmarks and its ground truth.

#include "analysis/bmd_calibration.h"
#include "support/command_output.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

struct bmd_phantom_case {
  long width = 0, height = 0, frame_count = 0;
  double pixel_x = 0, pixel_y = 0, dz = 0;
  bool posed = false;
  std::vector<uint16_t> pixels;          // frames x rows x columns, stored = HU + 1024
  std::vector<std::vector<float>> poses; // per frame when posed
  std::vector<landmark_t> marks;
  std::string model;
  double truth_scale = 0, truth_offset = 0, lstsq_scale = 0, lstsq_offset = 0;

  // Frames lie end to end: with 64 x 64 pixels, frame 2 starts 8192 values in. f must be below
  // frame_count.
  const unsigned short *frame(long f) const { return pixels.data() + f * width * height; }
  bmd_frames frames() const {
    // The result borrows from pixels and poses, so this case must outlive it and neither vector
    // may change meanwhile.
    bmd_frames out;
    out.width = width, out.height = height;
    for (long f = 0; f < frame_count; ++f) {
      out.pixels.push_back(frame(f));
      if (posed) out.poses.push_back(poses[(size_t)f].data());
    }
    return out;
  }
  bmd_setup setup() const {
    bmd_setup s;
    s.xscale = pixel_x, s.yscale = pixel_y;
    // Undoes the stored shift: 1024 becomes 0 HU.
    s.multiplier = 1, s.offset = -1024;
    return s;
  }
};

// The generator's folder, made on first use (frames per case as given the
// first time) and removed at exit.
inline const std::filesystem::path &bmd_phantom_folder(int frames = 3) {
  // Initialised once, so a later call with another frame count still gets the first folder.
  static const std::filesystem::path folder = [frames] {
    char tmpl[] = "/tmp/kel_bmd_XXXXXX";
    const std::filesystem::path dir(mkdtemp(tmpl));
    int status = 0;
    command_output("/usr/bin/python3 " + std::string(KEL_TEST_DATA) + "/make/make_bmd_phantoms.py " + dir.string() +
                       " " + std::to_string(frames),
                   &status);
    // Static because atexit takes a plain function, which can capture nothing; made before the
    // handler is registered, it is destroyed only after the handler has run.
    static const std::string remove = dir.string();
    std::atexit([] { std::filesystem::remove_all(remove); });
    return dir;
  }();
  return folder;
}

inline bmd_phantom_case read_bmd_phantom(const std::string &name) {
  bmd_phantom_case c;
  std::ifstream text(bmd_phantom_folder() / (name + ".txt"));
  std::string line;
  while (std::getline(text, line)) {
    std::istringstream in(line);
    std::string key;
    in >> key;
    if (key == "size") {
      in >> c.width >> c.height >> c.frame_count;
    } else if (key == "pixel") {
      in >> c.pixel_x >> c.pixel_y;
    } else if (key == "poses") {
      in >> c.posed >> c.dz;
    } else if (key == "landmark") {
      int kind = 0;
      landmark_t l;
      in >> kind >> l.position.x >> l.position.y >> l.position.z;
      l.kind = (lmark_t)kind;
      l.name = wxString::Format("Landmark %zu", c.marks.size() + 1);
      c.marks.push_back(l);
    } else if (key == "model") {
      // Takes the rest of the line, so the model may contain spaces.
      std::getline(in >> std::ws, c.model);
    } else if (key == "truth") {
      in >> c.truth_scale >> c.truth_offset;
    } else if (key == "lstsq") {
      in >> c.lstsq_scale >> c.lstsq_offset;
    }
  }
  c.pixels.resize((size_t)(c.width * c.height * c.frame_count));
  std::ifstream raw(bmd_phantom_folder() / (name + ".raw"), std::ios::binary);
  raw.read(reinterpret_cast<char *>(c.pixels.data()), (std::streamsize)(c.pixels.size() * 2));
  // A missing or short raw file leaves no pixels and zero frames, hence no poses below.
  if (!raw) c.pixels.clear(), c.frame_count = 0;
  // Only the third value varies: with dz 2.5, frame 2 gets 5.
  for (long f = 0; f < c.frame_count && c.posed; ++f)
    c.poses.push_back({0, 0, (float)(f * c.dz), 0, 0, 0});
  return c;
}
