// The blur of the fixed layer model as seen along each vertex normal, saved
// beside the thickness result files.

#include "surface/surface_interp.h"
#include "surface/thickness_files.h"

#include "core/atomic_file.h"
#include "resources/res_catalogue.h"
#include "resources/write_gate.h"

#include <wx/filename.h>
#include <wx/log.h>

void surface_interp::save_normal_blur(const wxFileName &name) {
  if (!res) return;
  const double gauss = res->RES_THICKNESS_GAUSS->read(nullptr);
  const double rect = res->RES_THICKNESS_RECT->read(nullptr);
  // A fitted blur has no value to save.
  if (gauss == 1e10 || rect == 1e10 || !document_objects.thickness_blur) return;

  const wxString path =
      wxFileName(name.GetPath(), thickness_stub(name.GetName(), {"_normal_blur"}) + "_normal_blur", "bin")
          .GetFullPath();
  // A name made from the one chosen: the gate asks before it replaces a file.
  const write_pass pass = pass_write_gate({{file_writer::thickness_files, path, target_naming::made_up}});
  if (!pass) return;

  std::string bytes;
  for (int64_t i = 0; i < surf.np; ++i) {
    const point_t &p = surf.points[i];
    if (p.state == state_cap) continue;
    const double length = p.normal.length();
    const double c = length > 0 ? p.normal.z / length : p.normal.z;
    append_le_double(bytes, document_objects.thickness_blur(c, gauss, rect));
  }
  atomic_file f(pass, path);
  // The rename would replace a file the user has made read-only.
  if (wxFileExists(path) && !wxFileName::IsFileWritable(path)) f.discard(EACCES);
  if (f.ok()) f.stream().Write(bytes.data(), bytes.size());
  if (!f.ok() || !f.finish() || !f.commit())
    log_file_error("Error opening binary normal file for writing", path, f.error());
}
