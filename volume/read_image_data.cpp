// Ordinary images and TIFF volumes under the reader protocol: grey 8- and
// 16-bit TIFF pages through libtiff, everything else the toolkit can load
// averaged to 8-bit grey.

#include "resources/res_catalogue.h"
#include "volume/dicom_utility.h"
#include "volume/frame_identity.h"
#include "volume/frame_job.h"
#include "volume/image_toolkit.h"
#include "volume/raw_file.h"
#include "volume/reader_common.h"
#include "volume/tiff_description.h"
#include "volume/tiff_stack.h"
#include "volume/volume_limits.h"

#include <wx/log.h>
#include <wx/tokenzr.h>

#include <tiffio.h>

#include <algorithm>
#include <cstring>

namespace {

// The open TIFF: kept between frame reads so that page k follows page k-1
// with one directory step; closed at the last frame of a load and after
// every header read or classification.
tiff_stack tiff_state;

struct image_found {
  long width = 0, height = 0;
  double xsize = 0.01, ysize = 0.01; // cm
  double centre = 127, width_w = 256;
  bool multi = false;
  long pages = 1;
  bool has_pose = false;
  float pose[6] = {0, 0, 0, 0, 0, 0};
  bool window_unusable = false; // the file's window was left out
  tiff_frames counted;          // a header read's count of a TIFF's frames
  bool cut_short = false;       // a frame read of a JPEG whose end is missing
  // Why a TIFF's frames are refused: samples of a SampleFormat that is not
  // read, signed samples of a page that is not grey, or grey samples of 16
  // bits (or signed) beside other samples than one alpha sample.
  int sample_format = 0;
  bool signed_colour = false, grey_other_samples = false;
  tiff_kind refused_kind;
  int refused_samples = 0;
  declared_samples wide; // samples of more than 8 bits, kept from the toolkit
  std::string pnm_kind;  // the magic number of a PNM kind the toolkit does not read
  wxString interleaved;  // a stack's two axes its pages interleave, as its description names them
  bool ended = false;    // a frame read found a page the header counted cut short or unreadable
};

// What the user is told of, while the toolkit's own complaints stay
// silenced.
void warn(const wxString &text) {
  const bool was = wxLog::EnableLogging(true);
  wxLogWarning("%s", text);
  wxLog::EnableLogging(was);
}

// Six comma-separated numbers: x, y, z (mm), azimuth, elevation, roll.
bool page_pose(const wxString &text, float pose[6]) {
  wxArrayString parts = wxStringTokenize(text, ",", wxTOKEN_RET_EMPTY_ALL);
  if (parts.size() < 6) return false;
  double v[6];
  for (int i = 0; i < 6; ++i)
    if (!parts[i].Trim(true).Trim(false).ToCDouble(&v[i])) return false;
  for (int i = 0; i < 3; ++i)
    pose[i] = (float)(v[i] / 10);
  for (int i = 3; i < 6; ++i)
    pose[i] = (float)v[i];
  return true;
}

// The size check of a frame read: the first image sets the size, every later
// one must match it. The image must also be the size of the caller's buffers
// (the pending frame size): frame 0 read without a header read, as the frames
// of a data file are, would otherwise take a larger image's own size and write
// past them.
bool size_matches(long width, long height) {
  return width == reader_common::pending_width() && height == reader_common::pending_height();
}

void classify(const wxFileName &file, long index, const image_found &f) {
  dir_class d;
  d.file = file;
  d.is_dicom = false;
  d.multi_frame = f.multi;
  d.first_index = index;
  d.frames = f.multi ? f.pages : 1;
  d.width = f.width;
  d.height = f.height;
  d.xscale = f.xsize;
  d.yscale = f.ysize;
  file_into_series(d);
}

void write_header(const wxFileName &file, const image_found &f) {
  using namespace reader_common;
  write_frame_description(f.width, f.height, dicom_utility::dicom_has_pos, file.GetFullPath());
  write_scale(f.xsize, f.ysize);
  write_no_calibration();
  write_window(f.centre, f.width_w);
  write_intensity();
  if (f.multi) {
    write_frames(f.pages);
    dicom_utility::multi_frame_file = file.GetFullPath();
  }
}

// A page's size and kind as the messages give what sets it apart: "64 x 48
// pixels", "8-bit grey pixels", "10 x 10 8-bit RGB pixels".
wxString page_text(int64_t width, int64_t height, const tiff_kind &kind, bool sized, bool kinded) {
  wxString text;
  if (sized) text += wxString::Format("%lld x %lld ", (long long)width, (long long)height);
  if (kinded) text += tiff_kind_text(kind) + " ";
  return text + "pixels";
}

// The warnings of a header read about the pages a TIFF's frames leave out.
void tell_left_out_pages(const wxString &name, const tiff_frames &c) {
  if (c.end != tiff_frames::ending::whole && c.intact > 0)
    warn(wxString::Format("The TIFF file '%s' is %s after page %lld: the pages after it are left out.", name,
                          c.end == tiff_frames::ending::cut_short ? "cut short" : "damaged", (long long)c.intact));
  if (c.other_pages == 0) return;
  const wxString frames = (c.first_is_frame ? "its first page's " : "its frames' ") +
                          page_text(c.width, c.height, c.kind, c.others_sized, c.others_kinded);
  const wxString other = page_text(c.other_width, c.other_height, c.other_kind, c.others_sized, c.others_kinded);
  if (c.other_pages == 1)
    warn(wxString::Format("The TIFF file '%s' has a page of another %s than %s: page %lld, of %s, is left out.", name,
                          c.others_sized && c.others_kinded ? "size and kind"
                          : c.others_sized                  ? "size"
                                                            : "kind",
                          frames, (long long)c.first_other + 1, other));
  else
    warn(wxString::Format("The TIFF file '%s' has %lld pages of another %s than %s: they are left out, the first of "
                          "them page %lld, of %s.",
                          name, (long long)c.other_pages,
                          c.others_sized && c.others_kinded ? "size or kind"
                          : c.others_sized                  ? "size"
                                                            : "kind",
                          frames, (long long)c.first_other + 1, other));
}

enum class tiff_outcome { declined, refused, read };

// What a grey page describes of the data: its size, window, scale and
// source, and the pose a Voxtrel page names.
void describe_grey_page(const tiff_page &page, image_found *f) {
  dicom_t &d = dicom_utility::dicom;
  const bool is_signed = page.kind.format == SAMPLEFORMAT_INT;
  f->width = (long)page.width;
  f->height = (long)page.height;
  if (page.bits == 8) {
    f->width_w = 256;
    f->centre = 127;
  } else if (page.has_window) {
    f->width_w = page.win_max - page.win_min;
    f->centre = (page.win_max + page.win_min) / 2;
  } else {
    f->width_w = 20000;
    f->centre = 10000;
    f->window_unusable = page.window_unusable;
  }
  d.slope = 1;
  // Signed samples are held in offset form: 128 (8-bit) or 32768 (16-bit) on.
  d.intercept = is_signed ? (page.bits == 8 ? -128 : -32768) : 0;
  d.source = "TIFF";
  d.units = "??";
  d.oriented = false;
  if (page.description == "Voxtrel RMAR CT Data") {
    d.intercept = -32768;
    d.units = "HU";
    f->centre -= 32768;
    if (page.has_page_name && page_pose(page.page_name, f->pose)) {
      f->has_pose = true;
      dicom_utility::dicom_has_pos = true;
      d.oriented = true;
    }
  }
}

// A frame read's description of its frame before the pixels: the frame's
// pose and table entry.
void place_frame(long frame, const image_found &f, bool sixteen, float *pose) {
  dicom_t &d = dicom_utility::dicom;
  d.loaded = true;
  d.padding = 0;
  d.slice_thickness = 0;
  const float zero[6] = {0, 0, 0, 0, 0, 0};
  if (f.has_pose && pose) std::copy(f.pose, f.pose + 6, pose);
  reader_common::set_frame_entry(frame, f.has_pose ? f.pose : zero, f.xsize * 10, f.ysize * 10);
  d.eight_bit = !sixteen;
}

// The libtiff path. Returns declined when the file is not a grey TIFF this
// path reads; fills f and, for a frame read, the caller's buffer. stacked: the
// file read is the one the frames come from, so that index is its page; a file
// of a numbered run is one frame, its first page.
tiff_outcome read_tiff(const wxString &path, bool stacked, long frame, long index, long pages, unsigned short *pixels16,
                       unsigned char *pixels8, float *pose, image_found *f) {
  f->xsize = tiff_state.xsize_cm();
  f->ysize = tiff_state.ysize_cm();
  f->counted = tiff_state.frames();
  // A frame read of a file the load took whose page is gone, or cannot be
  // read whole: the file was cut, or written anew, under the load, and no
  // later frame is to be read from it.
  const auto cut = [&] {
    f->ended = frame >= 0 && pages == 1 && pixels16;
    return tiff_outcome::refused;
  };
  // Neither this path nor the toolkit gets to size buffers for pixels the file
  // cannot hold.
  if (f->counted.frames == 0) return cut();
  // The frames of a stack are its pages of one kind and size: the header
  // describes the first frame, and a frame read takes the frame's page.
  tiff_page page;
  if (pages == 1 && pixels16) {
    if (!tiff_state.go_to_frame(stacked ? index : 0)) return cut(); // no such frame (now)
    page = tiff_state.describe();
  } else if (pages == 1) {
    if (!tiff_state.go_to_frame(0)) return tiff_outcome::refused;
    page = tiff_state.describe();
    f->pages = (long)f->counted.frames;
    f->multi = f->pages > 1;
  } else {
    page = tiff_state.describe();
  }
  if (!page.in_file) return cut();
  // Pages that interleave two axes (channels and slices, say) follow no one
  // axis that frames could.
  f->interleaved = tiff_interleaved_axes(page.description);
  if (!f->interleaved.empty()) return tiff_outcome::refused;
  // Floating-point or complex samples are no stored values either path could
  // keep; the toolkit reads every sample unsigned.
  f->refused_kind = page.kind;
  if (page.kind.format != SAMPLEFORMAT_UINT && page.kind.format != SAMPLEFORMAT_INT) {
    f->sample_format = page.kind.format;
    return tiff_outcome::refused;
  }
  if (page.grey_other_samples) {
    f->grey_other_samples = true;
    f->refused_samples = page.samples;
    return tiff_outcome::refused;
  }
  // (Wider samples the toolkit's door refuses by their width.)
  if (!page.grey && page.kind.format == SAMPLEFORMAT_INT && page.bits <= 8) {
    f->signed_colour = true;
    return tiff_outcome::refused;
  }
  if (!page.grey) return tiff_outcome::declined;
  describe_grey_page(page, f);
  const bool sixteen = page.bits == 16;
  if (frame >= 0 && ((sixteen && pixels16) || (!sixteen && pixels8))) {
    if (!size_matches(f->width, f->height)) return tiff_outcome::refused;
    place_frame(frame, *f, sixteen, pose);
    // Pixels the file does not hold fail the frame rather than show as data.
    if (!tiff_state.read_page(page, pixels16, pixels8)) return cut();
    // Frame 0 without a header read (a data file reading its frames again):
    // a second page makes this one file the whole stack. Moving on to it now
    // is where frame 1 starts anyway.
    if (frame == 0 && index == 0 && pixels16) f->multi = tiff_state.go_to_frame(1);
  }
  return tiff_outcome::read;
}

// The toolkit sizes its buffers from a page's declared size before it reads a
// pixel, and a few compressed bytes can declare gigapixels. A TIFF page it is
// about to get must be the frame's size for a frame read, and within the caps
// for a header read; libtiff tells its size without decoding it. False when
// the file has no such page; refused set when the page's size is refused or
// its strips are not in the file.
bool check_tiff_page(tiff_stack &tiff, int page, bool frame_read, bool *refused) {
  if (!tiff.go_to(page)) return false; // no such page: the toolkit could not read it either
  const tiff_page p = tiff.describe();
  *refused = !p.in_file || (frame_read ? !size_matches((long)p.width, (long)p.height)
                                       : !volume_limits::sizes_ok(p.width, p.height, 1));
  return true;
}

// tiff: the file open in libtiff when it is a TIFF, otherwise null.
bool read_toolkit(const wxString &path, bool stacked, long frame, long index, long pages, unsigned char *pixels8,
                  tiff_stack *tiff, image_found *f, bool *refused) {
  dicom_t &d = dicom_utility::dicom;
  install_image_handlers();
  long frame_index = 0;
  if (tiff) {
    // A TIFF's frames are its pages of one kind and size, as libtiff found
    // them; a frame read of the file the frames come from takes its frame, as
    // on the libtiff path.
    f->counted = tiff->frames();
    if (pages == 1) {
      f->pages = (long)f->counted.frames;
      f->multi = f->pages >= 2;
      frame_index = pixels8 && frame >= 0 && stacked ? index : 0;
    }
  } else if (pages == 1 && pixels8 && frame >= 0 && path == dicom_utility::multi_frame_file) {
    // A frame of the multi-page file the header read counted: counting its
    // pages again for every frame would make a load quadratic in them.
    f->multi = true;
    frame_index = index;
  } else if (pages == 1) {
    f->pages = toolkit_page_count(path);
    if (f->pages >= 2) {
      f->multi = true;
      frame_index = index;
    }
  } else {
    frame_index = f->multi ? index : 0;
  }
  const int64_t page64 = tiff ? tiff->frame_page(frame_index) : frame_index;
  if (page64 < 0) {
    // No such frame: refused, as on the libtiff path.
    *refused = tiff != nullptr;
    return *refused;
  }
  const int page = (int)std::min<int64_t>(page64, INT32_MAX);
  if (tiff) {
    if (!check_tiff_page(*tiff, page, pixels8 && frame >= 0, refused)) return false;
    if (*refused) return true;
  }
  grey_image image;
  if (!toolkit_load_grey(path, page, &image)) {
    // Samples of more than 8 bits are known and refused: the toolkit would
    // keep 8 bits of each.
    f->wide = image.wide;
    f->pnm_kind = image.pnm_kind;
    *refused = f->wide.wide() || !f->pnm_kind.empty();
    return *refused;
  }
  f->width = (long)image.width;
  f->height = (long)image.height;
  f->width_w = 256;
  f->centre = 127;
  d.slope = 1;
  d.intercept = 0;
  d.source = "Image";
  d.units = "??";
  if (pixels8 && frame >= 0) {
    if (!size_matches(f->width, f->height)) {
      *refused = true;
      return true;
    }
    d.padding = 0;
    dicom_utility::dicom_has_pos = false;
    d.loaded = true;
    d.oriented = false;
    d.slice_thickness = 0;
    const float zero[6] = {0, 0, 0, 0, 0, 0};
    reader_common::set_frame_entry(frame, zero, f->xsize * 10, f->ysize * 10);
    d.eight_bit = true;
    std::memcpy(pixels8, image.grey.data(), image.grey.size());
    f->cut_short = image.cut_short;
  }
  return true;
}

// A page of a TIFF stack whose plain strips are read where they lie, on any
// thread.
struct tiff_job final : frame_job {
  long frame = 0, index = 0;
  wxString file, name; // the frames' file, and the file the page is read from
  tiff_page page;
  double xsize = 0, ysize = 0; // cm
  std::vector<tiff_strip> strips;
  std::shared_ptr<const raw_file> data;
  bool read = false;
  long long pixels = -1; // what the page holds, as the serial read records it

