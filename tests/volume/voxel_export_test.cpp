// The exports read back by the tools of others: nibabel for NIfTI-1, unu for
// NRRD, and masks and label volumes drawn from a surface double giving discs.

#include "objects_fixture.h"

#include "core/atomic_file.h"
#include "resources/frame_pose.h"
#include "surface/surf_plane_cut.h"
#include "surface/surface_interp.h"
#include "volume/nrrd_reader.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <zlib.h>

namespace {

class voxel_export : public objects_fixture {
protected:
  void TearDown() override {
    atomic_file_fault = nullptr;
    objects_fixture::TearDown();
  }
  void load(const std::string &rel) {
    clear_static_resources(); // each source a new document, as after File, Close
    ASSERT_TRUE(read_other_file(wxString::FromUTF8(put(rel, wxFileName(rel).GetFullName().utf8_string()))));
    log->clear();
  }
  static bool export_to(const std::string &path, int format, int what = -2) {
    return dicom_utility::create_voxel_data(wxFileName(wxString::FromUTF8(path)), format, what, target_naming::chosen);
  }
  static int run(const std::string &command) { return std::system(command.c_str()); }
  static std::string checker() {
    return std::string("/usr/bin/python3 ") + KEL_SOURCE_DIR "/tests/volume/check_export.py ";
  }
  static void set_hub(double hub) {
    res->RES_DICOM_HUB->write(hub);
    base_res_t::make_pending_writes_happen();
  }
  // The whole content of a gzip file.
  static std::vector<unsigned char> gunzip(const std::string &path) {
    std::vector<unsigned char> out;
    gzFile f = gzopen(path.c_str(), "rb");
    unsigned char buf[65536];
    int n;
    while (f && (n = gzread(f, buf, sizeof buf)) > 0)
      out.insert(out.end(), buf, buf + n);
    if (f) gzclose(f);
    return out;
  }
};

TEST_F(voxel_export, nibabel_reads_oblique_scaled_volumes) {
  // qfac -1 stacks the slices against the frame normal: a negative spacing.
  for (const auto &[source, zscale] : {std::pair{"ct_oblique", 0.25}, {"ct_oblique_qfac", -0.25}}) {
    SCOPED_TRACE(source);
    const std::string nii = std::string("objects/") + source + ".nii.gz";
    ASSERT_NO_FATAL_FAILURE(load(nii));
    ASSERT_EQ(bufp->positions.size(), 5u);
    EXPECT_NEAR(res->RES_ZSCALE->read(nullptr), zscale, 1e-6);

    // Every frame's first pixel centre where nibabel's affine puts voxel (0, 0, k).
    const auto e = vtest::read_expect(vtest::data(std::string("objects/") + source + ".expect"));
    const std::vector<double> *rows[3] = {&e.at("row0"), &e.at("row1"), &e.at("row2")};
    const double half_x = res->RES_XSCALE->read(nullptr) / 2, half_y = res->RES_YSCALE->read(nullptr) / 2;
    for (int k = 0; k < 5; ++k) {
      double ras[3];
      for (int r = 0; r < 3; ++r)
        ras[r] = (*rows[r])[2] * k + (*rows[r])[3];
      matrix16d m;
      m.forward(bufp->positions[k].get());
      const vertex3d centre = (m.get_t() + m.get_x() * half_x + m.get_y() * half_y) * 10;
      EXPECT_NEAR((centre - vertex3d(-ras[0], -ras[1], ras[2])).length(), 0, 1e-3) << "frame " << k;
    }

    for (const char *ext : {".nii", ".nii.gz"}) {
      const std::string out = at(std::string("out") + ext);
      export_to(out, 0);
      EXPECT_EQ(run(checker() + out + " " + vtest::data(nii)), 0) << ext;
    }
  }
  EXPECT_TRUE(log->entries().empty());
}

TEST_F(voxel_export, nibabel_reads_a_dicom_series) {
  ASSERT_NO_FATAL_FAILURE(load_ct20());
  // The loader stacks the slices from the top down: frames run against the normal.
  EXPECT_NEAR(res->RES_ZSCALE->read(nullptr), -0.2, 1e-6);
  EXPECT_TRUE(export_to(at("ct20.nii.gz"), 0));
  EXPECT_EQ(run(checker() + at("ct20.nii.gz") + " " + at("ct20")), 0);
  const std::vector<unsigned char> bytes = gunzip(at("ct20.nii.gz"));
  ASSERT_EQ(bytes.size(), 352u + 64 * 64 * 20 * 2);
  int16_t intent, datatype;
  std::memcpy(&intent, &bytes[68], 2);
  std::memcpy(&datatype, &bytes[70], 2);
  float qfac;
  std::memcpy(&qfac, &bytes[76], 4);
  EXPECT_EQ(intent, 0);
  EXPECT_EQ(datatype, 512);
  EXPECT_EQ(qfac, -1.0f);
}

TEST_F(voxel_export, nrrd_short_from_negative_intercept) {
  ASSERT_NO_FATAL_FAILURE(load_ct20());
  set_hub(-1024);
  export_to(at("ct.nrrd"), 1);
  const std::vector<unsigned char> bytes = vtest::slurp(at("ct.nrrd"));
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("type: short\n"), std::string::npos);
  EXPECT_NE(text.find("space: left-posterior-superior\n"), std::string::npos);
  const size_t data = text.find("\n\n") + 2;
  const unsigned short *p16 = bufp->images[0].ptr->pixels16;
  int16_t first;
  std::memcpy(&first, &bytes[data], 2);
  EXPECT_EQ(first, (int16_t)(p16[0] - 1024)); // a stored 1024 is written as 0
  EXPECT_EQ(bytes.size(), data + 64 * 64 * 20 * 2);
}

