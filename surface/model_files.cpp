// The header comments of shape model and sub-structure meshes, and the mode
// file of a shape model.

#include "surface/model_files.h"

#include "resources/landmark_lines.h"
#include "surface/mesh_readers.h"
#include "surface/ply_file.h"
#include "surface/wrl_object.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <wx/log.h>

namespace {

// A whole number in C notation, leading blanks allowed, nothing after it;
// a value that is not finite does not count.
bool whole_double(const wxString &text, double *v) {
  const std::string s(text.utf8_str());
  size_t i = s.find_first_not_of(" \t");
  if (i == std::string::npos) return false;
  const char *start = s.c_str() + i;
  char *end = nullptr;
  const double x = std::strtod(start, &end);
  if (end == start || *end != '\0' || !std::isfinite(x)) return false;
  *v = x;
  return true;
}

bool whole_long(const wxString &text, long *v) {
  const std::string s(text.utf8_str());
  if (s.empty() || s[0] == ' ' || s[0] == '\t') return false;
  char *end = nullptr;
  errno = 0;
  const long x = std::strtol(s.c_str(), &end, 10);
  if (end == s.c_str() || *end != '\0' || errno != 0) return false;
  *v = x;
  return true;
}

// The text after the last "#" once every keyword is one.
wxString after_keyword(wxString comment, const wxString &keyword) {
  comment.Replace(keyword, "#");
  return comment.AfterLast('#');
}

std::vector<wxString> blank_words(const wxString &text) {
  std::vector<wxString> words;
  wxString word;
  for (wxUniChar c : text) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// The name between the first and the last double quote, and the word after
// the last one (leading blanks skipped, up to the next blank).
bool quoted_name_and_value(const wxString &c, wxString *name, wxString *value) {
  const int first = c.Find('"'), last = c.Find('"', true);
  if (first == wxNOT_FOUND || last == first) return false;
  *name = c.Mid(first + 1, last - first - 1);
  const wxString rest = c.Mid(last + 1);
  size_t i = 0;
  while (i < rest.length() && (rest[i] == ' ' || rest[i] == '\t'))
    ++i;
  size_t e = i;
  while (e < rest.length() && rest[e] != ' ' && rest[e] != '\t')
    ++e;
  *value = rest.Mid(i, e - i);
  return true;
}

// Only the name and extension of a file named in a model: the sub-structures
// lie beside the model, whatever folder the file names.
wxString file_part(const wxString &value) {
  const size_t slash = value.find_last_of("/\\");
  return slash == wxString::npos ? value : value.Mid(slash + 1);
}

enum keyword_kind { lad_hint, cochlear, pairs, electrode_radius, lead_radius, insertion, fit_lm, fit_ms, reflected };
const struct {
  const char *text;
  keyword_kind kind;
} keywords[] = {{"LAD sphere radius hint", lad_hint},
                {"cochlear implant", cochlear},
                {"implant electrode lengths separations", pairs},
                {"implant electrode radius", electrode_radius},
                {"implant lead radius", lead_radius},
                {"implant first electrode insertion length", insertion},
                {"FIT_MODEL_LM", fit_lm},
                {"FIT_MODEL_MS", fit_ms},
                {"MS_REFLECTED", reflected}};

} // namespace

void read_model_comment(model_header &h, const wxString &comment, const wxString &folder) {
  for (const auto &k : keywords) {
    if (!comment.Contains(k.text)) continue;
    const wxString rest = after_keyword(comment, k.text);
    double v = 0;
    wxString name, value;
    switch (k.kind) {
    case lad_hint:
      if (whole_double(rest, &v)) h.lad_radius_hint = v;
      break;
    case cochlear:
      h.implant = true;
      h.n_electrodes = 0;
      h.insertion_length = h.electrode_radius = h.lead_radius = 0;
      h.electrode_lengths.clear();
      h.electrode_separations.clear();
      break;
    case pairs: {
      const std::vector<wxString> w = blank_words(rest);
      for (size_t i = 0; i + 1 < w.size(); i += 2) {
        double length = 0, separation = 0;
        if (!whole_double(w[i], &length) || !whole_double(w[i + 1], &separation)) break;
        if (length <= 0 || separation <= 0) continue;
        h.electrode_lengths.push_back(length);
        h.electrode_separations.push_back(separation);
        ++h.n_electrodes;
      }
      break;
    }
    case electrode_radius:
      if (whole_double(rest, &v)) h.electrode_radius = v;
      break;
    case lead_radius:
      if (whole_double(rest, &v)) h.lead_radius = v;
      break;
    case insertion:
      if (whole_double(rest, &v)) h.insertion_length = v;
      break;
    case fit_lm: {
      long index = 0;
      if (!quoted_name_and_value(comment, &name, &value) || !whole_long(value, &index)) break;
      ssm_landmark_t l;
      // Fitting finds a placed landmark by this name, and a placed landmark
      // keeps its name as a data file reads it back.
      l.name = name_to_keep(name, landmark_line_name(name), h.landmarks, "Landmark", "of the shape model");
      l.index = index;
      h.landmarks.push_back(l);
      break;
    }
    case fit_ms: {
      if (!quoted_name_and_value(comment, &name, &value)) break;
      ssm_substructure_t s;
      s.name = name;
      const wxString file = file_part(value);
      s.file_name = folder.empty() ? file : folder + "/" + file;
      h.substructures.push_back(s);
      break;
    }
    case reflected:
      h.reflected = true;
      break;
    }
    return;
  }
}

void drop_landmarks_outside(model_header &h, long vertices) {
  std::erase_if(h.landmarks, [vertices](const ssm_landmark_t &l) {
    if (l.index >= 0 && l.index < vertices) return false;
    wxLogWarning("Model fitting landmark \"%s\" is on vertex %ld, but the model has %ld vertices; it is left out",
                 l.name, l.index, vertices);
    return true;
  });
}

bool implant_parameters_valid(const model_header &h) {
  if (h.n_electrodes < 1 || !(h.lead_radius > 0) || !(h.insertion_length >= 0) || !(h.electrode_radius > 0))
    return false;
  // An electrode takes 0.01 mm of join at each end; one no longer than that
  // has no contact and would turn the tube back on itself.
  for (double l : h.electrode_lengths)
    if (!(l > 0.02)) return false;
  return true;
}

void read_substructure_comments(t_ply_ *ply, ssm_substructure_t &sub, wxString *mask) {
  wrl_object w;
  read_ply_comments(ply, w, false, sub.file_name, [mask](const wxString &c) {
    if (!c.Contains("RBF_NODES")) return false;
    const int first = c.Find('"'), last = c.Find('"', true);
    *mask = first == wxNOT_FOUND || last == first ? wxString() : c.Mid(first + 1, last - first - 1);
    return true;
  });
  for (const wrl_landmark_t &l : w.landmarks)
    sub.landmarks.push_back({l.position, l.normal, l.name});
  for (wrl_curve_t &c : w.curves)
    sub.curves.push_back({std::move(c.points), std::move(c.normals), c.closed ? 1 : 0, c.name});
}

namespace {

bool read_le32(FILE *f, int64_t at, uint32_t *v) {
  unsigned char b[4];
  if (fseeko(f, at, SEEK_SET) != 0 || fread(b, 1, 4, f) != 4) return false;
  *v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  return true;
}

bool read_floats(FILE *f, int64_t at, size_t n, float *out) {
  if (n == 0) return true;
  if (fseeko(f, at, SEEK_SET) != 0) return false;
  std::vector<unsigned char> b(n * 4);
  if (fread(b.data(), 1, b.size(), f) != b.size()) return false;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t u =
        uint32_t(b[4 * i]) | uint32_t(b[4 * i + 1]) << 8 | uint32_t(b[4 * i + 2]) << 16 | uint32_t(b[4 * i + 3]) << 24;
    std::memcpy(&out[i], &u, 4);
  }
  return true;
}

} // namespace

