#pragma once
// The image values enclosed by one contour set in its own frame: raw stored 16-bit
// values for 16-bit DICOM data, 8-bit display levels otherwise.

struct contour_set;

// True when at least one image pixel lies inside the set's closed contours; only then
// are the three outputs written. Measures the set's area and centroid on the way.
bool value_inside_region(contour_set *set, double *average, double *maximum, double *minimum);
