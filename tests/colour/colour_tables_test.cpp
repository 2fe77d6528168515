// The colour tables following their resources, the fixed tables and the small
// services reached through `colourmap`.

#include "core/thick_cmap.h"
#include "resources/res_catalogue.h"
#include "support/store_fixture.h"
#include "volume/colour_tables.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using colour_tables = catalogue_fixture;

// The indices whose flag is set, as "lo-hi" ranges joined by commas.
std::string ranges(const unsigned char flags[256]) {
  // Each pass takes one whole run: j walks to its last set flag and i jumps there, so the loop's
  // own ++i starts beyond it. Flags at 0, 128 and 192 to 255 give "0,128,192-255"; no flag gives
  // an empty string.
  std::string s;
  for (int i = 0; i < 256; ++i) {
    if (!flags[i]) continue;
    int j = i;
    while (j + 1 < 256 && flags[j + 1])
      ++j;
    if (!s.empty()) s += ",";
    s += j == i ? std::to_string(i) : std::to_string(i) + "-" + std::to_string(j);
    i = j;
  }
  return s;
}

struct batch {
  std::function<void()> writes; // write_no_changeprocs calls, applied as one batch
  long raised;                  // RES_CMAP_CHANGED raises it causes
};

// The state expected after the last batch. selected and anti have the form ranges() returns. edge
// is signed: bounds 50 and 100 give 50 x 50 = 2500, and the same bounds swapped give -2500.
struct tables_case {
  const char *name;
  std::vector<batch> batches;
  const char *selected, *anti;
  int64_t edge;
  int blue_128; // the blue of index 128 afterwards
};

// Leaves four writes pending, so the caller must flush them with make_pending_writes_happen before
// looking at the tables. Flushed together they raise RES_CMAP_CHANGED once, not four times.
void binary(long lo, long hi, long anti) {
  res->RES_CMAP_BINARY->write_no_changeprocs(true);
  res->RES_CMAP_GREY_LO->write_no_changeprocs(lo);
  res->RES_CMAP_GREY_HI->write_no_changeprocs(hi);
  res->RES_CMAP_GREY_ANTI->write_no_changeprocs(anti);
}

TEST_F(colour_tables, change_procedure_follows_its_resources) {
  const tables_case cases[] = {
      {"construction", {}, "", "", 0, 128},
      {"grey bound with the threshold display off",
       {{[] { res->RES_CMAP_GREY_LO->write_no_changeprocs(50); }, 0}},
       "",
       "",
       0,
       128},
      {"band with anti threshold", {{[] { binary(50, 100, 150); }, 1}}, "50-100", "151-255", 2500, 128},
      {"inverted band", {{[] { binary(100, 50, 0); }, 1}}, "0-49,101-255", "", -2500, 128},
      {"band from 0", {{[] { binary(0, 100, 0); }, 1}}, "0-100", "", 0, 128},
      {"no band", {{[] { binary(0, 0, 0); }, 1}}, "", "", 0, 128},
      {"anti below the band", {{[] { binary(50, 100, 20); }, 1}}, "50-100", "0-19", 2500, 128},
      {"Doppler red band",
       {{[] {
           // The red bound counts from the start of the red group at index 192, so 63 reaches 192
           // + 63 = 255. The blue of 133 at index 128 comes from the Doppler table.
           res->RES_BUF_DOPPLER->write_no_changeprocs(true);
           res->RES_CMAP_BINARY->write_no_changeprocs(true);
           res->RES_CMAP_RED_HI->write_no_changeprocs(63);
         },
         1}},
       "0,128,192-255",
       "",
       0,
       133},
      {"volume colours wait for the threshold display",
       {{[] { binary(50, 100, 0); }, 1},
        {[] { res->RES_CMAP_VOLUME->write_no_changeprocs(true); }, 0},
        {[] { res->RES_CMAP_BINARY->write_no_changeprocs(false); }, 1}},
       "",
       "",
       0,
       // the default ramp of a transfer function without rows, not the grey identity
       128},
  };
  for (const tables_case &c : cases) {
    SCOPED_TRACE(c.name);
    // Resources and tables are built anew, so that no case inherits flags or write counts from the
    // one before.
    destroy_catalogue();
    make_catalogue();
    EXPECT_EQ(res->RES_CMAP_CHANGED->write_count, 0);
    for (const batch &b : c.batches) {
      const long before = res->RES_CMAP_CHANGED->write_count;
      b.writes();
      base_res_t::make_pending_writes_happen();
      EXPECT_EQ(res->RES_CMAP_CHANGED->write_count - before, b.raised);
    }
    EXPECT_EQ(ranges(colourmap->threshold_flags), c.selected);
    EXPECT_EQ(ranges(colourmap->anti_flags), c.anti);
    EXPECT_EQ(colourmap->edge_threshold, c.edge);
    EXPECT_EQ(colourmap->blue_table[128], c.blue_128);
    int x = 0, y = 0;
    colourmap->get_reslice_resolutions(&x, &y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
  }
}

TEST_F(colour_tables, construction_installs_the_identity_grey) {
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(colourmap->red_table[i], i);
    ASSERT_EQ(colourmap->green_table[i], i);
    ASSERT_EQ(colourmap->blue_table[i], i);
  }
}