int read_mode_file(FILE *f, int64_t variables, std::vector<float> *mean, std::vector<float> *eigenvalues,
                   std::vector<std::vector<float>> *basis, int *modes) {
  uint32_t raw = 0;
  if (!read_le32(f, 0, &raw)) {
    wxLogWarning("Could not read number of variables from SSM file");
    return 2;
  }
  const int64_t V = int32_t(raw);
  if (V != variables) {
    wxLogWarning("Number of SSM variables does not match surface");
    return 2;
  }
  if (!read_le32(f, 4, &raw)) {
    wxLogWarning("Could not read the number of modes from SSM file");
    return 2;
  }
  const int64_t M = raw;
  if (M < 2) {
    wxLogWarning("Need at least two SSM modes");
    return 2;
  }
  // Every value must be in the file before room is made for it. Counts whose
  // product no file could hold are refused before it is formed.
  struct stat st;
  const bool possible = M <= INT_MAX && (V == 0 || M <= (INT64_MAX / 16) / V);
  const int64_t needed = possible ? 8 + 4 * V + 4 * M + 4 * V * M : INT64_MAX;
  if (!possible || fstat(fileno(f), &st) != 0 || int64_t(st.st_size) < needed) {
    wxLogWarning("Could not read SSM mean, eigenvalues and basis vectors");
    return 2;
  }
  const size_t nv = static_cast<size_t>(V), nm = static_cast<size_t>(M);
  std::vector<float> m(nv), e(nm);
  std::vector<std::vector<float>> b(nv, std::vector<float>(nm));
  bool ok = read_floats(f, 8, nv, m.data()) && read_floats(f, 8 + 4 * V, nm, e.data());
  for (int64_t v = 0; ok && v < V; ++v)
    ok = read_floats(f, 4 * (2 + V + M + v * M), nm, b[size_t(v)].data());
  if (!ok) {
    wxLogWarning("Could not read SSM mean, eigenvalues and basis vectors");
    return 2;
  }
  *mean = std::move(m);
  *eigenvalues = std::move(e);
  *basis = std::move(b);
  *modes = int(M);
  return 0;
}
