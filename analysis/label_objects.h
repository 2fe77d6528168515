#pragma once
// "Create from label data": every label value of a label map becomes one
// object, traced frame by frame.

#include <array>
#include <cstddef>
#include <vector>

// Pixels counted per label value over the data, and whether every counted
// value was a whole label from 1 to 255.
struct label_count {
  std::array<long, 256> counts{};
  bool categorical = true;
};

// 8-bit labels: every value but 0 counts.
void count_labels(const unsigned char *pixels, std::size_t n, label_count &c);
// 16-bit labels in data units (stored value x slope + intercept); pixels of
// the padding value (0: none) are skipped. Counting stops, categorical false,
// at the first value that is not a whole number from 1 to 255.
void count_labels(const unsigned short *pixels, std::size_t n, unsigned short padding, double slope, double intercept,
                  label_count &c);

// The labels present, in increasing order (more than 200 means too many).
std::vector<long> label_list(const label_count &c);
// The object of each label: label - 1 while the current object is 0, else
// the current object and those after it.
std::vector<long> label_targets(const std::vector<long> &labels, long current);
// Whether the labels can become objects: categorical, and every target one
// of the 200 objects.
bool labels_fit(const label_count &c, const std::vector<long> &labels, long current);
// The stored 16-bit value of a label, rounded to the nearest step.
long stored_label_value(long label, double slope, double intercept);

// The whole command on the loaded data, with its questions and progress
// through ui() and its warnings logged; the objects made are one batch.
void create_objects_from_labels();
