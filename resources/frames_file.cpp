// RES_BIN_IM_FILENAME: loading and saving the frames.

#include "resources/frames_file.h"

#include "core/atomic_file.h"
#include "core/dynabuf.h"
#include "core/file_names.h"
#include "core/ordered_workers.h"
#include "core/ui_port.h"
#include "resources/data_sections.h"
#include "resources/res_catalogue.h"
#include "resources/section_text.h"
#include "resources/write_gate.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/filename.h>
#include <wx/log.h>

bool (*frames_write_fault)(long frame) = nullptr;

namespace {
long long physical_memory() {
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGE_SIZE);
  return pages > 0 && page > 0 ? static_cast<long long>(pages) * page : LLONG_MAX;
}
} // namespace
long long (*frames_memory_bytes)() = physical_memory;

namespace {

image_frame_hooks hooks;
std::unique_ptr<atomic_file> pending_frames;

// The image data a data file's frames line named, read once the rest of the
// file has been read.
struct awaited_images {
  wxString path;
  bool pending = false;
  // Why the image data cannot give the frames the header claims: the refusal,
  // unless the data file records the file of every frame, which then names
  // the frame whose file is gone.
  wxString beyond;
} awaited;

// Whether the data file being read records a file for each of its frames.
bool frames_recorded(long frames) {
  const frame_file_list_t *records = res->RES_FRAME_FILE->value;
  return frames > 0 && (long)records->size() == frames &&
         std::all_of(records->begin(), records->end(), [](const frame_file &r) { return r.known(); });
}

void refuse_beyond(long frames, long width, long height, const wxString &beyond) {
  if (hooks.end) hooks.end(); // the readers drop the file they looked at
  wxLogError("File specifies %li frames of %li x %li pixels, which cannot be read.\n%s\n", frames, width, height,
             beyond);
}

// The file holds more than this per frame only in damaged files.
constexpr long long max_frame_pixels = 1LL << 30;

// Writes the number of frames kept; the frame list names only those.
void keep_frames(long kept) {
  res->RES_BUF_FRAMES->write_no_changeprocs(kept);
  frame_list_t *list = res->RES_DICOM_FRAME_LIST->value;
  if (list && (long)list->size() > kept) list->resize(static_cast<size_t>(kept));
  frame_file_list_t *files = res->RES_FRAME_FILE->value;
  if ((long)files->size() > kept) files->resize(static_cast<size_t>(kept));
}

} // namespace

long apply_memory_rule(long read, long frames, long width, long height) {
  const long kept = static_cast<long>(static_cast<double>(read) * 0.95);
  wxLogWarning(
      "Only sufficient memory to load %li frames of data with size %li x %li.\nIgnored a further %li frames.\n", kept,
      width, height, frames - kept);
  keep_frames(kept);
  return kept;
}

