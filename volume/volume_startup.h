#pragma once
// What start-up does for the volume code: the frame buffer windows 16-bit
// frames through dicom_utility::window_dicom, and the volume description
// starts out reset ("Unknown", "??").
void install_volume_code();
