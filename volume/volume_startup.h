#pragma once
// What start-up does for the volume code: the frame buffer windows 16-bit
// frames through dicom_utility::window_dicom, and the volume description
// starts out reset ("Unknown", "??").
void install_volume_code();

// The description of the image data, the readers' reference values and
// flags, and the series of the last directory scan back to their start-up
// state, so that the next load runs as in a fresh program.
void reset_volume_statics();

// Deletes the document's globals in exit order: the colour tables (which leave
// their resources first), the frame buffer, then the catalogue. Each may be
// missing; all are null afterwards.
void delete_document_globals();