  void prepare() override {
    fault_in_frame(page.bits == 8, page.width * page.height);
    read = tiff_stack::land_strips(*data, strips, page, pixels16, pixels8);
    if (read) pixels = samples_pixels(pixels16, pixels8, (long)(page.width * page.height), page.bits == 16);
    ++raw_prepared;
  }
  long commit(float *pose) override {
    dicom_utility::data_ended = false;
    dicom_utility::dicom_has_pos = false;
    image_found f;
    f.xsize = xsize;
    f.ysize = ysize;
    describe_grey_page(page, &f);
    place_frame(frame, f, page.bits == 16, pose);
    if (read) note_image_frame_file(frame, file, name, index, pixels);
    // Strips the file no longer holds: it was cut while the load read it.
    dicom_utility::data_ended = !read;
    if (!read || frame >= reader_common::pending_frames() - 1) tiff_state.close();
    return read ? f.width * f.height : 0;
  }
};

} // namespace

std::unique_ptr<frame_job> image_frame_job_for(const wxFileName &file, const wxFileName &name, long frame, long index) {
  const wxString path = name.GetFullPath();
  // Only the pages of the stack the frames come from, each a frame of its own.
  if (!tiff_state.is_open() || tiff_state.path() != path ||
      (path != file.GetFullPath() && path != dicom_utility::multi_frame_file) || tiff_state.frames().frames == 0 ||
      !tiff_state.go_to_frame(index))
    return nullptr;
  auto job = std::make_unique<tiff_job>();
  job->page = tiff_state.describe();
  const tiff_page &page = job->page;
  const bool whole = page.kind.format == SAMPLEFORMAT_UINT || page.kind.format == SAMPLEFORMAT_INT;
  if (!whole || !size_matches((long)page.width, (long)page.height) || !tiff_state.plain_strips(page, &job->strips) ||
      !(job->data = tiff_state.plain_data()))
    return nullptr;
  job->frame = frame;
  job->index = index;
  job->file = file.GetFullPath();
  job->name = path;
  job->xsize = tiff_state.xsize_cm();
  job->ysize = tiff_state.ysize_cm();
  return job;
}