namespace {

// A frames file that ends early (a copy broken off) gives every frame it holds.
void keep_frames_held(const wxString &path, long read, long frames, long width, long height) {
  wxLogWarning("The frames file %s ends early: it holds %li of the %li frames of %li x %li pixels.\nThe frames it "
               "holds were loaded.",
               path, read, frames, width, height);
  keep_frames(read);
}

// How many frames of frame_bytes each fit in the memory frames may take.
long frames_memory_holds(long long frame_bytes) {
  const long long memory = frames_memory_bytes ? frames_memory_bytes() : LLONG_MAX;
  return static_cast<long>(std::min<long long>(memory / std::max(frame_bytes, 1LL), LONG_MAX));
}

// Why the image data at path, holding no more than `held` frames, cannot give
// the document's frames: the count beyond them, or (with `entries`) the index
// the frame list gives a frame, when it has one entry per frame. Empty when it
// can.
wxString frames_beyond(long frames, long held, const wxString &path, bool entries) {
  if (frames > held) return wxString::Format("The image data %s holds no more than %li frames.", path, held);
  const frame_list_t *list = res->RES_DICOM_FRAME_LIST->value;
  if (entries && list && (long)list->size() == frames)
    for (size_t i = 0; i < list->size(); ++i)
      if ((*list)[i] < 0 || (*list)[i] >= held)
        return wxString::Format("Its frame %zu is frame %li of the image data %s, which holds no more than %li frames.",
                                i, (*list)[i], path, held);
  return wxString();
}

bool load_raw_frames(const wxString &path, long frames, long size, long width, long height) {
  struct stat st;
  if (::stat(path.fn_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    wxLogError("Error opening data file for reading in.\n");
    return false;
  }
  FILE *f = fopen(path.fn_str(), "rb");
  if (!f) {
    wxLogError("Error opening data file for reading in.\n");
    return false;
  }
  if (frames == 0) {
    fclose(f);
    return true;
  }
  // Never allocate for frames the file cannot hold.
  const long long in_file = static_cast<long long>(st.st_size) / size;
  const long fit = frames_memory_holds(size);
  const long to_read = static_cast<long>(std::min<long long>({frames, in_file, fit}));
  bool out_of_memory = fit < std::min<long long>(frames, in_file);
  long read = 0;
  try {
    bufp->images.reserve(bufp->images.size() + static_cast<size_t>(to_read));
    for (long i = 0; i < to_read; ++i) {
      std::unique_ptr<unsigned char[]> pixels(new unsigned char[static_cast<size_t>(size)]);
      if (fread(pixels.get(), 1, static_cast<size_t>(size), f) != static_cast<size_t>(size)) break;
      bufp->images.emplace_back(pixels.release(), nullptr, size);
      read = i + 1;
      if ((i + 1) % 20 == 0 || i + 1 == frames)
        ui().progress_update(static_cast<int>(i),
                             wxString::Format("Currently loading frame %li of %li.", i + 1, frames));
    }
  } catch (const std::bad_alloc &) {
    out_of_memory = true;
  }
  fclose(f);
  if (read < frames && out_of_memory)
    apply_memory_rule(read, frames, width, height);
  else if (read < frames)
    keep_frames_held(path, read, frames, width, height);
  return true;
}

bool load_image_frames(const wxString &path, long frames, long size, long width, long height) {
  if (!hooks.read) {
    wxLogError("Failed to read binary data from binary file.\n");
    return false;
  }
  struct end_at_exit {
    ~end_at_exit() {
      if (hooks.end) hooks.end();
    }
  } end;
  const frame_list_t *list = res->RES_DICOM_FRAME_LIST->value;
  const bool use_list = list && (long)list->size() == frames;
  // Each frame takes its 16-bit and its 8-bit pixels. Frames that cannot all be
  // held are not tried: the readers size their tables from the pending count.
  const long to_read = std::min(frames, frames_memory_holds(3LL * size));
  if (to_read < frames) res->RES_BUF_FRAMES->write_no_changeprocs(to_read);
  const size_t pixels = static_cast<size_t>(width) * height;
  long read = 0;
  bool failed = false;
  // Frame i read with result r into the buffers: false ends the loop.
  auto take = [&](long i, long r, std::unique_ptr<unsigned short[]> p16, std::unique_ptr<unsigned char[]> p8) {
    if (r != size) {
      wxLogError("Failed to read binary data from binary file.\n");
      const wxString why = hooks.unread ? hooks.unread(path, i, use_list ? (*list)[i] : i) : wxString();
      if (!why.empty()) wxLogError("%s", why);
      failed = true;
      return false;
    }
    // The reader describes the frame it has just read: before the first
    // read the description is still that of the previous load.
    const bool eight = hooks.eight_bit && hooks.eight_bit();
    bufp->images.emplace_back(p8.release(), eight ? nullptr : p16.release(), size);
    read = i + 1;
    if ((i + 1) % 20 == 0 || i + 1 == frames) {
      const wxString source = hooks.source ? hooks.source() : wxString();
      ui().progress_update(static_cast<int>(i),
                           "Currently loading " + source + wxString::Format(" frame %li of %li.", i + 1, frames));
    }
    return true;
  };
  auto read_one = [&](long i) {
    std::unique_ptr<unsigned short[]> p16(new unsigned short[static_cast<size_t>(size)]);
    std::unique_ptr<unsigned char[]> p8(new unsigned char[pixels]);
    const long index = use_list ? (*list)[i] : i;
    const long r = index < 0 ? -1 : hooks.read(path, i, index, p16.get(), p8.get());
    return take(i, r, std::move(p16), std::move(p8));
  };
  try {
    // Frame 0 on this thread settles which reader takes the frames; those
    // that follow are decoded on every core when that reader reads in halves.
    bool go_on = to_read > 0 && read_one(0);
    long i = 1;
    const unsigned threads = load_thread_count();
    if (go_on && hooks.job && threads > 1) {
      struct item {
        std::unique_ptr<unsigned short[]> p16;
        std::unique_ptr<unsigned char[]> p8;
        std::unique_ptr<image_frame_job> job;
      };
      i = run_in_batches<std::unique_ptr<image_frame_job>, item>(
          1, to_read, threads,
          [&](long k, std::unique_ptr<image_frame_job> *job) {
            const long index = use_list ? (*list)[k] : k;
            *job = index < 0 ? nullptr : hooks.job(path, k, index);
            return *job != nullptr;
          },
          [&](long, std::unique_ptr<image_frame_job> job) {
            item it{std::unique_ptr<unsigned short[]>(new unsigned short[static_cast<size_t>(size)]),
                    std::unique_ptr<unsigned char[]>(new unsigned char[pixels]), std::move(job)};
            it.job->prepare(it.p16.get(), it.p8.get());
            return it;
          },
          [&](long k, item it) {
            const long r = it.job->commit();
            return take(k, r, std::move(it.p16), std::move(it.p8));
          },
          &go_on);
    }
    for (; go_on && i < to_read; ++i)
      go_on = read_one(i);
  } catch (const std::bad_alloc &) {
    // The same rule as for raw frames keeps what fitted.
  }
  if (failed) return false;
  if (read < frames) apply_memory_rule(read, frames, width, height);
  if (hooks.settle) hooks.settle(path);
  return true;
}

} // namespace

void set_image_frame_hooks(const image_frame_hooks &h) { hooks = h; }
const image_frame_hooks &get_image_frame_hooks() { return hooks; }

namespace {

std::filesystem::path fs_path(const wxString &s) { return std::filesystem::path(path_bytes(s)); }
wxString wx_path(const std::filesystem::path &p) { return path_text(p.string()); }

// The folder as the system resolves it: absolute, with every link and "." or
// ".." part resolved, so that a way written from it leads where the system
// leads. Resolved as far as it exists; the rest is taken as it is written.
std::filesystem::path real_folder(const wxString &folder) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(fs_path(folder.empty() ? wxString(".") : folder), ec);
  const std::filesystem::path real = std::filesystem::weakly_canonical(p, ec);
  return ec ? p.lexically_normal() : real;
}

// The path without the separator lexically_normal leaves after a last "..".
std::filesystem::path without_end_separator(std::filesystem::path p) {
  return p.has_filename() || !p.has_relative_path() ? p : p.parent_path();
}

} // namespace