TEST_F(colour_tables, volume_mode_shows_the_transfer_function_once_nothing_else_does) {
  // With t = 64 / 255 = 0.251, 3t^2 - 2t^3 is 0.157, and 255 times that gives the 40 expected at
  // index 64.
  res->RES_CMAP_VOLUME->write(true);
  // No enabled row: a smoothstep ramp, below the identity near black.
  EXPECT_EQ(colourmap->red_table[64], 40);
  // The rows are edited in place through this pointer, which by itself notifies nothing; the write
  // on VOLUME below makes the tables follow.
  volume_object *rows = res->RES_VOLUME->value;
  rows[0].enabled = true;
  rows[0].level = 100;
  rows[0].colour = colour_t(255, 0, 0);
  const long before = res->RES_CMAP_CHANGED->write_count;
  res->VOLUME->write(0, -2, -2, -2);
  EXPECT_EQ(res->RES_CMAP_CHANGED->write_count - before, 1);
  EXPECT_EQ(colourmap->red_table[7], 255);
  EXPECT_EQ(colourmap->green_table[200], 0);
  // Labels take precedence over volume colours.
  res->RES_CMAP_LABELS->write(true);
  // 140 is the red of label 13 in the label table; the volume row would give 255 here.
  EXPECT_EQ(colourmap->red_table[13], 140);
}

TEST_F(colour_tables, destroyed_tables_leave_no_procedure_behind) {
  // The tables go while the resources they follow stay alive, so the writes below would run any
  // change procedure still registered.
  delete colourmap;
  colourmap = nullptr;
  // A later batch on every followed resource must not reach the deleted object.
  res->RES_CMAP_BINARY->write(true);
  res->RES_CMAP_GREY_LO->write(20);
  res->VOLUME->write(0, -2, -2, -2);
  // A surviving procedure would raise this count when the threshold display is switched on, so 0
  // shows that none ran.
  EXPECT_EQ(res->RES_CMAP_CHANGED->write_count, 0);
}

TEST_F(colour_tables, doppler_and_label_tables) {
  colourmap->InstallDopplerColormap();
  struct rgb {
    int index, r, g, b;
  };
  // Entries on both sides of each joint. Grey climbs in twos up to 127; then the blue group from
  // 128 and the red group from 192 each brighten one channel from 133 to 252, and after that hold
  // it at 255 while green rises.
  const rgb doppler[] = {{0, 0, 0, 0},     {1, 2, 2, 2},     {126, 252, 252, 252}, {127, 255, 255, 255},
                         {128, 0, 0, 133}, {148, 0, 0, 252}, {149, 0, 5, 255},     {191, 0, 255, 255},
                         {192, 133, 0, 0}, {212, 252, 0, 0}, {213, 255, 5, 0},     {255, 255, 255, 0}};
  for (const rgb &e : doppler) {
    SCOPED_TRACE(e.index);
    EXPECT_EQ(colourmap->red_table[e.index], e.r);
    EXPECT_EQ(colourmap->green_table[e.index], e.g);
    EXPECT_EQ(colourmap->blue_table[e.index], e.b);
  }
  EXPECT_EQ(ranges(colourmap->threshold_flags), "");

  colourmap->InstallLabelColormap();
  const int labels[30][3] = {{200, 200, 40},  {40, 200, 0},    {20, 140, 200},  {80, 60, 200},   {180, 20, 40},
                             {200, 100, 0},   {200, 200, 136}, {136, 200, 120}, {128, 175, 200}, {152, 144, 200},
                             {192, 128, 136}, {200, 160, 120}, {140, 140, 27},  {27, 140, 0},    {13, 97, 140},
                             {55, 42, 140},   {126, 13, 27},   {140, 70, 0},    {200, 200, 87},  {87, 200, 60},
                             {74, 157, 200},  {115, 102, 200}, {186, 74, 87},   {200, 129, 60},  {80, 80, 16},
                             {16, 80, 0},     {8, 55, 80},     {32, 24, 80},    {72, 8, 16},     {80, 40, 0}};
  EXPECT_EQ(colourmap->red_table[0] + colourmap->green_table[0] + colourmap->blue_table[0], 0);
  for (int i = 1; i <= 30; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(colourmap->red_table[i], labels[i - 1][0]);
    EXPECT_EQ(colourmap->green_table[i], labels[i - 1][1]);
    EXPECT_EQ(colourmap->blue_table[i], labels[i - 1][2]);
    // The thirty colours repeat, so index 31 looks like label 1 and index 60 like label 30.
    EXPECT_EQ(colourmap->red_table[i + 30], labels[i - 1][0]);
  }
}

