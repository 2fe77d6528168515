// The run statics, the neighbour tables and the tests of one pixel against
// the colour tables.

#include "analysis/grassfire.h"

#include "resources/res_catalogue.h"
#include "volume/colour_tables.h"

#include <algorithm>
#include <cstdlib>
#include <new>

// Holds the grid size, the search box and the neighbour numbering that the growing code shares,
// and answers whether a pixel value is wanted, excluded or nearer one grey limit. w and h must be
// set before the pixel tests or get_extents run, because they index with them. The neighbour
// tables depend on each other: an entry of a connect table is an index into the offset table, so
// reordering the offsets means rewriting the lengths and connections too. get_extents derives the
// box in x and y from a finished plane of state codes.
long grassfire::w = 0, grassfire::h = 0;
long grassfire::frames = 0, grassfire::foff = 0, grassfire::finc = 1;
// A maximum below the minimum is an empty box, so loops over it do nothing until real extents are
// set.
long grassfire::xmin = 0, grassfire::xmax = -1, grassfire::ymin = 0, grassfire::ymax = -1;
long grassfire::fmin = 0, grassfire::fmax = -1;
long grassfire::jump_thresh = 0;
bool grassfire::check_ridge_shape = true;

namespace {
constexpr double r2 = 1.4142135623730951;
constexpr double r3 = 1.7320508075688772;

// Failure gives a null pointer instead of an exception, and the bytes are not initialised.
unsigned char *new_state(std::size_t bytes) { return new (std::nothrow) unsigned char[bytes]; }
} // namespace

unsigned char *(*grassfire::allocate_state)(std::size_t bytes) = new_state;

