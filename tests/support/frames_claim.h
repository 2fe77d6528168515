#pragma once
// A data file naming imported image data with a frame count of its own, as a
// damaged or hand-made file may: the header of 32 x 32 frames and the name of
// the image data, with three frame lines; with `whole`, a frame list and a
// frame line for every frame as a save writes them, the list given or 0, 1,
// 2, ...

#include <filesystem>
#include <string>

void write_frames_claim(const std::filesystem::path &file, long frames, const std::string &data, bool whole = false,
                        const std::string &list = "");