TEST_F(voxel_export, unu_and_our_reader_agree_on_a_detached_header) {
  ASSERT_NO_FATAL_FAILURE(load_ct20());
  EXPECT_TRUE(export_to(at("brain.nhdr"), 1));
  const std::vector<unsigned char> head = vtest::slurp(at("brain.nhdr"));
  EXPECT_NE(std::string(head.begin(), head.end()).find("data file: brain.raw.gz\n"), std::string::npos);
  ASSERT_TRUE(std::filesystem::exists(at("brain.raw.gz")));
  ASSERT_EQ(run("teem-unu save -f nrrd -e raw -i " + at("brain.nhdr") + " -o " + at("unu.nrrd")), 0);

  nrrd_reader ours, unu;
  ASSERT_EQ(ours.open_at(wxString::FromUTF8(at("brain.nhdr")), 0), nrrd_open_status::ok);
  ASSERT_EQ(unu.open_at(wxString::FromUTF8(at("unu.nrrd")), 0), nrrd_open_status::ok);
  const nrrd_header &a = ours.header, &b = unu.header;
  EXPECT_EQ(a.xpixels, b.xpixels);
  EXPECT_EQ(a.frames, b.frames);
  EXPECT_NEAR(a.xscale, b.xscale, 1e-6);
  EXPECT_NEAR(a.zscale, b.zscale, 1e-6);
  for (const auto &[u, v] : {std::pair{a.x, b.x}, {a.y, b.y}, {a.z, b.z}, {a.offset, b.offset}})
    EXPECT_NEAR((u - v).length(), 0, 1e-6);
  EXPECT_NEAR(a.offset.x, -25.6, 1e-4); // the first pixel's centre
  std::vector<unsigned short> sa(64 * 64), sb(64 * 64);
  for (int k = 0; k < 20; ++k) {
    ASSERT_TRUE(ours.read_slice(sa.data(), nullptr));
    ASSERT_TRUE(unu.read_slice(sb.data(), nullptr));
    ASSERT_EQ(sa, sb) << k;
    // Written as data values (stored less 33792), read back in offset form.
    const unsigned short *p16 = bufp->images[k].ptr->pixels16;
    EXPECT_TRUE(std::equal(sa.begin(), sa.end(), p16, [](unsigned short a, unsigned short p) {
      return a == (unsigned short)(p - 1024);
    })) << k;
  }
}

