// Loading a chosen file or directory series: numbered runs, volume files, the
// data-file name and its refusal, skipped frames, and the memory rule. Files
// are copies of the pydicom, nibabel and ImageMagick fixtures
// (tests/data/make/).

#include "series_fixture.h"

#include "support/made_files.h"

#include "core/dynabuf.h"
#include "volume/data_file.h"
#include "volume/image_frame_hooks.h"
#include "volume/open_messages.h"
#include "volume/series_load.h"
#include "volume/volume_stream.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

namespace fs = std::filesystem;

class series_load : public series_fixture {
protected:
  // The 16-bit pixels of every loaded frame.
  static std::vector<std::vector<unsigned short>> frames16() {
    std::vector<std::vector<unsigned short>> out;
    for (const cip_t &im : bufp->images)
      out.emplace_back(im.ptr->pixels16, im.ptr->pixels16 ? im.ptr->pixels16 + im.ptr->size : nullptr);
    return out;
  }
  // `ended`: the file that ends, where that is another than the one read.
  static std::string ended_early(long read, long of, const std::string &path, const std::string &ended = "") {
    return (ended.empty() ? std::string("The file") : "The file '" + ended + "'") + " ends early: only " +
           std::to_string(read) + " of " + std::to_string(of) + " frames were read from '" + path + "'.";
  }
  bool said_different_series() const {
    for (const captured_log &e : log->entries())
      if (e.text.find("in a different series") != std::string::npos) return true;
    return false;
  }
  // img_0040.png to img_0045.png in the folder "run".
  void put_png_run() {
    for (int k = 40; k <= 45; ++k) {
      const std::string name = wxString::Format("img_%04d.png", k).ToStdString();
      put("image/run/" + name, "run/" + name);
    }
  }
};

TEST(series_names, data_file_name_follows_the_source) {
  struct name_case {
    const char *source;
    bool is_dir;
    long series;
    const char *data;
  };
  for (const name_case c :
       {name_case{"/data/study/ct1", true, 2, "/data/study/ct1_2.dq"},
        name_case{"/data/scan.nii", false, 0, "/data/scan.dq"}, name_case{"/data/scan", false, 0, "/data/scan.dq"},
        name_case{"/data/series.2", true, 0, "/data/series.2_0.dq"},
        name_case{"/data/ct2.nii.gz", false, 0, "/data/ct2.nii.dq"}})
    EXPECT_EQ(data_file_name(wxFileName(c.source), c.is_dir, c.series).GetFullPath(), c.data) << c.source;
}

TEST_F(series_load, numbered_run_counts_down_and_up_from_the_chosen_number) {
  put_png_run();
  numbered_run run;
  ASSERT_TRUE(find_numbered_run(at("run/img_0042.png"), &run));
  EXPECT_EQ(run.number, 42);
  EXPECT_EQ(run.lo, 40);
  EXPECT_EQ(run.hi, 46);
  EXPECT_EQ(run.first, at("run/img_0040.png"));

  // The digits may name a folder: series1 and series3 hold the neighbours.
  for (const char *d : {"s/series1", "s/series2", "s/series3"})
    put("dicom/ct/IM0001.dcm", std::string(d) + "/scan.dcm");
  ASSERT_TRUE(find_numbered_run(at("s/series2/scan.dcm"), &run));
  EXPECT_EQ(run.lo, 1);
  EXPECT_EQ(run.hi, 4);
  EXPECT_EQ(run.first, at("s/series1/scan.dcm"));

  EXPECT_FALSE(find_numbered_run("/no/digits/here.png", &run));
}

