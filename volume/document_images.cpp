// The document's image files, found as the readers find them.

#include "volume/document_images.h"

#include "core/dynabuf.h"
#include "core/file_names.h"
#include "resources/frames_file.h"
#include "resources/res_catalogue.h"
#include "resources/write_gate.h"
#include "volume/data_file.h"
#include "volume/dicom_open_file.h"
#include "volume/dicom_utility.h"
#include "volume/folder_frames.h"
#include "volume/frames_owners.h"
#include "volume/image_toolkit.h"
#include "volume/mhd_header.h"
#include "volume/nifti_reader.h"
#include "volume/nrrd_header.h"
#include "volume/qct_file.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <wx/filename.h>
#include <wx/log.h>

namespace {

bool same_file(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// What an image file gives besides itself: the files of a volume, or whether
// it is a DICOM file of several frames, read alone whatever numbered files lie
// beside it.
struct image_kind {
  struct stat file {};
  std::vector<wxString> volume;
  bool several = false;
};

image_kind read_kind(const wxString &path, const struct stat &file) {
  image_kind kind{file, volume_files(path), false};
  if (kind.volume.empty()) {
    const dicom_open_file dicom(std::string(path.fn_str()));
    kind.several = dicom.parsed == dicom_parse_result::pixel_data && dicom.h.multi_frame;
  }
  return kind;
}

// The kind of the file the document's frames were loaded from, as the load
// left it: a save reads a file again only when the images are another one.
std::optional<image_kind> noted;

} // namespace

std::vector<wxString> volume_files(const wxString &path) {
  wxLogNull quiet; // the readers' warnings were given when the file was opened
  mhd_header mhd;
  if (read_mhd_header(path, -1, &mhd) == mhd_status::ok) return {path, mhd.data_file};
  nrrd_header nrrd;
  if (read_nrrd_header(path, -1, &nrrd) == nrrd_status::ok)
    return nrrd.detached ? std::vector<wxString>{path, nrrd.data_file} : std::vector<wxString>{path};
  nifti_reader nifti;
  if (nifti.open_at(path, -1) == nifti_open_status::ok)
    return nifti.info.separate_img
               ? std::vector<wxString>{path, wxFileName(wxFileName(path).GetPath(), nifti.data_file).GetFullPath()}
               : std::vector<wxString>{path};
  qct_info qct;
  if (read_qct_record(path, -1, &qct)) return {path};
  return {};
}

void note_document_images() {
  noted.reset();
  note_folder_frames();
  if (!res->RES_BUF_DICOM->read(nullptr)) return;
  const wxString path = document_images_path();
  struct stat file;
  if (!wxFileName::DirExists(path) && ::stat(path.fn_str(), &file) == 0) noted = read_kind(path, file);
}

std::vector<long> document_frame_indices() {
  const long frames = res->RES_BUF_FRAMES->read(nullptr);
  const frame_list_t *list = res->RES_DICOM_FRAME_LIST->read(nullptr);
  if (list && (long)list->size() == frames) return *list;
  std::vector<long> indices;
  for (long i = 0; i < frames; ++i)
    indices.push_back(i);
  return indices;
}

wxString document_images_path() {
  return frames_file_path(res->RES_ASCII_FILENAME->read(nullptr).GetFullPath(),
                          res->RES_BIN_IM_FILENAME->read(nullptr));
}

std::vector<wxString> document_image_files() {
  const wxString path = document_images_path();
  if (!res->RES_BUF_DICOM->read(nullptr)) return {path};
  std::vector<wxString> files;
  if (wxFileName::DirExists(path)) {
    const folder_frames frames = document_folder_frames();
    for (const std::string &name : frames.files)
      if (!name.empty()) files.push_back(path_text((std::filesystem::path(frames.folder) / name).string()));
    return files;
  }
  struct stat file {};
  const bool there = ::stat(path.fn_str(), &file) == 0;
  const image_kind kind = noted && there && same_file(file, noted->file) ? *noted : read_kind(path, file);
  if (!kind.volume.empty()) return kind.volume;
  if (kind.several) return {path};
  // Any other file starts the numbered run its frames come from.
  files.push_back(path);
  for (long index : document_frame_indices())
    if (index != 0) files.push_back(dicom_utility::name_for_index(path, index, true));
  return files;
}

bool is_document_image(const wxString &path) {
  struct stat target;
  // A file that is not there yet is no image.
  if (::stat(path.fn_str(), &target) != 0) return false;
  for (const wxString &file : document_image_files()) {
    struct stat image;
    if (::stat(file.fn_str(), &image) == 0 && same_file(target, image)) return true;
  }
  return false;
}

namespace {

const char *const images_refusal = " holds images of this document, which a save there would replace.\nNothing was "
                                   "saved: choose another name.";
const char *const data_file_refusal = " is the data file of this document, which a save there would replace.\n"
                                      "Nothing was saved: choose another name.";

// The document's data file, when it is there.
bool is_document_data_file(const wxString &path) {
  struct stat target, data;
  return ::stat(path.fn_str(), &target) == 0 &&
         ::stat(res->RES_ASCII_FILENAME->read(nullptr).GetFullPath().fn_str(), &data) == 0 && same_file(target, data);
}

// The gate's look at the document: the data file save writes the document's
// own data file, and its own frames over themselves; any other write to one
// of its images or to its data file is refused.
wxString document_refusal(const write_target &target) {
  // Before the catalogue is made (the configuration written as it starts)
  // there is no document.
  if (!res) return wxString();
  const bool own_frames = target.writer == file_writer::frames_file && target.naming == target_naming::own;
  if (!own_frames && is_document_image(target.path)) return target.path + images_refusal;
  if (target.writer != file_writer::data_file && is_document_data_file(target.path))
    return target.path + data_file_refusal;
  return wxString();
}

// The path as the system resolves it, as far as it exists.
std::filesystem::path resolved_path(const wxString &path) {
  std::error_code ec;
  namespace fs = std::filesystem;
  const fs::path p = fs::weakly_canonical(fs::absolute(fs::path(path_bytes(path)), ec), ec);
  return ec ? fs::path() : p;
}

// Whether a new file at path would move the frames a data file reads by their
// places in the folder `images`.
bool moves_places(const wxString &path, const wxString &images, const folder_frames &frames) {
  // Only a file in that folder takes a place there; others need no listing.
  const std::filesystem::path parent = resolved_path(path).parent_path();
  if (parent.empty() || parent != resolved_path(images)) return false;
  return !frames.folder.empty() && indices_with(frames, {path}) != frames.indices;
}

// The data file whose frames a new file at path would move: the document's,
// when it is there and names its frames by their places in the folder path
// lies in.
wxString frames_moved_by(const wxString &path, wxString *folder) {
  if (!res || !res->RES_BUF_DICOM->read(nullptr)) return wxString();
  const wxString data_file = res->RES_ASCII_FILENAME->read(nullptr).GetFullPath();
  const wxString images = document_images_path();
  if (!wxFileName::FileExists(data_file) || !wxFileName::DirExists(images)) return wxString();
  if (resolved_path(path).parent_path() != resolved_path(images)) return wxString();
  const folder_frames frames = document_folder_frames();
  if (!moves_places(path, images, frames)) return wxString();
  *folder = path_text(frames.folder);
  return data_file;
}

// A volume header the readers take for theirs, whether or not the data it
// names can be found from where it is looked at (through a hard link, a
// detached data file's name leads elsewhere).
bool volume_header(const wxString &path) {
  wxLogNull quiet;
  nrrd_header nrrd;
  if (read_nrrd_header(path, -1, &nrrd) != nrrd_status::not_format) return true;
  mhd_header mhd;
  const mhd_status st = read_mhd_header(path, -1, &mhd);
  return st == mhd_status::ok || st == mhd_status::refused;
}

// Text, which the program's own files hold, has no NUL byte; image data does,
// or is a header or an image the readers recognise.
bool holds_image_data(const wxString &path) {
  {
    std::ifstream in(std::string(path.fn_str()), std::ios::binary);
    std::string head(64 * 1024, ' ');
    in.read(head.data(), (std::streamsize)head.size());
    head.resize((size_t)in.gcount());
    if (head.find('\0') != std::string::npos) return true;
  }
  if (!volume_files(path).empty() || volume_header(path)) return true;
  wxLogNull quiet;
  install_image_handlers();
  return toolkit_can_read(path);
}

// The data files beside path that show it as their frames, but the document's
// own data file, which shows its own frames, and the files at `except`. The
// document's images are no data files and are not opened to find out.
wxString shown_by_others(const wxString &path, const std::vector<wxString> &except) {
  std::vector<wxString> skipped = except;
  if (res) {
    skipped.push_back(res->RES_ASCII_FILENAME->read(nullptr).GetFullPath());
    for (const wxString &image : document_image_files())
      skipped.push_back(image);
  }
  return data_files_naming(path, skipped);
}

// A data file naming its frames, whatever its name: text that reads as one.
bool is_data_file(const wxString &path) { return looks_like_data_file(path) && !data_file_frames_name(path).empty(); }

// Installed as the program starts: any program that can hold a document links
// this file, and one that cannot has no images to keep.
[[maybe_unused]] const bool gate_installed =
    (set_write_gate_document({&document_refusal, &shown_by_others, &frames_moved_by, &holds_image_data, &is_data_file}),
     true);

} // namespace

void keep_document_guarded() {
  if (!res || !write_gate_run_lasts()) return;
  const wxString data_file = res->RES_ASCII_FILENAME->read(nullptr).GetFullPath();
  const bool saved = wxFileName::FileExists(data_file);
  const wxString of = saved ? " (" + data_file + ")" : wxString();
  std::vector<guarded_file> files;
  for (const wxString &image : document_image_files())
    files.push_back({image, " holds images of a document this run has closed" + of +
                                ", which a save there would replace.\nNothing was saved: choose another name."});
  if (saved)
    files.push_back({data_file, " is the data file of a document this run has closed, which a save there would "
                                "replace.\nNothing was saved: choose another name."});
  keep_guarded_for_run(files);
  // Nor does a new file take a place among its frames.
  const wxString images = document_images_path();
  const folder_frames frames = document_folder_frames();
  if (!saved || frames.folder.empty()) return;
  keep_places_for_run([=](const wxString &path, wxString *folder) {
    if (!moves_places(path, images, frames)) return wxString();
    *folder = path_text(frames.folder);
    return data_file;
  });
}