// The surface double: object 3 a disc of radius 12 around (20, 32), object 5
// one of radius 8 around (30, 32), on every frame.
bool discs(long object, int, std::vector<std::vector<int32_t>> *rows) {
  if (object != 3 && object != 5) return false;
  const int cx = object == 3 ? 20 : 30, r = object == 3 ? 12 : 8;
  rows->assign(64, {});
  for (int y = 32 - r; y <= 32 + r; ++y) {
    const int half = (int)std::floor(std::sqrt((double)(r * r - (y - 32) * (y - 32))));
    (*rows)[y] = {cx - half, cx + half};
  }
  return true;
}

TEST_F(voxel_export, masks_and_label_volumes_from_surfaces) {
  ASSERT_NO_FATAL_FAILURE(load_ct20());
  volume_object_hooks().surface_rows = &discs;
  export_to(at("mask.nii.gz"), 0, 5);
  std::vector<unsigned char> mask = gunzip(at("mask.nii.gz"));
  ASSERT_EQ(mask.size(), 352u + 64 * 64 * 20);
  int16_t intent;
  std::memcpy(&intent, &mask[68], 2);
  EXPECT_EQ(intent, 1002);
  const unsigned char *f0 = &mask[352];
  EXPECT_EQ(f0[32 * 64 + 30], 6);
  EXPECT_EQ(f0[32 * 64 + 20], 0); // object 3 is not in the mask
  EXPECT_EQ(f0[0], 0);

  export_to(at("labels.nii"), 0, -1);
  const std::vector<unsigned char> labels = vtest::slurp(at("labels.nii"));
  ASSERT_EQ(labels.size(), 352u + 64 * 64 * 20);
  const unsigned char *l0 = &labels[352 + 64 * 64 * 19];
  EXPECT_EQ(l0[32 * 64 + 10], 4);
  EXPECT_EQ(l0[32 * 64 + 25], 6); // the later object wins where they overlap
  EXPECT_EQ(l0[32 * 64 + 45], 0);
}

// A ball of radius 1 cm contoured on the CT frames around the middle of the
// stack, built into object 5's surface as Update builds it: the mask follows
// the ball frame by frame through the surface's cuts.
TEST_F(voxel_export, a_mask_follows_a_surface_built_from_contours) {
  ASSERT_NO_FATAL_FAILURE(load_ct20());
  install_surface_record();
  volume_object_hooks().surface_rows = &surface_rows;
  const double radius = 1.0, pixel = res->RES_XSCALE->read(nullptr);
  ASSERT_NEAR(pixel, 0.08, 1e-9);
  vertex3d centre;
  {
    const matrix16d to_world = frame_to_world(bufp->positions[ct20_frame(10)].get());
    centre = to_world * vertex3d(32 * pixel, 32 * pixel, 0); // pixel corner (32, 32) of the middle frame
  }
  // Where the ball's centre lies seen from each frame: pixel position and distance.
  std::vector<vertex3d> seen(20);
  for (int f = 0; f < 20; ++f) {
    const vertex3d q = world_to_frame(bufp->positions[f].get()) * centre;
    seen[f] = vertex3d(q.x / pixel, q.y / pixel, q.z);
    if (std::fabs(q.z) < radius - 1e-6) {
      contour c;
      c.closed = true;
      const double r = std::sqrt(radius * radius - q.z * q.z) / pixel;
      for (int i = 0; i < 128; ++i)
        c.vertices.emplace_back(seen[f].x + r * std::cos(2 * M_PI * i / 128),
                                seen[f].y + r * std::sin(2 * M_PI * i / 128));
      object(5).insert_at_frame(f, c);
    }
  }
  ASSERT_EQ(object(5).sets.size(), 9u);
  res->RES_SURFACE->read(nullptr)[5] = new surface_interp(1, 0, 0, false, 5, nullptr, from_contours, -1);
  ASSERT_GT(res->RES_SURFACE->read(nullptr)[5]->get_surf()->nt, 0);

  export_to(at("ball.nii.gz"), 0, 5);
  const std::vector<unsigned char> mask = gunzip(at("ball.nii.gz"));
  ASSERT_EQ(mask.size(), 352u + 64 * 64 * 20);
  int inner_frames = 0;
  for (int f = 0; f < 20; ++f) {
    SCOPED_TRACE(f);
    const unsigned char *frame = &mask[352 + 64 * 64 * f];
    const double d = seen[f].z;
    if (std::fabs(d) >= radius) {
      EXPECT_EQ(std::count(frame, frame + 64 * 64, 0), 64 * 64);
      continue;
    }
    if (std::fabs(d) > radius - 0.3) continue; // the end frames carry the caps
    ++inner_frames;
    const double r = std::sqrt(radius * radius - d * d) / pixel;
    int inside = 0, set = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const double from_centre = std::hypot(x + 0.5 - seen[f].x, y + 0.5 - seen[f].y);
        const unsigned char v = frame[y * 64 + x];
        ASSERT_TRUE(v == 0 || v == 6);
        set += v == 6;
        if (from_centre < r - 1.0) {
          EXPECT_EQ(v, 6) << x << ", " << y;
        }
        if (from_centre > r + 1.0) {
          EXPECT_EQ(v, 0) << x << ", " << y;
        }
        inside += from_centre < r;
      }
    // The pixels whose centres lie inside, as the disc's own: the surface's
    // cut, a polygon through the contours' points, runs a little inside the
    // circle, where a pixel more a row would be 2 r more.
    EXPECT_LE(set, inside);
    EXPECT_GE(set, inside - r / 2);
  }
  EXPECT_EQ(inner_frames, 7);
}

