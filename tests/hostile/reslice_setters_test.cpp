// Hostile numbers handed to a reslice plane's geometry setters leave the plane
// where it was, unannounced: no plane of NaN normal, and no image of it.

#include "hostile_values.h"

#include "core/reslice_info.h"
#include "resources/res_catalogue.h"
#include "support/store_fixture.h"

#include <functional>

namespace {

// Each entry calls one setter of plane 0 with a single component replaced by the value under test,
// and the plane is then compared with a copy taken before the call. A change of the plane and a
// raised write count on RESLICE must both follow the accepted value and both be absent for a
// refused one. The accepted 0.5 must therefore give a plane that differs from the starting one,
// which a new entry has to respect.
struct setter_entry {
  const char *name;
  std::function<void(reslice_info &, double)> set;
};

const setter_entry setter_entries[] = {
    {"position_normal",
     [](reslice_info &p, double v) {
       p.set_reslice_plane_position({v, 0, 1}, {1, 2, 3}, {0, 1, 0}, true);
     }},
    {"position_centre",
     [](reslice_info &p, double v) {
       p.set_reslice_plane_position({1, 0, 1}, {1, v, 3}, {0, 1, 0}, true);
     }},
    {"position_up",
     [](reslice_info &p, double v) {
       // With 0.5 this up vector is not square to the normal: (1, 0, 1) and (0, 1, 0.5) have the
       // dot product 0.5.
       p.set_reslice_plane_position({1, 0, 1}, {1, 2, 3}, {0, 1, v}, true);
     }},
    {"centre",
     [](reslice_info &p, double v) {
       p.set_reslice_plane_cent({1, 2, v}, true);
     }},
    {"normal",
     [](reslice_info &p, double v) {
       p.set_reslice_plane_normal({0, v, 1}, true);
     }},
    {"up",
     [](reslice_info &p, double v) {
       p.set_reslice_plane_up({v, 1, 0});
     }},
};

class reslice_setter_values : public catalogue_fixture,
                              public testing::WithParamInterface<std::tuple<setter_entry, hostile_value>> {};

TEST_P(reslice_setter_values, a_hostile_vector_leaves_the_plane_unannounced) {
  const setter_entry &e = std::get<0>(GetParam());
  const hostile_value &v = std::get<1>(GetParam());
  reslice_info &p = res->RES_RESLICE->value[0];
  const reslice_info before = p;
  const long announced = res->RESLICE->write_count;
  // strtod reads "nan", "inf" and "-inf" as those values, and 1e300 as a finite number.
  e.set(p, std::strtod(v.text, nullptr));
  const bool moved = !(p.normal == before.normal && p.centre == before.centre && p.up == before.up &&
                       p.offset == before.offset && p.located == before.located);
  EXPECT_EQ(moved, !v.refused);
  // Only a difference is asked for, so a setter may raise the count more than once.
  EXPECT_EQ(res->RESLICE->write_count != announced, !v.refused);
}

INSTANTIATE_TEST_SUITE_P(entries, reslice_setter_values,
                         testing::Combine(testing::ValuesIn(setter_entries), testing::ValuesIn(hostile_values)),
                         entry_value_name<setter_entry>);

} // namespace
