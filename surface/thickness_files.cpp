/*
 * Derives the common stub of a result set from one file name, counts the values its files hold,
 * and converts doubles to and from eight little-endian bytes, whatever the byte order of the
 * machine.
 */
#include "surface/thickness_files.h"

#include "surface/surf_mesh.h"

#include <wx/defs.h>

#include <cstring>

const std::vector<const char *> old_set_suffixes = {
    "_thickness", "_thick_err",    "_density",      "_surface",          "_seg",  "_joint",    "_joint_err", "_gauss",
    "_gauss_err", "_soft_density", "_trab_density", "_trab_density_err", "_endo", "_endo_err", "_mass"};
const std::vector<const char *> dat_value_suffixes = {"_thick_dat", "_density_dat", "_surface_dat", "_seg_dat",
                                                      "_joint_dat", "_pore_dat",    "_blur_dat",    "_tissue_dat",
                                                      "_trab_dat",  "_endo_dat",    "_mass_dat"};
const std::vector<const char *> dat_error_suffixes = {"_thick_err", "_joint_err", "_pore_err",
                                                      "_blur_err",  "_trab_err",  "_endo_err"};

wxString thickness_stub(const wxString &name, const std::vector<const char *> &suffixes,
                        const std::vector<const char *> &kept) {
  auto longest = [&name](const std::vector<const char *> &list) {
    size_t most = 0;
    for (const char *s : list)
      if (std::strlen(s) > most && name.EndsWith(s)) most = std::strlen(s);
    return most;
  };
  // "scan_thick_dat" ends with "_thick_dat", so 10 characters go and "scan" remains. A kept suffix
  // of equal or greater length leaves the name whole, and so does no match, where both lengths are
  // 0.
  const size_t cut = longest(suffixes);
  return cut > longest(kept) ? name.Left(name.length() - cut) : name;
}

int64_t non_cap_vertices(const surf_t &s) {
  int64_t n = 0;
  for (int64_t i = 0; i < s.np; ++i)
    n += s.points[i].state != state_cap;
  return n;
}

void append_le_double(std::string &out, double v) {
  wxUint64 bits;
  // Copying the bytes avoids reading a double through an integer pointer, which the language does
  // not allow.
  std::memcpy(&bits, &v, 8);
  bits = wxUINT64_SWAP_ON_BE(bits);
  out.append(reinterpret_cast<const char *>(&bits), 8);
}

double le_double_at(const char *bytes) {
  wxUint64 bits;
  // The caller must supply 8 readable bytes; they need no alignment.
  std::memcpy(&bits, bytes, 8);
  bits = wxUINT64_SWAP_ON_BE(bits);
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}
