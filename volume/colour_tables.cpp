/*
 * Keeps the 256-entry colour tables and threshold flags in step with the resources that choose
 * them. The constructor subscribes change_globcmap through take_values and installs the first
 * table; after that each change rereads the values, rebuilds only if the table in use is affected,
 * and announces it through RES_CMAP_CHANGED. Apart from the tables, it interpolates Doppler
 * indices and picks the reslice step sizes.
 */
#include "volume/colour_tables.h"

#include "core/cpu_power.h"
#include "resources/res_catalogue.h"

#include <cmath>
#include <cstring>

globcmap_t *colourmap = nullptr;

namespace {

// Adding a half before the cut rounds to the nearest level, which holds for the non-negative
// values passed here.
constexpr uint16_t level16(double v) { return (uint16_t)(v + 0.5); }
constexpr double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

constexpr std::array<std::array<uint16_t, 3>, 256> make_doppler_cmap() {
  std::array<std::array<uint16_t, 3>, 256> t{};
  for (int i = 0; i < 128; ++i) {
    const uint16_t g = level16(65535.0 * i / 127);
    t[i] = {g, g, g};
  }
  // Both flow groups ramp from a dark primary to full, then to a secondary.
  for (int i = 128; i < 256; ++i) {
    // Folds 192..255 onto 128..191 so both groups share one ramp: index 200 gives j 136.
    const int j = i < 192 ? i : i - 64;
    // At j 128 the primary already stands at 22.5/43, about 0.52, and it is full from 149. Green
    // starts after 148 and is full at 191.
    const uint16_t rise = level16(65535.0 * clamp01((j - 105.5) / 43));
    const uint16_t green = level16(65535.0 * clamp01((j - 148) / 43.0));
    // The lower group runs from blue to cyan, the upper from red to yellow.
    t[i] = i < 192 ? std::array<uint16_t, 3>{0, green, rise} : std::array<uint16_t, 3>{rise, green, 0};
  }
  return t;
}

constexpr std::array<int32_t, 256> make_doppler_group() {
  std::array<int32_t, 256> g{};
  for (int i = 0; i < 256; ++i)
    g[i] = i < 128 ? 0 : (i < 192 ? 1 : 2);
  return g;
}

// The change procedure follows these, in this order.
std::array<base_res_t *, 12> followed() {
  return {res->RES_BUF_DOPPLER, res->RES_CMAP_BINARY,  res->RES_CMAP_VOLUME,  res->RES_CMAP_LABELS,
          res->VOLUME,          res->RES_CMAP_GREY_LO, res->RES_CMAP_GREY_HI, res->RES_CMAP_GREY_ANTI,
          res->RES_CMAP_RED_LO, res->RES_CMAP_RED_HI,  res->RES_CMAP_BLUE_LO, res->RES_CMAP_BLUE_HI};
}

// A band lo..hi of indices, or, when hi < lo, everything outside hi..lo.
bool in_band(int i, int lo, int hi) { return lo <= hi ? (i >= lo && i <= hi) : (i > lo || i < hi); }

} // namespace

const std::array<std::array<uint16_t, 3>, 256> doppler_cmap = make_doppler_cmap();
const std::array<int32_t, 256> doppler_group = make_doppler_group();

// The functor has to exist before take_values hands it out, and the values have to be read before
// a table is chosen from them.
globcmap_t::globcmap_t() {
  change_proc = new pmf_functor<globcmap_t>(this, &globcmap_t::change_globcmap);
  take_values(change_proc);
  install_current();
  set_edge_threshold();
}

globcmap_t::~globcmap_t() {
  // Left subscribed, a later batch would call into freed memory.
  if (res)
    for (base_res_t *r : followed())
      r->remove_worry(change_proc);
  delete change_proc;
}

// The constructor passes the functor to subscribe it; change_globcmap passes null just to reread.
// A resource added here belongs in followed() as well, or the destructor would leave the functor
// subscribed to it.
void globcmap_t::take_values(base_functor *proc) {
  doppler_mode = res->RES_BUF_DOPPLER->read(proc);
  binary_mode = res->RES_CMAP_BINARY->read(proc);
  volume_mode = res->RES_CMAP_VOLUME->read(proc);
  labels_mode = res->RES_CMAP_LABELS->read(proc);
  res->VOLUME->add_proc(proc);
  grey_lo = res->RES_CMAP_GREY_LO->read(proc);
  grey_hi = res->RES_CMAP_GREY_HI->read(proc);
  grey_anti = res->RES_CMAP_GREY_ANTI->read(proc);
  red_lo = res->RES_CMAP_RED_LO->read(proc);
  red_hi = res->RES_CMAP_RED_HI->read(proc);
  blue_lo = res->RES_CMAP_BLUE_LO->read(proc);
  blue_hi = res->RES_CMAP_BLUE_HI->read(proc);
}