// An object contoured on three neighbouring frames: its mask holds each
// contour's area on each of them, the end frames included, whether the
// surface covers its ends beyond the data's frames or ends on them.
TEST_F(voxel_export, a_mask_holds_every_contoured_frame_with_or_without_covered_ends) {
  ASSERT_NO_FATAL_FAILURE(load_ct20());
  install_surface_record();
  volume_object_hooks().surface_rows = &surface_rows;
  const double pixel = res->RES_XSCALE->read(nullptr), r = 18.0; // pixels
  const vertex3d centre =
      frame_to_world(bufp->positions[ct20_frame(10)].get()) * vertex3d(31.7 * pixel, 32.4 * pixel, 0);
  std::vector<int> frames;
  std::vector<double> areas;
  for (int k : {9, 10, 11}) {
    const int f = ct20_frame(k);
    ASSERT_GE(f, 0);
    const vertex3d q = world_to_frame(bufp->positions[f].get()) * centre;
    contour c;
    c.closed = true;
    for (int i = 0; i < 128; ++i)
      c.vertices.emplace_back(q.x / pixel + r * std::cos(2 * M_PI * i / 128),
                              q.y / pixel + r * std::sin(2 * M_PI * i / 128));
    object(5).insert_at_frame(f, c);
    frames.push_back(f);
    areas.push_back(0.5 * 128 * r * r * std::sin(2 * M_PI / 128)); // the polygon's area
  }
  for (const bool cover : {false, true}) {
    SCOPED_TRACE(cover ? "ends covered" : "ends on the contoured frames");
    delete res->RES_SURFACE->read(nullptr)[5];
    res->RES_SURFACE->read(nullptr)[5] = new surface_interp(1, 0, 0, cover, 5, nullptr, from_contours, -1);
    ASSERT_GT(res->RES_SURFACE->read(nullptr)[5]->get_surf()->nt, 0);
    export_to(at("three.nii.gz"), 0, 5);
    const std::vector<unsigned char> mask = gunzip(at("three.nii.gz"));
    ASSERT_EQ(mask.size(), 352u + 64 * 64 * 20);
    for (size_t k = 0; k < frames.size(); ++k) {
      const unsigned char *frame = &mask[352 + 64 * 64 * (size_t)frames[k]];
      const long set = std::count(frame, frame + 64 * 64, 6);
      std::printf("%s: frame %d holds %ld voxels, its contour %.1f pixels\n", cover ? "covered" : "not covered",
                  frames[k], set, areas[k]);
      EXPECT_NEAR((double)set, areas[k], 0.05 * areas[k]) << "frame " << frames[k];
    }
  }
}

