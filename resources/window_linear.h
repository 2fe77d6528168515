#pragma once
// A linear windowing of 16-bit frames for the frame buffer, installed by the
// catalogue until the volume code installs the full one (padding, smoothing
// within and across frames). It keeps the stamp rules every caller relies on.

// Creates *pixels (RES_BUF_WIDTH x RES_BUF_HEIGHT bytes, *size set) when null;
// otherwise returns at once when *window_stamp equals the write count of
// RES_DICOM_REDRAW. Maps value v through the rescale (RES_DICOM_HUM,
// RES_DICOM_HUB) and the window (RES_DICOM_WIN_CENTRE, RES_DICOM_WIN_WIDTH;
// their pending values for a stamp of -2) to 1..255, level 127 at the centre
// and 256 levels per width, and stores the write count in *window_stamp.
void window_dicom_linear(unsigned short *pixels16, unsigned char **pixels, long *size, long *window_stamp);
