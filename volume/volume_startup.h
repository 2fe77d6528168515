#pragma once
// What start-up does for the volume code: the frame buffer windows 16-bit
// frames through dicom_utility::window_dicom, and the volume description
// starts out reset ("Unknown", "??").
void install_volume_code();

// Deletes the document's globals in exit order: the colour tables (which leave
// their resources first), the frame buffer, then the catalogue. Each may be
// missing; all are null afterwards.
void delete_document_globals();
