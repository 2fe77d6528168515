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

// The text with ASCII letters in lower case: words a format matches whatever
// their case.
std::string lower_text(std::string text);

// The quoted strings of a value ("mm" "cm" ""), each without its quotes;
// words without quotes are taken as they stand, separated by blanks.
std::vector<std::string> quoted_words(const std::string &value);

// Millimetres in one of a length unit, named by its symbol or its name in
// any case (mm, cm, m, um, µm, nm, millimetre, micron, ...); false for a
// name that is no length unit (or none).
bool length_unit_mm(const std::string &unit, double *mm);

// Why sizes a header gives are not read: the three sizes a volume may have.
std::string sizes_rule_text();

// Whether a text header's data file value names more than one file: a list
// ("LIST", the names following in the header) or a numbered pattern (a
// printf format holding '%' and the numbers to fill it with), the samples
// split between them.
bool names_several_data_files(const std::string &value);
