#pragma once
// The names and number layout shared by the thickness result files: one
// little-endian double per non-cap vertex, a 256-byte header on the value files
// of the "_dat" name set, and a stub that every file name of a set shares.

#include <wx/string.h>

#include <cstdint>
#include <string>
#include <vector>

struct surf_t;

// The chosen name less the longest of the suffixes it ends with; the whole
// name when it ends with none, or when a longer kept suffix matches (a
// displayed-values file is not one whose name gives the stub).
wxString thickness_stub(const wxString &name, const std::vector<const char *> &suffixes,
                        const std::vector<const char *> &kept = {});

// The suffixes a chosen name loses: those of the older set's files, and of
// the "_dat" set's value and error files (the reader takes only the values).
extern const std::vector<const char *> old_set_suffixes, dat_value_suffixes, dat_error_suffixes;

// The vertices that are not cap vertices: the values each file holds.
int64_t non_cap_vertices(const surf_t &s);

constexpr size_t thickness_header_size = 256;
constexpr size_t thickness_text_size = 237; // the text field after range and unit

void append_le_double(std::string &out, double v);
double le_double_at(const char *bytes);