void globcmap_t::change_globcmap() {
  take_values(nullptr);
  const bool grey_changed =
      res->RES_CMAP_GREY_LO->changed || res->RES_CMAP_GREY_HI->changed || res->RES_CMAP_GREY_ANTI->changed;
  const bool doppler_changed = res->RES_CMAP_RED_LO->changed || res->RES_CMAP_RED_HI->changed ||
                               res->RES_CMAP_BLUE_LO->changed || res->RES_CMAP_BLUE_HI->changed;
  const bool mode_changed =
      res->RES_BUF_DOPPLER->changed || res->RES_CMAP_BINARY->changed || res->RES_CMAP_LABELS->changed;
  // A change counts only if the installed table depends on it. Moving a red limit in plain Doppler
  // mode, for example, rebuilds nothing, because those limits matter only with binary mode on too.
  const bool rebuild = (grey_changed && binary_mode) || (doppler_changed && doppler_mode && binary_mode) ||
                       mode_changed || (res->RES_CMAP_VOLUME->changed && !binary_mode && !doppler_mode) ||
                       (res->VOLUME->changed && volume_mode);
  if (!rebuild) return;
  install_current();
  set_edge_threshold();
  // Comes after the tables and the edge threshold are both set, so whoever follows this resource
  // reads finished values.
  res->RES_CMAP_CHANGED->write_no_changeprocs(-1, -2, -2, -2);
  base_res_t::make_pending_writes_happen();
}

void globcmap_t::install_current() {
  // The order of the tests is the precedence: Doppler beats binary on its own, binary beats
  // labels, and labels beat volume. The red and blue limits count from the start of their group,
  // so a red_lo of 5 becomes index 197.
  if (doppler_mode && binary_mode)
    InstallDopplerBinaryColormap((int)grey_lo, (int)grey_hi, (int)(red_lo + 192), (int)(red_hi + 192),
                                 (int)(blue_lo + 128), (int)(blue_hi + 128));
  else if (doppler_mode)
    InstallDopplerColormap();
  else if (binary_mode)
    InstallGreyBinaryColormap((int)grey_lo, (int)grey_hi, (int)grey_anti);
  else if (labels_mode)
    InstallLabelColormap();
  else if (volume_mode)
    InstallVolumeColormap();
  else
    InstallGreyColormap();
}

void globcmap_t::set_edge_threshold() {
  edge_threshold = 0;
  // The square of the band's width, negative for a reversed band: 100 to 130 gives 900, 130 to 100
  // gives -900. It stays 0 outside plain binary mode or when either limit is 0.
  if (binary_mode && !doppler_mode && grey_lo > 0 && grey_hi > 0) {
    const int64_t d = (grey_hi - grey_lo) * (grey_hi - grey_lo);
    edge_threshold = grey_lo > grey_hi ? -d : d;
  }
}

void globcmap_t::clear_flags() {
  std::memset(threshold_flags, 0, sizeof threshold_flags);
  std::memset(anti_flags, 0, sizeof anti_flags);
}

void globcmap_t::InstallGreyColormap() {
  for (int i = 0; i < 256; ++i)
    red_table[i] = green_table[i] = blue_table[i] = (unsigned char)i;
  clear_flags();
}

void globcmap_t::InstallDopplerColormap() {
  for (int i = 0; i < 256; ++i) {
    // Dividing by 257 takes 16 bits to 8 exactly at both ends, as 255 x 257 = 65535.
    red_table[i] = (unsigned char)(doppler_cmap[i][0] / 257);
    green_table[i] = (unsigned char)(doppler_cmap[i][1] / 257);
    blue_table[i] = (unsigned char)(doppler_cmap[i][2] / 257);
  }
  clear_flags();
}

void globcmap_t::InstallGreyBinaryColormap(int lo, int hi, int anti) {
  // This clears both flag tables, so it must run before any flag is set.
  InstallGreyColormap();
  // Two zero limits mean no threshold; without this test index 0 would be flagged as a band of
  // one.
  if (lo == 0 && hi == 0) return;
  for (int i = 0; i < 256; ++i) {
    if (in_band(i, lo, hi)) {
      threshold_flags[i] = 1;
    } else if (lo <= hi) {
      // Flags what lies beyond anti on its own side of the band. For a band 100..150, anti 200
      // flags 201..255, anti 50 flags 0..49, and an anti strictly inside the band flags nothing.
      anti_flags[i] = (anti >= hi && i > anti) || (anti <= lo && i < anti);
    } else {
      // A reversed band gets anti flags only when it touches an end of the range. With lo 200 and
      // hi 0 the band is 201..255, and anti 80 flags 0..79; with lo 255 and hi 60 it is 0..59, and
      // anti 120 flags 121..255.
      anti_flags[i] = (hi == 0 && anti <= lo && i < anti) || (lo == 255 && anti >= hi && i > anti);
    }
  }
}

