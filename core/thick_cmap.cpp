/*
 * Builds the table of colour maps once, during static initialisation, from a short list of colour
 * stops per map. make_thick_cmap walks each rule, lets mix fill the entries between neighbouring
 * stops, then sets entries 0, 1 and 255 apart from the ramp. The rules stand above thick_cmap in
 * the same source file, so they are ready when it is built; a static initialiser in another source
 * file has no such guarantee.
 */
#include "core/thick_cmap.h"

#include <initializer_list>

namespace {

struct stop {
  int at;
  unsigned char r, g, b;
};

// The list does not own its stops: they live as long as the static rules array that was
// initialised with them.
struct map_rule {
  std::initializer_list<stop> stops; // from entry 2 to entry 254
  stop below, above;                 // entries 1 and 255
  bool grey_blank;                   // entry 0 mid grey: white lies inside the range
};

// 0 rainbow, 1 diverging red-white-blue, 2 heat, 3 spectral, 4 green-yellow
// sequential, 5 yellow-teal-violet, 6 jet.
const map_rule rules[thick_cmap_count] = {
    {{{2, 255, 0, 252},
      {40, 255, 0, 0},
      {100, 255, 255, 0},
      {128, 164, 255, 0},
      {180, 0, 255, 110},
      {215, 0, 200, 255},
      {254, 0, 0, 255}},
     {1, 127, 0, 127},
     {255, 0, 0, 127},
     false},
    {{{2, 182, 11, 39}, {65, 244, 154, 123}, {128, 220, 221, 221}, {191, 141, 176, 254}, {254, 59, 76, 192}},
     {1, 121, 7, 26},
     {255, 40, 50, 120},
     true},
    {{{2, 30, 0, 0}, {90, 200, 0, 0}, {170, 255, 200, 0}, {254, 255, 255, 255}},
     {1, 15, 0, 0},
     {255, 170, 170, 170},
     true},
    {{{2, 159, 3, 67},
      {27, 213, 62, 79},
      {52, 244, 109, 67},
      {77, 253, 174, 97},
      {103, 254, 224, 139},
      {128, 255, 254, 191},
      {153, 230, 245, 152},
      {178, 171, 221, 164},
      {204, 102, 194, 165},
      {229, 50, 136, 189},
      {254, 98, 76, 159}},
     {1, 106, 2, 45},
     {255, 65, 51, 106},
     false},
    {{{2, 0, 104, 55}, {85, 102, 189, 99}, {170, 217, 239, 139}, {254, 255, 255, 191}},
     {1, 0, 52, 27},
     {255, 170, 170, 127},
     false},
    {{{2, 203, 236, 90}, {128, 58, 188, 173}, {191, 70, 100, 190}, {254, 131, 12, 171}},
     {1, 135, 157, 60},
     {255, 87, 8, 114},
     false},
    {{{2, 0, 0, 143}, {34, 0, 0, 255}, {96, 0, 255, 255}, {158, 255, 255, 0}, {220, 255, 0, 0}, {254, 160, 0, 176}},
     {1, 0, 0, 72},
     {255, 80, 0, 88},
     false},
};

// Linear blend, a at from and b at to, rounded to nearest by adding half the divisor. Needs from <
// to and k between them, which also keeps the result between a and b. From 30 at 2 to 200 at 90, k
// = 3 gives (30 * 87 + 200 + 44) / 88 = 32.
unsigned char mix(unsigned char a, unsigned char b, int k, int from, int to) {
  return (unsigned char)((a * (to - k) + b * (k - from) + (to - from) / 2) / (to - from));
}

thick_cmap_t make_thick_cmap() {
  thick_cmap_t maps{};
  for (int m = 0; m < thick_cmap_count; ++m) {
    const map_rule &rule = rules[m];
    auto &map = maps[m];
    const stop *previous = nullptr;
    // Stops must ascend: each one fills the gap back to the previous, so a list from 2 to 254
    // leaves no entry between them unset.
    for (const stop &s : rule.stops) {
      map[s.at] = {s.r, s.g, s.b};
      if (previous)
        for (int k = previous->at + 1; k < s.at; ++k)
          map[k] = {mix(previous->r, s.r, k, previous->at, s.at), mix(previous->g, s.g, k, previous->at, s.at),
                    mix(previous->b, s.b, k, previous->at, s.at)};
      previous = &s;
    }
    map[1] = {rule.below.r, rule.below.g, rule.below.b};
    map[255] = {rule.above.r, rule.above.g, rule.above.b};
    const unsigned char blank = rule.grey_blank ? 127 : 255;
    map[0] = {blank, blank, blank};
  }
  return maps;
}

} // namespace

const thick_cmap_t thick_cmap = make_thick_cmap();
