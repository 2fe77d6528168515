#pragma once
// Start-up hands the frames-file loader of the data file the volume readers,
// so that the frames of imported image data are read again through them.
void install_image_frame_hooks();