std::vector<wxString> frames_file_places(const wxString &data_file, const wxString &name) {
  const wxString folder = wxFileName(data_file).GetPath();
  // The data file's own folder: the images the data file lies among.
  if (name == ".") return {folder};
  // Beside the data file, the images go by the last name the way holds: "ct "
  // for "./ct /.", never the "." that keeps its blank.
  const std::filesystem::path written = without_end_separator(fs_path(name).lexically_normal());
  const wxString beside = wxFileName(folder, wx_path(written.filename())).GetFullPath();
  if (name.StartsWith("/") || !name.Contains("/")) return {beside};
  const std::filesystem::path way = without_end_separator((real_folder(folder) / written).lexically_normal());
  return {wx_path(way), beside};
}

wxString frames_file_path(const wxString &data_file, const wxString &name) {
  const std::vector<wxString> places = frames_file_places(data_file, name);
  for (const wxString &place : places)
    if (wxFileName::DirExists(place) || wxFileName::FileExists(place)) return place;
  return places.front();
}

bool frames_name_fits(const wxString &name) { return !name.Contains("\n") && !name.Contains("\r"); }

wxString frames_line_name(const wxString &name) {
  wxString stripped = name;
  stripped.Trim(true).Trim(false);
  if (stripped == name || name.StartsWith("/")) return name;
  // A way from the data file's folder, through the name, that neither begins
  // nor ends with a blank.
  const bool trailing = wxString(name).Trim(true).length() < name.length();
  return "./" + name + (trailing ? "/." : "");
}

