#pragma once
// What a TIFF's ImageDescription says of how its pages are laid out, read as
// each writer's form is defined: ImageJ's key=value lines (ended by LF,
// CR LF or CR), and OME's XML, whose attributes may be quoted either way and
// stand apart by any white space.

#include <wx/string.h>

// The two axes a stack's pages interleave, as its ImageDescription names
// their sizes (ImageJ's channels, slices and frames, OME's SizeZ, SizeC and
// SizeT): "channels=2 with slices=5", the first two of more than one, in the
// order the pages follow them (OME's DimensionOrder, else the order the
// description gives them); empty when the pages follow one axis (or the
// description names none).
wxString tiff_interleaved_axes(const wxString &description);

// The pixel width and height in mm a stack's ImageDescription gives: OME's
// PhysicalSizeX and PhysicalSizeY (in their units, micrometres where none is
// given), or for ImageJ, whose resolutions count pixels a unit when their
// ResolutionUnit is none (1), those resolutions in the length its "unit"
// names. False when it gives no size in a length.
bool tiff_described_pixel_mm(const wxString &description, double xres, double yres, int resolution_unit, double *x_mm,
                             double *y_mm);