TEST_F(colour_tables, doppler_blend_and_dynamic_steps) {
  struct blend_case {
    long a, b, wa, wb, expected;
  };
  // The weights of a pair add up to 65536. Within a group the result is the weighted mean, 15 for
  // 10 and 20 at equal weights. Across groups a mean could land on an unrelated colour, so the
  // heavier index is taken whole, and b on a tie, as with 130 and 200.
  const blend_case blends[] = {{10, 20, 32768, 32768, 15},
                               {130, 200, 32768, 32768, 200},
                               {130, 200, 40000, 25536, 130},
                               {200, 250, 65536, 0, 200},
                               {127, 128, 65535, 1, 127}};
  for (const blend_case &c : blends)
    EXPECT_EQ(globcmap_t::InterpDoppler(c.a, c.b, c.wa, c.wb), c.expected) << c.a << " " << c.b;

  // Planes whose size makes a given sum (width x height x (2 half / xscale + 1) / 2^19).
  struct steps_case {
    long width, height;
    double half_thickness;
    bool engine;
    int steps;
  };
  // The sums behind the first four rows are 0.5, 512, 729 and 1000. The last row has the size of
  // the fourth but no engine, so the plane is not counted and the steps are 1.
  const steps_case steps[] = {{512, 512, 0, true, 1},        {16384, 16384, 0, true, 7},
                              {729 * 512, 1024, 0, true, 8}, {1000 * 512, 1024, 0, true, 10},
                              {4096, 4096, 0.03, true, 6},   {1000 * 512, 1024, 0, false, 1}};
  // Only its address is used, as an engine pointer that is not null. There is no reslice_internals
  // behind it, so nothing may read through it.
  int anchor = 0;
  reslice_info *planes = res->RES_RESLICE->value;
  for (const steps_case &c : steps) {
    planes[2].width = c.width;
    planes[2].height = c.height;
    planes[2].slice_half_thickness = c.half_thickness;
    planes[2].engine = c.engine ? reinterpret_cast<reslice_internals *>(&anchor) : nullptr;
    EXPECT_TRUE(colourmap->set_dynamic_resolutions());
    int x = 0, y = 0;
    colourmap->get_reslice_resolutions(&x, &y);
    EXPECT_EQ(x, c.steps) << c.width << "x" << c.height;
    EXPECT_EQ(y, c.steps);
  }
  planes[2].engine = nullptr;
  // The last row left 1 by 1, so asking for the same again reports no change, while 4 by 1 does.
  // The two directions are held separately.
  EXPECT_FALSE(colourmap->override_dynamic_resolutions(1, 1));
  EXPECT_TRUE(colourmap->override_dynamic_resolutions(4, 1));
  int x = 0, y = 0;
  colourmap->get_reslice_resolutions(&x, &y);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 1);
}

TEST(thick_cmap_tables, telling_entries) {
  struct entry {
    int map, index, r, g, b;
  };
  const entry entries[] = {
      {0, 0, 255, 255, 255}, {0, 1, 127, 0, 127},     {0, 2, 255, 0, 252},    {0, 128, 164, 255, 0},
      {0, 254, 0, 0, 255},   {0, 255, 0, 0, 127},     {1, 0, 127, 127, 127},  {1, 1, 121, 7, 26},
      {1, 2, 182, 11, 39},   {1, 128, 220, 221, 221}, {1, 254, 59, 76, 192},  {1, 255, 40, 50, 120},
      {2, 0, 127, 127, 127}, {3, 0, 255, 255, 255},   {3, 2, 159, 3, 67},     {3, 128, 255, 254, 191},
      {3, 254, 98, 76, 159}, {5, 2, 203, 236, 90},    {5, 128, 58, 188, 173}, {5, 254, 131, 12, 171},
      {6, 255, 80, 0, 88},   {4, 0, 255, 255, 255},   {6, 0, 255, 255, 255}};
  for (const entry &e : entries) {
    SCOPED_TRACE(std::to_string(e.map) + ":" + std::to_string(e.index));
    EXPECT_EQ(thick_cmap[e.map][e.index][0], e.r);
    EXPECT_EQ(thick_cmap[e.map][e.index][1], e.g);
    EXPECT_EQ(thick_cmap[e.map][e.index][2], e.b);
  }
  // Out-of-range shades are darker than the ends of the range they flank.
  for (int m = 0; m < thick_cmap_count; ++m) {
    // The three channels added up serve as brightness. In map 0, index 1 gives 127 + 0 + 127 = 254
    // against 507 at index 2, and index 255 gives 127 against 255 at index 254.
    const auto sum = [&](int i) { return thick_cmap[m][i][0] + thick_cmap[m][i][1] + thick_cmap[m][i][2]; };
    EXPECT_LT(sum(1), sum(2)) << m;
    EXPECT_LT(sum(255), sum(254)) << m;
  }
}

} // namespace