wxString frames_file_name(const wxString &data_file, const wxString &path) {
  const wxFileName target(path);
  const std::filesystem::path folder = real_folder(wxFileName(data_file).GetPath());
  // A data file among its own images names their folder by no name of it, so
  // that the folder can be renamed or moved with it.
  if (real_folder(path) == folder && wxFileName::DirExists(path)) return ".";
  const std::filesystem::path images = real_folder(target.GetPath());
  if (images == folder) return target.GetFullName();
  const std::filesystem::path way = images.lexically_relative(folder);
  // Both are absolute paths of the one tree, so a way always exists.
  if (way.empty()) return path;
  return wx_path(way / fs_path(target.GetFullName()));
}

bool parse_bin_im_filename(const wxString &text) {
  wxString name = text;
  name.Trim(true).Trim(false);
  if (name.empty()) {
    wxLogError("Problem: no file name in RES_BIN_IM_FILENAME line.\n");
    return false;
  }
  const wxString data_file = res->RES_ASCII_FILENAME->pending_value.GetFullPath();
  const wxString path = frames_file_path(data_file, name);
  if (!wxFileName::DirExists(path) && !wxFileName::FileExists(path)) {
    wxLogError("Error opening data file for reading in.\n");
    // Say where: the user can then put the images there, or the data file beside them.
    wxString places;
    for (const wxString &place : frames_file_places(data_file, name))
      places += (places.empty() ? "" : " and ") + place;
    wxLogError("The frames named %s were looked for at %s and not found.", name, places);
    return false;
  }
  const long frames = res->RES_BUF_FRAMES->pending_value;
  const long width = res->RES_BUF_WIDTH->pending_value;
  const long height = res->RES_BUF_HEIGHT->pending_value;
  const long size = res->RES_FRAME_SIZE->pending_value;
  const bool imported = res->RES_BUF_DICOM->pending_value;
  if (frames < 0 || (frames > 0 && (size <= 0 || size > max_frame_pixels || width <= 0 || height <= 0))) {
    wxLogError("File specifies %li frames of %li x %li pixels, which cannot be read.\n", frames, width, height);
    return false;
  }
  // A count, or a frame the frame list names, beyond what the image data on
  // disk can give is refused before any frame or table is sized from it, once
  // the rest of the file has told whether it records each frame's file. A
  // folder's places are checked against what the data file recorded of them.
  wxString beyond;
  if (imported && frames > 0 && hooks.frames_held)
    beyond = frames_beyond(frames, hooks.frames_held(path), path, !wxFileName::DirExists(path));
  res->RES_BIN_IM_FILENAME->write_no_changeprocs(name);
  if (imported) {
    awaited = {path, true, beyond};
    return true;
  }
  ui().progress_begin("File Open", wxString::Format("Currently loading frame 0 of %li.\n", frames),
                      static_cast<int>(std::max(frames, 1L)), false);
  const bool ok = load_raw_frames(path, frames, size, width, height);
  ui().progress_end();
  return ok;
}