TEST_F(series_load, middle_file_of_a_run_loads_the_whole_run) {
  put_png_run();
  const long raised = res->IM->write_count;
  ASSERT_EQ(load(at("run/img_0042.png")), 1) << log->dump();
  EXPECT_EQ(res->RES_BUF_FRAMES->value, 6);
  ASSERT_EQ(bufp->images.size(), 6u);
  for (size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(bufp->images[k].ptr->pixels[0], 10 * k + 1) << k;
    EXPECT_EQ(bufp->images[k].ptr->pixels16, nullptr); // 8-bit data
  }
  EXPECT_TRUE(bufp->positions.empty()); // images carry no positions
  EXPECT_EQ(stamps(), (std::vector<uint64_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(frame_list(), (std::vector<long>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(res->RES_ASCII_FILENAME->value.GetFullPath(), at("run/img_0042.dq"));
  EXPECT_EQ(res->RES_BIN_IM_FILENAME->value, "img_0040.png");
  EXPECT_EQ(res->RES_FRAME_SIZE->value, 48);
  EXPECT_EQ(res->IM->write_count, raised + 1);
  EXPECT_FALSE(warned()) << log->dump();
}

TEST_F(series_load, volume_file_with_digits_is_one_volume) {
  put("nifti/ct_int16.nii.gz", "v/ct1.nii.gz");
  put("nifti/ct_int16.nii.gz", "v/ct2.nii.gz");
  ASSERT_EQ(load(at("v/ct2.nii.gz")), 1) << log->dump();
  EXPECT_EQ(res->RES_BUF_FRAMES->value, 5);
  EXPECT_EQ(bufp->images.size(), 5u);
  EXPECT_EQ(res->RES_BIN_IM_FILENAME->value, "ct2.nii.gz");
  EXPECT_EQ(res->RES_ASCII_FILENAME->value.GetFullPath(), at("v/ct2.nii.dq"));
  EXPECT_FALSE(warned()) << log->dump();
}

TEST_F(series_load, existing_data_file_refuses_after_the_choice) {
  put_all({{"dicom/ct/IM0001.dcm", "study/ct1/IM0001.dcm"}, {"dicom/ct/IM0002.dcm", "study/ct1/IM0002.dcm"}});
  vtest::spit(at("study/ct1_0.dq"), std::string("RES_BUF_FRAMES 2\n"));
  EXPECT_EQ(load(at("study/ct1")), 0);
  EXPECT_TRUE(log->has(wxLOG_Warning, "This data has already been converted to Dorvanix format. Please load "
                                      "'ct1_0.dq' instead."))
      << log->dump();
  EXPECT_EQ(dir_info.size(), 1u);
  EXPECT_TRUE(bufp->images.empty());
  EXPECT_EQ(res->RES_BUF_FRAMES->value, 0);
}

TEST_F(series_load, interleaved_folder_series_keeps_the_gaps_without_a_warning) {
  put_all({{"dicom/ct/IM0001.dcm", "mix/a1.dcm"},
           {"dicom/other_series.dcm", "mix/a2.dcm"},
           {"dicom/ct/IM0002.dcm", "mix/a3.dcm"},
           {"dicom/other_series.dcm", "mix/a4.dcm"},
           {"dicom/ct/IM0003.dcm", "mix/a5.dcm"}});
  port.choices = {0};
  ASSERT_EQ(load(at("mix")), 1) << log->dump();
  EXPECT_EQ(res->RES_BUF_FRAMES->value, 3);
  EXPECT_EQ(stamps(), (std::vector<uint64_t>{0, 2, 4}));
  EXPECT_EQ(frame_list(), (std::vector<long>{0, 2, 4}));
  ASSERT_EQ(bufp->positions.size(), 3u);
  // The tables were compacted: entry j belongs to the j-th frame kept.
  ASSERT_EQ(dicom_utility::table_frames(), 3);
  for (size_t j = 0; j < 3; ++j)
    for (int k = 0; k < 6; ++k)
      EXPECT_FLOAT_EQ(dicom_utility::dicom_pos[j][k], bufp->positions[j][k]) << j << " " << k;
  EXPECT_FLOAT_EQ(bufp->positions[2][2] - bufp->positions[0][2], 0.5f); // 2.5 mm apart, twice
  EXPECT_EQ(res->RES_BIN_IM_FILENAME->value, "mix");
  EXPECT_FALSE(warned()) << log->dump();
}

// Slices of a folder's series whose pixels no reading here takes, each file
// whole (compressed as JPEG-LS, pixel data holding half a frame, 32 bits a
// sample, no JPEG stream where one is declared), are skipped, each said by
// its reader: the slices after them are read in their places. Before, the
// first of them ended the load, said to be a file that ends early. The files
// are made by tests/data/make/make_refused_slices.py (pydicom, dcmcjpls).
TEST_F(series_load, slices_of_a_series_no_reading_takes_are_skipped_not_taken_for_its_end) {
  std::string made_out;
  const fs::path made = make_files("make_refused_slices.py", "refused_slices", &made_out);
  ASSERT_FALSE(made.empty()) << made_out;
  ASSERT_EQ(load((made / "plain").string()), 1) << log->dump();
  const std::vector<std::vector<unsigned short>> plain = frames16();
  ASSERT_EQ(plain.size(), 8u);
  clear_static_resources();
  log->clear();

  ASSERT_EQ(load((made / "refused").string()), 1) << log->dump();
  EXPECT_EQ(frame_list(), (std::vector<long>{0, 2, 4, 7}));
  const std::vector<std::vector<unsigned short>> kept = frames16();
  ASSERT_EQ(kept.size(), 4u);
  for (size_t k = 0; k < kept.size(); ++k)
    EXPECT_EQ(kept[k], plain[(size_t)frame_list()[k]]) << "frame " << k;
  EXPECT_FALSE(log->contains("ends early")) << log->dump();
  // The first refusal names its file and why.
  EXPECT_TRUE(log->contains((made / "refused" / "IM0002.dcm").string() +
                            " gives Transfer Syntax UID 1.2.840.10008.1.2.4.80 (JPEG-LS Lossless)"))
      << log->dump();
  fs::remove_all(made);
}

TEST_F(series_load, foreign_file_in_a_numbered_run_is_skipped_with_a_warning) {
  put_all({{"dicom/ct/IM0001.dcm", "n/s0001.dcm"},
           {"dicom/other_series.dcm", "n/s0002.dcm"},
           {"dicom/ct/IM0003.dcm", "n/s0003.dcm"}});
  ASSERT_EQ(load(at("n/s0001.dcm")), 1) << log->dump();
  EXPECT_TRUE(log->has(wxLOG_Warning, "Loaded 2 frames of data with size 32 x 32.\nIgnored a further 1 frames in a "
                                      "different series, or with different sizes or scales.\n"))
      << log->dump();
  EXPECT_EQ(res->RES_BUF_FRAMES->value, 2);
  EXPECT_EQ(stamps(), (std::vector<uint64_t>{0, 2}));
  EXPECT_EQ(frame_list(), (std::vector<long>{0, 2}));
  ASSERT_EQ(dicom_utility::table_frames(), 2);
  EXPECT_FLOAT_EQ(dicom_utility::dicom_pos[1][2], bufp->positions[1][2]);
}

TEST_F(series_load, multi_frame_file_is_read_alone_beside_numbered_files) {
  // Files numbered just below and above the chosen one would make a run.
  struct alone_case {
    const char *file, *chosen, *other, *below, *above;
    long frames;
  };
  for (const alone_case c :
       {alone_case{"dicom/mf40.dcm", "m/mf40.dcm", "dicom/ct/IM0001.dcm", "m/mf39.dcm", "m/mf41.dcm", 40},
        alone_case{"image/stack100.tif", "t/stack100.tif", "image/grey8.tif", "t/stack99.tif", "t/stack101.tif",
                   100}}) {
    put_all({{c.file, c.chosen}, {c.other, c.below}, {c.other, c.above}});
    log->clear();
    ASSERT_EQ(load(at(c.chosen)), 1) << log->dump();
    EXPECT_EQ(res->RES_BUF_FRAMES->value, c.frames) << c.chosen;
    EXPECT_EQ((long)bufp->images.size(), c.frames) << c.chosen;
    EXPECT_EQ(res->RES_BIN_IM_FILENAME->value, wxFileName(c.chosen).GetFullName());
    EXPECT_FALSE(warned()) << log->dump();
    clear_static_resources();
  }
  // The frames of the DICOM file each have their own position, 1 mm apart.
  ASSERT_EQ(load(at("m/mf40.dcm")), 1) << log->dump();
  EXPECT_NEAR(bufp->positions[39][2] - bufp->positions[0][2], 3.9f, 1e-4);
}

TEST_F(series_load, data_file_of_a_multi_frame_file_reopens_it_alone) {
  install_image_frame_hooks();
  for (const char *file : {"dicom/mf40.dcm", "image/stack100.tif"}) {
    SCOPED_TRACE(file);
    const std::string ext = fs::path(file).extension().string();
    put(file, "r/mf40" + ext);
    // Numbered neighbours of another kind: reading frame 1 from mf41 would be wrong.
    put(ext == ".dcm" ? "dicom/ct/IM0001.dcm" : "image/grey8.tif", "r/mf41" + ext);
    ASSERT_EQ(load(at("r/mf40" + ext)), 1) << log->dump();
    std::vector<std::vector<unsigned char>> loaded;
    for (const cip_t &im : bufp->images) {
      im.update();
      loaded.emplace_back(im.ptr->pixels, im.ptr->pixels + im.ptr->size);
    }
    ASSERT_TRUE(try_write_dorvanix_file(at("r/mf40.dq"))) << log->dump();
    clear_static_resources();
    base_res_t::make_pending_writes_happen();

    log->clear();
    ASSERT_TRUE(try_read_dorvanix_file(at("r/mf40.dq"))) << log->dump();
    ASSERT_EQ(bufp->images.size(), loaded.size());
    for (size_t i = 0; i < loaded.size(); ++i) {
      bufp->images[i].update();
      const cip_t &im = bufp->images[i];
      EXPECT_TRUE(std::equal(loaded[i].begin(), loaded[i].end(), im.ptr->pixels)) << "frame " << i;
    }
    clear_static_resources();
    base_res_t::make_pending_writes_happen();
    fs::remove(at("r/mf40.dq"));
  }
}

// A volume file cut inside a slice keeps the slices before the cut, read as
// the whole file gives them, and says the file ends early: one slice fails,
// not every slice after it.
TEST_F(series_load, a_volume_file_cut_short_keeps_the_frames_before_the_cut) {
  struct cut_case {
    const char *fixture, *name; // the file read, and the data file cut when it is another
    const char *data, *data_name;
    size_t slice_bytes, slices, keep_slices; // the cut falls half a slice after keep_slices
  };
  const cut_case cases[] = {
      {"nifti/ct_int16.nii", "ct.nii", nullptr, nullptr, 16 * 12 * 2, 5, 2},
      {"nrrd/ct_short.nrrd", "ct.nrrd", nullptr, nullptr, 16 * 12 * 2, 5, 2},
      {"mhd/ct_short.mhd", "ct_short.mhd", "mhd/ct_short.raw", "ct_short.raw", 16 * 12 * 2, 5, 3},
      {"dicom/mf40.dcm", "mf40.dcm", nullptr, nullptr, 16 * 16 * 2, 40, 10},
  };
  for (const cut_case &c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string path = put(c.fixture, c.name);
    if (c.data) put(c.data, c.data_name);
    ASSERT_EQ(load(path), 1) << log->dump();
    ASSERT_EQ(res->RES_BUF_FRAMES->value, (long)c.slices);
    const std::vector<std::vector<unsigned short>> whole = frames16();
    clear_static_resources();
    log->clear();

    // The pixel data lie at the end of the file that holds them.
    const std::string cut_file = at(c.data ? c.data_name : c.name);
    std::vector<unsigned char> bytes = vtest::slurp(cut_file);
    bytes.resize(bytes.size() - c.slice_bytes * c.slices + c.slice_bytes * c.keep_slices + c.slice_bytes / 2);
    vtest::spit(cut_file, bytes);
    ASSERT_EQ(load(path), 1) << log->dump();
    EXPECT_EQ(res->RES_BUF_FRAMES->value, (long)c.keep_slices);
    const std::vector<std::vector<unsigned short>> kept = frames16();
    ASSERT_EQ(kept.size(), c.keep_slices);
    for (size_t k = 0; k < kept.size(); ++k)
      EXPECT_EQ(kept[k], whole[k]) << "frame " << k;
    EXPECT_TRUE(log->has(wxLOG_Warning,
                         ended_early((long)c.keep_slices, (long)c.slices, path, c.data ? cut_file : std::string())))
        << log->dump();
    EXPECT_FALSE(said_different_series()) << log->dump();
    // Said once, by the load; the DICOM reader names the file's damaged pixel
    // data too, where the others gave a refusal that named no file.
    size_t warnings = 0;
    for (const captured_log &e : log->entries())
      warnings += e.level <= wxLOG_Warning;
    EXPECT_EQ(warnings, std::string(c.fixture).rfind("dicom/", 0) == 0 ? 2u : 1u) << log->dump();
    clear_static_resources();
  }
}

// A compressed volume of 300 slices cut to a third of its bytes: the load
// inflates what is there once, as the whole file's load does, so it takes less
// time than that load, however loaded the machine.
TEST_F(series_load, a_compressed_volume_cut_short_is_inflated_once) {
  const std::string whole = at("ct300.nii.gz"), cut = at("ct300_cut.nii.gz");
  const std::string script =
      "import nibabel as nib, numpy as np\n"
      "rng = np.random.default_rng(75)\n"
      "y, x = np.mgrid[0:128, 0:128] / 127.0 * 2 - 1\n"
      "v = np.full((128, 128, 300), -1000.0)\n"
      "for k in range(300):\n"
      "    body = (x / 0.9) ** 2 + (y / 0.7) ** 2 < 1\n"
      "    bone = (x - 0.3 * np.sin(k / 40)) ** 2 + y ** 2 < 0.05\n"
      "    v[:, :, k][body] = 40\n"
      "    v[:, :, k][bone] = 1200\n"
      "v += rng.normal(0, 15, v.shape)\n"
      "nib.save(nib.Nifti1Image(np.round(v).astype(np.int16), np.diag([0.8, 0.8, 1.0, 1.0])), '" +
      whole + "')\n";
  vtest::spit(at("make.py"), script);
  ASSERT_EQ(std::system(("/usr/bin/python3 " + at("make.py")).c_str()), 0);
  std::vector<unsigned char> bytes = vtest::slurp(whole);
  bytes.resize(bytes.size() / 3);
  vtest::spit(cut, bytes);

  // The faster of two loads of each, alternating, and the inflations each opened.
  auto load_timed = [&](const std::string &path, long *opens) {
    clear_static_resources();
    log->clear();
    const long before = volume_stream::compressed_opens;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(load(path), 1) << log->dump();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    *opens = volume_stream::compressed_opens - before;
    return took.count();
  };
  long whole_opens = 0, cut_opens = 0;
  double whole_time = 1e9, cut_time = 1e9;
  for (int pass = 0; pass < 2; ++pass) {
    whole_time = std::min(whole_time, load_timed(whole, &whole_opens));
    ASSERT_EQ(res->RES_BUF_FRAMES->value, 300);
    cut_time = std::min(cut_time, load_timed(cut, &cut_opens));
  }
  const long read = res->RES_BUF_FRAMES->value;
  std::printf("whole file: %.3f s, %ld inflations; cut to a third: %.3f s, %ld inflations, %ld of 300 frames\n",
              whole_time, whole_opens, cut_time, cut_opens, read);
  EXPECT_GT(read, 50);
  EXPECT_LT(read, 150);
  EXPECT_LE(cut_opens, whole_opens);
  EXPECT_LT(cut_time, 2 * whole_time);
  EXPECT_TRUE(log->has(wxLOG_Warning, ended_early(read, 300, cut))) << log->dump();
  EXPECT_FALSE(said_different_series()) << log->dump();
}

TEST_F(series_load, memory_shortage_keeps_95_percent_of_a_file) {
  put("dicom/mf40.dcm", "mem/mf40.dcm");
  series_alloc_fault = [](long frame) { return frame == 20; };
  ASSERT_EQ(load(at("mem/mf40.dcm")), 1) << log->dump();
  EXPECT_TRUE(log->has(wxLOG_Warning, "Only sufficient memory to load 19 frames of data with size 16 x 16.\nIgnored a "
                                      "further 21 frames.\n"))
      << log->dump();
  EXPECT_EQ(res->RES_BUF_FRAMES->value, 19);
  EXPECT_EQ(bufp->images.size(), 19u);
  EXPECT_EQ(bufp->positions.size(), 19u);
  EXPECT_EQ(bufp->timestamps.size(), 19u);
  EXPECT_EQ(frame_list().size(), 19u);
  EXPECT_EQ(dicom_utility::table_frames(), 19);
}

TEST_F(series_load, memory_shortage_in_a_folder_keeps_every_frame_read) {
  put_ct20("ct20");
  series_alloc_fault = [](long frame) { return frame == 5; };
  ASSERT_EQ(load(at("ct20")), 1) << log->dump();
  EXPECT_EQ(res->RES_BUF_FRAMES->value, 5);
  EXPECT_EQ(bufp->images.size(), 5u);
  EXPECT_EQ(frame_list().size(), 5u);
  EXPECT_FALSE(warned()) << log->dump();
}

TEST_F(series_load, memory_shortage_that_keeps_nothing_fails) {
  put("dicom/mf40.dcm", "mem/mf40.dcm");
  series_alloc_fault = [](long frame) { return frame == 1; };
  EXPECT_EQ(load(at("mem/mf40.dcm")), 0);
  EXPECT_TRUE(log->has(wxLOG_Warning, "Only sufficient memory to load 0 frames of data with size 16 x 16.\nIgnored a "
                                      "further 40 frames.\n"))
      << log->dump();
  EXPECT_TRUE(bufp->images.empty());
}

TEST_F(series_load, file_no_reader_knows_fails_with_the_warning) {
  vtest::spit(at("notes.txt"), std::string("not an image\n"));
  EXPECT_EQ(load(at("notes.txt")), 0);
  EXPECT_TRUE(log->has(wxLOG_Warning, image_data_refusal(wxString::FromUTF8(at("notes.txt"))).utf8_string()))
      << log->dump();
  EXPECT_EQ(res->RES_BUF_FRAMES->value, 0);
}

// A numbered run of one-page grey TIFF files, 8- and 16-bit, that tifffile
// wrote: chosen as a folder or as one of its files it loads every frame as
// tifffile reads it, and the data file saved from it opens them all again.
TEST_F(series_load, a_numbered_run_of_single_page_tiffs_loads_every_frame) {
  install_image_frame_hooks();
  for (int bits : {8, 16}) {
    const std::string folder = "tiff" + std::to_string(bits), truth_file = at(folder + ".truth");
    ASSERT_EQ(std::system(("/usr/bin/python3 " + vtest::data("make/make_tiff_run.py") + " " + at(folder) + " " +
                           std::to_string(bits) + " " + truth_file)
                              .c_str()),
              0);
    const std::vector<unsigned char> truth = vtest::slurp(truth_file);
    const size_t frame_bytes = 24 * 16 * (bits / 8);
    ASSERT_EQ(truth.size(), 5 * frame_bytes);
    // Frame k as loaded, in the bytes tifffile gave.
    const auto loaded = [&](size_t k) {
      const shared_image &im = *bufp->images[k].ptr;
      const unsigned char *p = bits == 8 ? im.pixels : reinterpret_cast<const unsigned char *>(im.pixels16);
      return p ? std::vector<unsigned char>(p, p + frame_bytes) : std::vector<unsigned char>();
    };
    const auto expect_whole_run = [&] {
      ASSERT_EQ(res->RES_BUF_FRAMES->value, 5) << log->dump();
      ASSERT_EQ(bufp->images.size(), 5u);
      for (size_t k = 0; k < 5; ++k)
        EXPECT_EQ(loaded(k),
                  std::vector<unsigned char>(truth.begin() + k * frame_bytes, truth.begin() + (k + 1) * frame_bytes))
            << "frame " << k;
    };
    for (const std::string &chosen : {folder, folder + "/im_002.tif"}) {
      SCOPED_TRACE(chosen);
      log->clear();
      ASSERT_EQ(load(at(chosen)), 1) << log->dump();
      expect_whole_run();
      EXPECT_FALSE(warned()) << log->dump();
      const wxString data = res->RES_ASCII_FILENAME->value.GetFullPath();
      ASSERT_TRUE(try_write_dorvanix_file(data)) << log->dump();
      clear_static_resources();
      base_res_t::make_pending_writes_happen();
      log->clear();
      ASSERT_TRUE(try_read_dorvanix_file(data)) << log->dump();
      expect_whole_run();
      clear_static_resources();
      base_res_t::make_pending_writes_happen();
      fs::remove(data.utf8_string());
    }
  }
}

// Images the toolkit's handlers must not be given (ImageMagick's, with the
// field at fault changed; tests/data/make/make_fuzz_volume.py) are refused
// with a warning, never handed over.
TEST_F(series_load, images_the_toolkit_must_not_read_are_refused_with_a_warning) {
  const std::string unread = "@unread";
  struct refusal {
    const char *file, *message;
  };
  const refusal cases[] = {
      {"crlf_comment_maxval_zero.ppm", unread.c_str()},
      {"depth_3.bmp", unread.c_str()},
      {"depth_12.bmp", unread.c_str()},
      {"sixteen_bit.pgm", "The PNM image 'sixteen_bit.pgm' has 16-bit samples (maximum value 65535).\nKelmorant "
                          "reads PNM images of 8-bit samples only."},
  };
  for (const refusal &c : cases) {
    SCOPED_TRACE(c.file);
    log->clear();
    const auto path = put(std::string("fuzz/image_stack/") + c.file, c.file);
    EXPECT_EQ(load(path), 0);
    EXPECT_EQ(res->RES_BUF_FRAMES->value, 0);
    const std::string message =
        c.message == unread ? image_data_refusal(wxString::FromUTF8(path)).utf8_string() : c.message;
    const auto told = std::count_if(log->entries().begin(), log->entries().end(), [&](const captured_log &e) {
      return e.level == wxLOG_Warning && e.text == message;
    });
    EXPECT_EQ(told, 1) << log->dump();
  }
}

TEST_F(series_load, ct20_folder_loads_posed_frames_in_file_order) {
  put_ct20("ct20");
  ASSERT_EQ(load(at("ct20/")), 1) << log->dump(); // as a chooser may give it
  EXPECT_EQ(res->RES_BUF_FRAMES->value, 20);
  ASSERT_EQ(bufp->positions.size(), 20u);
  EXPECT_NE(bufp->images[0].ptr->pixels16, nullptr);
  EXPECT_EQ(res->RES_ASCII_FILENAME->value.GetFullPath(), at("ct20_0.dq"));
  EXPECT_EQ(res->RES_BIN_IM_FILENAME->value, "ct20");
  // Names are out of position order: files 1 and 2 lie 8 mm apart.
  EXPECT_NEAR(std::fabs(bufp->positions[0][2] - bufp->positions[1][2]), 0.8f, 1e-4);
  EXPECT_FALSE(warned()) << log->dump();
}

} // namespace