void globcmap_t::InstallDopplerBinaryColormap(int gl, int gh, int rl, int rh, int bl, int bh) {
  // Clears the flags too, and the loop sets only threshold_flags, so anti_flags stay zero in this
  // mode.
  InstallDopplerColormap();
  for (int i = 0; i < 256; ++i) {
    const int group = doppler_group[i];
    // Each index is tested against its own group's band alone, so a grey band of 100..200 does not
    // flag index 150.
    const bool on = group == 0 ? in_band(i, gl, gh) : (group == 1 ? in_band(i, bl, bh) : in_band(i, rl, rh));
    threshold_flags[i] = on;
  }
}

void globcmap_t::InstallLabelColormap() {
  static const double hue[6][3] = {{1.0, 1.0, 0.2}, {0.2, 1.0, 0.0}, {0.1, 0.7, 1.0},
                                   {0.4, 0.3, 1.0}, {0.9, 0.1, 0.2}, {1.0, 0.5, 0.0}};
  static const double scale[5] = {1.0, 0.4, 0.7, 0.7, 0.4};
  static const double lift[5] = {0.0, 0.6, 0.0, 0.3, 0.0};
  red_table[0] = green_table[0] = blue_table[0] = 0;
  for (int i = 1; i < 256; ++i) {
    // Six hues in five shades give 30 colours, which then repeat: label 31 looks like label 1.
    // Label 8 has n 7, so hue 1 in shade 1. Label 0 stays black.
    const int n = i - 1, r = n % 6, k = (n / 6) % 5;
    red_table[i] = (unsigned char)(200 * (hue[r][0] * scale[k] + lift[k]));
    green_table[i] = (unsigned char)(200 * (hue[r][1] * scale[k] + lift[k]));
    blue_table[i] = (unsigned char)(200 * (hue[r][2] * scale[k] + lift[k]));
  }
  clear_flags();
}

long globcmap_t::InterpDoppler(long a, long b, long wa, long wb) {
  // An index outside the table gets group -1, which avoids reading past its end.
  const auto group = [](long i) { return (i >= 0 && i < 256) ? doppler_group[(size_t)i] : -1; };
  // The weights are 16-bit fractions that should add up to 65536, and 32768 rounds the result: 10
  // and 20 weighted 49152 and 16384 make 12.5, which gives 13.
  if (group(a) == group(b)) return (long)(((int64_t)a * wa + (int64_t)b * wb + 32768) >> 16);
  // Indices of different groups are not blended, since the mean may fall in an unrelated group: 20
  // (grey) and 250 (red) would meet at 135, a blue. The heavier one is taken, and b on a tie.
  return wb < wa ? a : b;
}

bool globcmap_t::set_dynamic_resolutions() {
  double sum = 0;
  const reslice_info *planes = res->RES_RESLICE->read(nullptr);
  const double xscale = res->RES_XSCALE->read(nullptr);
  for (int k = 0; planes && k < res_reslice_planes; ++k) {
    const reslice_info &p = planes[k];
    if (!p.engine) continue;
    // Adds the plane's area times its slice thickness in pixels, in units of 524288: a 1024 x 512
    // plane of zero thickness adds 1.
    sum += (double)p.width * (double)p.height * (2 * p.slice_half_thickness / xscale + 1) / 524288.0;
  }
  // Nine is never a step: at that size the coarsest one is taken.
  const double root = std::pow(sum, 1.0 / 3.0);
  // The step grows with the cube root of the load: a sum of 30 has a root of about 3.1 and gives
  // 3. With no active plane the sum is 0 and the step is 1.
  const int n = root >= 9 ? 10 : (root >= 1 ? (int)root : 1);
  reslice_x_step = reslice_y_step = n;
  return true;
}

// Sets the steps as given, without a range check, and returns false only when both are 1.
bool globcmap_t::override_dynamic_resolutions(int x, int y) {
  reslice_x_step = x;
  reslice_y_step = y;
  return !(x == 1 && y == 1);
}

void globcmap_t::get_reslice_resolutions(int *x, int *y) const {
  // Either pointer may be null when the caller wants just the other step.
  if (x) *x = reslice_x_step;
  if (y) *y = reslice_y_step;
}

// The leading :: is needed because the member's own name hides the free function.
long globcmap_t::guess_cpu_power() { return ::guess_cpu_power(resource_t::cpu_info_path); }