// Contours drawn on frames 1 to 8 of a volume turned about two axes, with
// pixels of 0.6 x 0.45 mm, read from a file made with nibabel and skimage
// together with each contour's area and its pixel-centre rasterization.
struct oblique_contour {
  long object;
  int frame;
  contour shape;
  double area = 0;  // pixels
  long centres = 0; // pixels whose centres lie inside
};

std::vector<oblique_contour> read_oblique_contours(const std::string &path) {
  std::vector<oblique_contour> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string key;
    long object;
    int frame;
    ls >> key >> object >> frame;
    if (key == "contour") {
      oblique_contour c{object, frame, contour()};
      c.shape.closed = true;
      double x, y;
      while (ls >> x >> y)
        c.shape.vertices.emplace_back(x, y);
      out.push_back(std::move(c));
    } else if (key == "area" && !out.empty()) {
      ls >> out.back().area >> out.back().centres;
    }
  }
  return out;
}

// What a mask and the label volume hold of each drawn contour.
struct contour_voxels {
  long mask = 0, labels = 0;
  double cut = 0; // the area of the surface's own cut with the frame, pixels
};

// Every contoured frame of a mask or label volume holds its contour's area on
// a volume turned about two axes as on the same grid unturned, the end frames
// included; the pixels taken are those whose centres lie inside, so a small
// contour is not grown by a pixel a row.
TEST_F(voxel_export, masks_and_labels_of_an_oblique_volume_hold_each_contour_by_pixel_centres) {
  const std::vector<oblique_contour> drawn = read_oblique_contours(vtest::data("objects/oblique_masks.expect"));
  ASSERT_EQ(drawn.size(), 3u * 8);
  install_surface_record();
  for (const bool cover : {false, true}) {
    SCOPED_TRACE(cover ? "ends covered" : "ends on the contoured frames");
    std::map<std::string, std::vector<contour_voxels>> found;
    for (const char *source : {"straight", "oblique"}) {
      SCOPED_TRACE(source);
      ASSERT_NO_FATAL_FAILURE(load(std::string("objects/") + source + "_masks.nii.gz"));
      const long w = res->RES_BUF_WIDTH->read(nullptr), h = res->RES_BUF_HEIGHT->read(nullptr);
      ASSERT_EQ(w, 40);
      ASSERT_EQ(h, 36);
      ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 10);
      volume_object_hooks().surface_rows = &surface_rows;
      for (const oblique_contour &c : drawn)
        object(c.object).insert_at_frame(c.frame, c.shape);
      for (long o : {2, 4, 6}) {
        res->RES_SURFACE->read(nullptr)[o] = new surface_interp(1, 0, 0, cover, o, nullptr, from_contours, -1);
        ASSERT_GT(res->RES_SURFACE->read(nullptr)[o]->get_surf()->nt, 0);
      }
      const size_t frame_bytes = (size_t)(w * h);
      export_to(at("labels.nii.gz"), 0, -1);
      const std::vector<unsigned char> labels = gunzip(at("labels.nii.gz"));
      ASSERT_EQ(labels.size(), 352 + frame_bytes * 10);
      std::map<long, std::vector<unsigned char>> masks;
      for (long o : {2, 4, 6}) {
        export_to(at("mask.nii.gz"), 0, (int)o);
        masks[o] = gunzip(at("mask.nii.gz"));
        ASSERT_EQ(masks[o].size(), labels.size());
      }
      for (const oblique_contour &c : drawn) {
        const size_t first = 352 + frame_bytes * (size_t)c.frame;
        const unsigned char value = (unsigned char)(c.object + 1);
        contour_voxels v;
        v.mask = std::count(&masks[c.object][first], &masks[c.object][first] + frame_bytes, value);
        v.labels = std::count(&labels[first], &labels[first] + frame_bytes, value);
        const auto cut = res->RES_SURFACE->read(nullptr)[c.object]->intersection_contour(c.frame, nullptr, 1, 0.0, 0.0);
        for (const contour &k : cut->contours)
          v.cut += std::fabs(k.area());
        found[source].push_back(v);
      }
    }
    for (size_t k = 0; k < drawn.size(); ++k) {
      const oblique_contour &c = drawn[k];
      const contour_voxels &v = found["oblique"][k], &square = found["straight"][k];
      SCOPED_TRACE(testing::Message() << "object " << c.object << ", frame " << c.frame);
      std::printf("%s: object %ld, frame %d holds %ld voxels (%ld unturned), its contour %.1f pixels, %ld by "
                  "centres, the surface's cut %.1f\n",
                  cover ? "covered" : "not covered", c.object, c.frame, v.mask, square.mask, c.area, c.centres, v.cut);
      EXPECT_EQ(v.labels, v.mask); // the objects lie apart
      EXPECT_NEAR((double)v.mask, (double)square.mask, 1.0);
      if (c.object == 4) {
        // 3.2 pixels across: the surface's own rounding moves a pixel or two,
        // where a pixel more a row would be three or four.
        EXPECT_GE((double)v.mask, 0.75 * (double)c.centres);
        EXPECT_LE(v.mask, c.centres + 1);
        continue;
      }
      // Pixel counts of a shape 10.6 pixels across: a twentieth of a pixel
      // that the surface runs inside its contour moves a whole arc of centres.
      const double near = c.object == 2 ? 0.03 : 0.04;
      // A covered end lies a little inside its contour, on a turned volume
      // as on an unturned one: there the mask follows the surface's cut.
      const bool covered_end = cover && (c.frame == 1 || c.frame == 8);
      if (!covered_end) {
        // The pixels whose centres lie inside the contour, as skimage takes them.
        EXPECT_NEAR((double)v.mask, (double)c.centres, near * (double)c.centres);
        EXPECT_NEAR((double)v.mask, c.area, 0.05 * c.area);
      }
      // The surface's cut with a frame it does not end on.
      if (cover || (c.frame != 1 && c.frame != 8)) {
        EXPECT_NEAR((double)v.mask, v.cut, near * v.cut);
      }
    }
  }
}

