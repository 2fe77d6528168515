#pragma once
// Decoder for lossless JPEG (ITU-T T.81 Annex H, Huffman coded, one scan of
// one to four components, predictors 1 to 7, point transform, restarts on
// whole rows, precision 2 to 16 bits), as found inside DICOM pixel data.
// Baseline and other DCT streams are refused: their AC tables stop the decode.

// Decodes the stream `source` (`length` bytes from SOI on) into `destination`
// as rows of `columns` samples, top row first, in the output format:
//   8  bytes, the low byte of the first scan component;
//   16 unsigned 16-bit values, the first scan component;
//   24 three bytes per column, the low bytes of scan components 0, 1 and 2.
// The destination must hold columns x rows x format / 8 bytes; a stream whose
// frame header names another width or height is refused before anything is
// written. Returns 0 when the image was decoded, -1 otherwise.
// Not reentrant within one thread; each thread has its own decoder state.
int JPEGLosslessDecodeImage(const unsigned char *source, unsigned char *destination, int format, long length,
                            long columns, long rows);
