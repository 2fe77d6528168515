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