TEST_F(voxel_export, refusals_write_nothing) {
  ASSERT_NO_FATAL_FAILURE(load_ct20());
  res->RES_ZSCALE->write(0.0);
  base_res_t::make_pending_writes_happen();
  EXPECT_FALSE(export_to(at("irregular.nii"), 0));
  EXPECT_TRUE(logged("Only regular data arrays can be saved in this format.\nTry using 'export resliced data' first."));
  EXPECT_FALSE(std::filesystem::exists(at("irregular.nii")));
}

TEST_F(voxel_export, failures_keep_the_old_file) {
  ASSERT_NO_FATAL_FAILURE(load_ct20());
  vtest::spit(at("old.nii"), std::string("old"));
  atomic_file_fault = [](atomic_step step, const wxString &) { return step == atomic_step::rename; };
  EXPECT_FALSE(export_to(at("old.nii"), 0));
  atomic_file_fault = nullptr;
  EXPECT_TRUE(
      logged(wxString::Format("Couldn't write NIfTI file '%s': Input/output error.\n", at("old.nii")).utf8_string()));
  const std::vector<unsigned char> old = vtest::slurp(at("old.nii"));
  EXPECT_EQ(std::string(old.begin(), old.end()), "old");

  // A frame without pixels refuses the export before anything is written.
  bufp->images[3] = cip_t();
  EXPECT_FALSE(export_to(at("old.nii"), 1));
  EXPECT_TRUE(logged("Frame 3 holds no image data to export."));
  EXPECT_EQ(vtest::slurp(at("old.nii")), old);
}

// A write that fails while the frames stream out (a full disk) is reported,
// not taken for a cancel, plain or through gzip.
bool any_write_fails(atomic_step step, const wxString &) { return step == atomic_step::write; }
bool gzip_writes_fail(atomic_step step, const wxString &target) {
  return step == atomic_step::write && target.EndsWith(".gz");
}

