#pragma once
// Small text helpers shared by the readers of text headers (NRRD, MetaImage).

#include <cstdint>
#include <string>
#include <vector>

// The non-empty runs of text between any of the separator characters.
std::vector<std::string> split_text(const std::string &text, const char *separators);
// The whole text as a base-10 integer (nothing may follow it); false when it is not one.
bool parse_whole_int(const std::string &s, int64_t *v);
// The whole text as a number in range (nothing may follow it); false when it is not one.
bool parse_whole_double(const std::string &s, double *v);

// Whether a text header's data file value names more than one file: a list
// ("LIST", the names following in the header) or a numbered pattern (a
// printf format holding '%' and the numbers to fill it with), the samples
// split between them.
bool names_several_data_files(const std::string &value);
