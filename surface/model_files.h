#pragma once
// The parts of a shape model's files that need no model: the parameter
// comments of the mean mesh, the node mask and comments of a sub-structure
// mesh, and the mode file. The loader in fit_model puts them together; the
// fuzz target feeds them bytes.

#include "surface/fit_model.h"

#include <cstdint>
#include <cstdio>
#include <vector>
#include <wx/string.h>

// What the header comments of a model file set. The implant values start as
// the model holds them: only a file that declares an implant sets them.
struct model_header {
  double lad_radius_hint = 1.0;
  bool implant = false;
  bool reflected = false; // the sub-structures are mirrored
  int n_electrodes = 0;
  double electrode_radius = 0, lead_radius = 0, insertion_length = 0;
  std::vector<double> electrode_lengths, electrode_separations;
  std::vector<ssm_landmark_t> landmarks;
  std::vector<ssm_substructure_t> substructures; // named, with their file's full path
};

// One header comment: the first of the model keywords found in it decides
// what it sets; a comment with none is ignored. folder: the model file's
// folder, where the sub-structure files are looked up by name.
void read_model_comment(model_header &h, const wxString &comment, const wxString &folder);
// Drops, with a warning, the fitting landmarks on a vertex the mesh of
// `vertices` vertices does not have.
void drop_landmarks_outside(model_header &h, long vertices);
// Whether the implant parameters make a tube: electrodes longer than their
// 0.02 mm of joins, radii above 0, an insertion length of 0 or more.
bool implant_parameters_valid(const model_header &h);

// The node mask of a sub-structure ("RBF_NODES" comments) and its curves and
// landmarks, read from the header of an opened PLY file (cm).
struct t_ply_;
void read_substructure_comments(t_ply_ *ply, ssm_substructure_t &sub, wxString *mask);

// The mode file: little-endian 32-bit values, V (signed, must be
// `variables`), M (unsigned, at least 2), then V floats of mean, M of
// eigenvalues and V rows of M basis values. 0 when read; otherwise 2, with
// the warning logged and nothing returned. The file must hold every value
// before anything is reserved for them.
int read_mode_file(FILE *f, int64_t variables, std::vector<float> *mean, std::vector<float> *eigenvalues,
                   std::vector<std::vector<float>> *basis, int *modes);