TEST_F(voxel_export, a_write_failing_midway_is_reported_and_keeps_the_old_file) {
  ASSERT_NO_FATAL_FAILURE(load_ct20());
  struct failing_write {
    const char *name;
    int format;
    bool (*fault)(atomic_step, const wxString &);
    const char *message;
    const char *reported; // the file named in the message
  };
  // The fault hook fails the step with EIO.
  const char *nifti = "Couldn't write NIfTI file '%s': Input/output error.\n",
             *nrrd = "Couldn't write NRRD file '%s': Input/output error.\n";
  for (const failing_write &c : {failing_write{"old.nii", 0, any_write_fails, nifti, "old.nii"},
                                 {"old.nrrd", 1, any_write_fails, nrrd, "old.nrrd"},
                                 {"old.nii.gz", 0, any_write_fails, nifti, "old.nii.gz"},
                                 {"old.nhdr", 1, gzip_writes_fail, nrrd, "old.raw.gz"}}) {
    SCOPED_TRACE(c.name);
    log->clear();
    vtest::spit(at(c.name), std::string("old"));
    vtest::spit(at(c.reported), std::string("old"));
    atomic_file_fault = c.fault;
    EXPECT_FALSE(export_to(at(c.name), c.format));
    atomic_file_fault = nullptr;
    EXPECT_TRUE(logged(wxString::Format(c.message, at(c.reported)).utf8_string()));
    for (const char *name : {c.name, c.reported}) {
      const std::vector<unsigned char> old = vtest::slurp(at(name));
      EXPECT_EQ(std::string(old.begin(), old.end()), "old") << name;
    }
  }
}

TEST_F(voxel_export, nifti1_refuses_sizes_its_header_cannot_hold) {
  ASSERT_NO_FATAL_FAILURE(load("objects/wide.nii.gz"));
  ASSERT_EQ(res->RES_BUF_WIDTH->read(nullptr), 32768);
  ASSERT_NE(res->RES_ZSCALE->read(nullptr), 0);
  vtest::spit(at("old.nii.gz"), std::string("old"));
  export_to(at("old.nii.gz"), 0);
  EXPECT_TRUE(logged("This data is too large for a NIfTI-1 file: at most 32767 pixels across, 32767 rows and 32767 "
                     "frames can be saved."));
  const std::vector<unsigned char> old = vtest::slurp(at("old.nii.gz"));
  EXPECT_EQ(std::string(old.begin(), old.end()), "old");
  export_to(at("new.nii"), 0);
  EXPECT_FALSE(std::filesystem::exists(at("new.nii")));

  // NRRD has no such limit.
  log->clear();
  export_to(at("wide.nrrd"), 1);
  EXPECT_TRUE(log->entries().empty());
  const std::vector<unsigned char> nrrd = vtest::slurp(at("wide.nrrd"));
  const std::string text(nrrd.begin(), nrrd.end());
  EXPECT_NE(text.find("sizes: 32768 2 2\n"), std::string::npos);
  EXPECT_EQ(nrrd.size(), text.find("\n\n") + 2 + 32768 * 2 * 2);
}

// The surface double, slowed on frame 0 past the quarter second after which
// the progress dialog appears.
bool slow_discs(long object, int frame, std::vector<std::vector<int32_t>> *rows) {
  if (frame == 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return discs(object, frame, rows);
}

TEST_F(voxel_export, a_cancelled_export_leaves_no_file_behind) {
  ASSERT_NO_FATAL_FAILURE(load_ct20());
  volume_object_hooks().surface_rows = &slow_discs;
  port.keep_going = false;
  vtest::spit(at("old.nii"), std::string("old"));
  for (const auto &[name, format] : {std::pair{"old.nii", 0}, {"new.nii.gz", 0}, {"new.nhdr", 1}}) {
    SCOPED_TRACE(name);
    const size_t dialogs = port.progress_titles.size();
    EXPECT_FALSE(export_to(at(name), format, 5));
    ASSERT_EQ(port.progress_titles.size(), dialogs + 1);
    EXPECT_EQ(port.progress_titles.back(), "Exporting data");
    EXPECT_EQ(port.progress_ended, (int)dialogs + 1);
  }
  const std::vector<unsigned char> old = vtest::slurp(at("old.nii"));
  EXPECT_EQ(std::string(old.begin(), old.end()), "old");
  // Nothing else in the folder: no new file, no temporary left over.
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(at("")))
    if (entry.path().filename().string() != "ct20") names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"old.nii"});
  EXPECT_TRUE(log->entries().empty());
}

} // namespace