// The offsets run once round the pixel, so entry (i + 4) % 8 is opposite entry i, and the odd
// entries are the diagonals.
const vertex2s grassfire::vinc2[8] = {{0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
const double grassfire::vl2[8] = {1, r2, 1, r2, 1, r2, 1, r2};

// Entry i + 13 is the negative of entry i: 0 is {0, 1, -1} and 13 is {0, -1, 1}. The sheet code
// relies on this to find both ends of a line through a voxel.
const vertex3s grassfire::vinc3[26] = {
    {0, 1, -1}, {1, 1, -1}, {1, 0, -1}, {1, -1, -1}, {0, -1, -1}, {-1, -1, -1}, {-1, 0, -1}, {-1, 1, -1}, {0, 0, -1},
    {0, 1, 0},  {1, 1, 0},  {1, 0, 0},  {1, -1, 0},  {0, -1, 1},  {-1, -1, 1},  {-1, 0, 1},  {-1, 1, 1},  {0, 1, 1},
    {1, 1, 1},  {1, 0, 1},  {1, -1, 1}, {0, 0, 1},   {0, -1, 0},  {-1, -1, 0},  {-1, 0, 0},  {-1, 1, 0}};
const double grassfire::vl3[26] = {r2, r3, r2, r3, r2, r3, r2, r3, 1, 1, r2, 1, r2,
                                   r2, r3, r2, r3, r2, r3, r2, r3, 1, 1, r2, 1, r2};

// For each neighbour, the other neighbours sharing a face with it. The centre is left out, so a
// corner such as 1 has three: 0, 2 and 10. Either negative value ends a row.
const int grassfire::connect4[26][5] = {
    {1, 7, 8, 9, -1},     {0, 2, 10, -1, -1},   {8, 1, 3, 11, -1},   {4, 2, 12, -1, -1},   {3, 5, 8, 22, -1},
    {4, 6, 23, -1, -1},   {8, 7, 5, 24, -1},    {0, 6, 25, -1, -1},  {2, 6, 0, 4, -2},     {10, 25, 17, 0, -2},
    {9, 11, 18, 1, -1},   {10, 12, 19, 2, -2},  {22, 11, 20, 3, -1}, {14, 20, 21, 22, -1}, {13, 15, 23, -1, -1},
    {21, 14, 16, 24, -1}, {17, 15, 25, -1, -1}, {16, 18, 21, 9, -1}, {17, 19, 10, -1, -1}, {21, 20, 18, 11, -1},
    {13, 19, 12, -1, -1}, {15, 19, 13, 17, -2}, {23, 12, 4, 13, -2}, {22, 24, 5, 14, -1},  {23, 25, 6, 15, -2},
    {9, 24, 7, 16, -1}};
// The neighbours sharing only an edge with each one, differing by one step in exactly two
// coordinates. Rows of the six face neighbours are full and have no end mark, so a reader must
// also stop at 8.
const int grassfire::connect8[26][8] = {
    {6, 2, 10, 25, -2, -1, -1, -1},   {8, 9, 11, -1, -1, -1, -1, -1},   {4, 0, 10, 12, -2, -1, -1, -1},
    {8, 11, 22, -1, -1, -1, -1, -1},  {6, 2, 12, 23, -2, -1, -1, -1},   {8, 22, 24, -1, -1, -1, -1, -1},
    {4, 0, 23, 25, -2, -1, -1, -1},   {8, 9, 24, -1, -1, -1, -1, -1},   {5, 3, 7, 1, 9, 11, 22, 24},
    {24, 11, 1, 7, 16, 18, 8, 21},    {0, 2, 17, 19, -2, -1, -1, -1},   {22, 9, 1, 3, 18, 20, 8, 21},
    {2, 4, 13, 19, -2, -1, -1, -1},   {19, 15, 12, 23, -2, -1, -1, -1}, {21, 22, 24, -1, -1, -1, -1, -1},
    {17, 13, 23, 25, -2, -1, -1, -1}, {21, 9, 24, -1, -1, -1, -1, -1},  {19, 15, 10, 25, -2, -1, -1, -1},
    {21, 9, 11, -1, -1, -1, -1, -1},  {17, 13, 10, 12, -2, -1, -1, -1}, {21, 11, 22, -1, -1, -1, -1, -1},
    {18, 16, 20, 14, 9, 11, 22, 24},  {24, 11, 3, 5, 14, 20, 8, 21},    {4, 6, 13, 15, -2, -1, -1, -1},
    {22, 9, 5, 7, 14, 16, 8, 21},     {0, 6, 15, 17, -2, -1, -1, -1}};
// The neighbours touching each one only at a corner, differing in all three coordinates. The
// corner offsets have none, as the only candidate would be the centre.
const int grassfire::connect26[26][4] = {
    {11, 24, -1, -1}, {-2, -1, -1, -1}, {9, 22, -1, -1},  {-2, -1, -1, -1}, {11, 24, -1, -1}, {-2, -1, -1, -1},
    {9, 22, -1, -1},  {-2, -1, -1, -1}, {10, 12, 23, 25}, {2, 6, 15, 19},   {8, 21, -1, -1},  {0, 4, 13, 17},
    {8, 21, -1, -1},  {11, 24, -1, -1}, {-2, -1, -1, -1}, {9, 22, -1, -1},  {-2, -1, -1, -1}, {11, 24, -1, -1},
    {-2, -1, -1, -1}, {9, 22, -1, -1},  {-2, -1, -1, -1}, {10, 12, 23, 25}, {2, 6, 15, 19},   {8, 21, -1, -1},
    {0, 4, 13, 17},   {8, 21, -1, -1}};

bool grassfire::thresholded(const unsigned char *image, int x, int y) {
  return colourmap->thresholded(image, x, y, (int)w, (int)h);
}

// Indexes the plane directly, so x and y must lie inside the image.
bool grassfire::anti_thresholded(const unsigned char *image, int x, int y) {
  return colourmap->anti_flags[image[(std::size_t)y * w + x]] != 0;
}

bool grassfire::greater(int value) {
  const long lo = res->RES_CMAP_GREY_LO->read(nullptr);
  const long hi = res->RES_CMAP_GREY_HI->read(nullptr);
  if (hi == 0) return value <= lo;
  if (lo == 0) return value >= hi;
  // True when the value is at least as near the low limit as the high one. With limits 100 and
  // 200, 80 gives 120 >= 20 and is true, while 230 gives 30 >= 130 and is false.
  return std::labs(hi - value) >= std::labs(lo - value);
}

// Finds the box around the pixels of code 2 and in the same pass clears every other code in the
// plane. The comparison uses the whole byte, so a 2 with further bits set is cleared as well.
void grassfire::get_extents(unsigned char *state) {
  xmin = w;
  ymin = h;
  xmax = ymax = -1;
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      unsigned char &c = state[(std::size_t)y * w + x];
      if (c == 2) {
        xmin = std::min(xmin, x);
        xmax = std::max(xmax, x);
        ymin = std::min(ymin, y);
        ymax = std::max(ymax, y);
      } else if (c != 0) {
        c = 0;
      }
    }
  // The box gets a margin of two pixels, cut at the image border: columns 5 to 9 in a width of 11
  // become 3 to 10. With no pixel found in a width of 100 it runs from 98 to 1 and stays empty.
  xmin = std::max(xmin - 2, 0L);
  xmax = std::min(xmax + 2, w - 1);
  ymin = std::max(ymin - 2, 0L);
  ymax = std::min(ymax + 2, h - 1);
}