long dicom_utility::read_image_data(wxFileName file, wxFileName name, long frame, long index, long pages,
                                    unsigned short *pixels16, unsigned char *pixels8, float *pose) {
  wxLogNull quiet; // the toolkit's own complaints about files that are not images
  dicom_has_pos = false;

  const wxString path = name.GetFullPath();
  image_found f;
  tiff_outcome outcome = tiff_outcome::declined;
  const bool tiff_opened = toolkit_is_tiff(path) && tiff_state.open(path);
  // The file read is the one the frames come from, so that index is its frame;
  // a file of a numbered run is one frame.
  const bool stacked = path == file.GetFullPath() || path == multi_frame_file;
  if (tiff_opened) {
    outcome = read_tiff(path, stacked, frame, index, pages, pixels16, pixels8, pose, &f);
    if (outcome == tiff_outcome::refused) {
      tiff_state.close();
      data_ended = f.ended;
      if (frame == -1) {
        if (!f.interleaved.empty())
          warn(wxString::Format("The TIFF file '%s' gives ImageDescription %s: its pages interleave two axes, and "
                                "Kelmorant reads TIFF pages along one axis only.",
                                name.GetFullName(), f.interleaved));
        else if (f.sample_format != 0)
          warn(wxString::Format("The TIFF file '%s' gives SampleFormat %d: Kelmorant reads TIFF samples that are whole "
                                "numbers only.",
                                name.GetFullName(), f.sample_format));
        else if (f.signed_colour)
          warn(wxString::Format("The TIFF file '%s' gives SampleFormat 2 for its %s pixels: Kelmorant reads signed "
                                "TIFF samples of grey pages only.",
                                name.GetFullName(), tiff_kind_text(f.refused_kind)));
        else if (f.grey_other_samples)
          warn(wxString::Format("The TIFF file '%s' gives SamplesPerPixel %d for its %d-bit %sgrey pixels: Kelmorant "
                                "reads such grey samples alone, or with one alpha sample beside them.",
                                name.GetFullName(), f.refused_samples, f.refused_kind.bits,
                                f.refused_kind.format == SAMPLEFORMAT_INT ? "signed " : ""));
        else if (f.counted.frames == 0 && f.counted.end == tiff_frames::ending::cut_short)
          warn(wxString::Format("The TIFF file '%s' is cut short: not even its first page is wholly in the file.",
                                name.GetFullName()));
      }
      return -1;
    }
  }
  if (outcome == tiff_outcome::declined) {
    // A TIFF libtiff opened keeps the pixel size of its resolution tags.
    const double xsize = f.xsize, ysize = f.ysize;
    f = image_found{};
    if (tiff_opened) {
      f.xsize = xsize;
      f.ysize = ysize;
    }
    bool refused = false;
    const bool read =
        read_toolkit(path, stacked, frame, index, pages, pixels8, tiff_opened ? &tiff_state : nullptr, &f, &refused);
    // A TIFF stays open from frame to frame, as on the libtiff path: opening
    // it walks its pages.
    if (!read || refused) tiff_state.close();
    if (!read) return 0;
    if (refused) {
      // Told once a load, at its header read.
      if (f.wide.wide() && frame == -1) warn(wide_samples_refusal(f.wide, name.GetFullName()));
      if (!f.pnm_kind.empty() && frame == -1) warn(pnm_kind_refusal(f.pnm_kind, name.GetFullName()));
      return -1;
    }
  }

  // Said at every frame read of it, since the frame is what shows the gap.
  if (f.cut_short)
    warn(wxString::Format("The JPEG image '%s' is cut short: what is missing is filled in by the decoder.",
                          name.GetFullName()));
  // Frames that follow come from this file alone, not from numbered neighbours.
  if (frame == 0 && (pixels16 || pixels8) && f.multi && path == file.GetFullPath()) multi_frame_file = path;
  if (!pixels16 && !pixels8) {
    tiff_state.close();
    if (frame == -2)
      classify(file, index, f);
    else
      write_header(file, f);
    // Said once, by the header read that wrote the window.
    if (frame != -2) tell_left_out_pages(name.GetFullName(), f.counted);
    if (frame != -2 && f.window_unusable)
      warn(wxString::Format(
          "The sample value range of the TIFF file '%s' is not a finite number; the default window is used.",
          name.GetFullName()));
  } else if (frame >= reader_common::pending_frames() - 1) {
    tiff_state.close();
  }
  return f.width * f.height;
}