bool read_awaited_image_frames(bool *moved) {
  *moved = false;
  if (!awaited.pending) return true;
  const wxString path = awaited.path;
  const wxString beyond = awaited.beyond;
  awaited = {};
  const long frames = res->RES_BUF_FRAMES->pending_value;
  const long width = res->RES_BUF_WIDTH->pending_value;
  const long height = res->RES_BUF_HEIGHT->pending_value;
  const long size = res->RES_FRAME_SIZE->pending_value;
  if (!beyond.empty() && !frames_recorded(frames)) {
    refuse_beyond(frames, width, height, beyond);
    return false;
  }
  if (hooks.places && !hooks.places(path, moved)) return false;
  ui().progress_begin("File Open", wxString::Format("Currently loading frame 0 of %li.\n", frames),
                      static_cast<int>(std::max(frames, 1L)), false);
  const bool ok = load_image_frames(path, frames, size, width, height);
  ui().progress_end();
  return ok;
}

void forget_awaited_image_frames() { awaited = {}; }

bool write_out_bin_im_filename(wxOutputStream &out) {
  auto *r = res->RES_BIN_IM_FILENAME;
  if (r->undo_writing) return false;
  if (!frames_name_fits(r->value)) {
    wxLogError("The frames %s cannot be named in a data file: a name that holds a line break would not be read back "
               "whole.\nNothing was saved: rename them.",
               r->value);
    return false;
  }
  std::string line = "RES_BIN_IM_FILENAME ";
  append_text(line, frames_line_name(r->value));
  line += '\n';
  if (!write_text(out, line)) {
    wxLogError("Error writing out data file name to ascii data file.\n");
    return false;
  }
  const wxString path = frames_file_to_write();
  if (path.empty()) return true;

  discard_frames_file();
  const write_pass pass = pass_write_gate({{file_writer::frames_file, path, target_naming::own}});
  if (!pass) return false;
  auto file = std::make_unique<atomic_file>(pass, path);
  if (!file->ok()) {
    log_file_error("Error opening data file for writing out", file->target(), file->error());
    return false;
  }
  const long frames = res->RES_BUF_FRAMES->value;
  const long size = res->RES_FRAME_SIZE->value;
  ui().progress_begin("File Save", wxString::Format("Currently saving frame 0 of %li.\n", frames),
                      static_cast<int>(std::max(frames, 1L)), false);
  bool ok = true;
  for (long i = 0; ok && i < frames; ++i) {
    ok = i < (long)bufp->images.size();
    if (ok) {
      const cip_t &im = bufp->images[i];
      // 16-bit data is saved as 8-bit through the window in force now.
      if (im.ptr && im.ptr->pixels16) im.update();
      ok = size > 0 && im.ptr && im.ptr->pixels && im.ptr->size >= size;
      if (ok) {
        file->stream().Write(im.ptr->pixels, static_cast<size_t>(size));
        ok = file->stream().IsOk() && file->stream().LastWrite() == static_cast<size_t>(size);
      }
    }
    if (ok && frames_write_fault && frames_write_fault(i)) ok = false;
    if (ok)
      ui().progress_update(static_cast<int>(i), wxString::Format("Currently saving frame %li of %li.", i, frames));
  }
  ui().progress_end();
  // Complete on disk before the data file is: only the renames are left.
  if (!ok || !file->finish()) {
    log_file_error("Failed to write binary data to binary file", file->target(), file->error());
    return false;
  }
  pending_frames = std::move(file);
  return true;
}

wxString frames_file_to_write() {
  const auto *r = res->RES_BIN_IM_FILENAME;
  if (res->RES_BUF_DICOM->value) return wxString();
  const wxString path = frames_file_path(res->RES_ASCII_FILENAME->value.GetFullPath(), r->value);
  // Unchanged frames stay as they are, but a data file never names frames
  // that are not there: a document saved without ever having had a frames
  // file (one of landmarks only, say) gets one, empty when it has no frames.
  if (!r->unsaved() && wxFileName::FileExists(path)) return wxString();
  return path;
}

atomic_file *pending_frames_file() { return pending_frames.get(); }

void discard_frames_file() { pending_frames.reset(); }
