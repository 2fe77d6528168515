// Hole and concavity filling through the frames. The outside is let in from
// the box's faces; a distance map holds it back near the region in stages
// that let it into ever narrower gaps, and each pocket it could not enter is
// judged by its depth and by how far its centre lies from its opening: left
// open, or filled. Large deep pockets are split into a core and a rim first.
//
// Working codes inside the box: 2 region; 3..244 distance d = code - 2 from
// the region; 245 farther; 246..254 outside at level code - 245 (254 also the
// initial outside); 255 a pocket left open at the last stage; 0 a filled
// pocket (or, without distances, a voxel not reached yet); 1 a contact of the
// pocket being judged, or a rim voxel.

#include "analysis/grassfire.h"
#include "analysis/grassfire_tuning.h"

#include "core/eigen_decomp.h"
#include "resources/res_catalogue.h"

#include <cmath>
#include <vector>

namespace {

using grassfire_tuning::max_holes_dist;
constexpr double sqrt_pi = 1.7724538509055159;
using grassfire_tuning::touch_interval_us;

struct filler3 {
  unsigned char *state;
  unsigned char **table;
  long w, h, x0, x1, y0, y1, f0, f1;
  bool distances;
  double depth_limit, opening;
  double volume_count;
  double outside_count = 0, pocket_count = 0;
  int64_t watch = 0;

  unsigned char &at(long x, long y, long f) const { return state[(f * (std::size_t)h + y) * w + x]; }
  unsigned char &at(vertex3s p) const { return at(p.x, p.y, p.z); }
  bool in_box(long x, long y, long f) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1 && f >= f0 && f <= f1; }
  unsigned char outside_mark(unsigned char c) const {
    if (!distances) return 254;
    return c < 12 ? (unsigned char)((c + 256 - 13) % 256) : 254;
  }
  bool fails(vertex3s p) const { return !grassfire::thresholded(table[p.z], p.x, p.y); }
  int edges(vertex3s p) const {
    return (p.x == x0) + (p.x == x1) + (p.y == y0) + (p.y == y1) + (p.z == f0) + (p.z == f1);
  }
  // The six face neighbours inside the box, in the order x-, x+, y-, y+, f-, f+.
  template <class Visit> void around(vertex3s p, Visit visit) const {
    const int d[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    for (const auto &s : d) {
      const long x = p.x + s[0], y = p.y + s[1], f = p.z + s[2];
      if (in_box(x, y, f)) visit(vertex3s{(int16_t)x, (int16_t)y, (int16_t)f});
    }
  }

  // False once the user has cancelled; pulses at most every tenth of a second.
  bool check(const wxString &message) {
    if (grassfire::cancelled) return false;
    if (grassfire::clock_us() - watch <= touch_interval_us) return true;
    if (!grassfire::pulse(message)) return false;
    watch = grassfire::clock_us();
    return true;
  }

  bool distance_map() {
    for (long f = f0; f <= f1; ++f) {
      if (!check("3D topological analysis: forward distance transform")) return false;
      for (long y = y0; y <= y1; ++y)
        for (long x = x0; x <= x1; ++x) {
          unsigned char &p = at(x, y, f);
          if (p == 2) continue;
          p = 245;
          if (x > x0 && at(x - 1, y, f) >= 2 && at(x - 1, y, f) <= 243) p = at(x - 1, y, f) + 1;
          if (y > y0 && at(x, y - 1, f) >= 2 && at(x, y - 1, f) + 1 < p) p = at(x, y - 1, f) + 1;
          if (f > f0 && at(x, y, f - 1) >= 2 && at(x, y, f - 1) + 1 < p) p = at(x, y, f - 1) + 1;
        }
    }
    for (long f = f1; f >= f0; --f) {
      if (!check("3D topological analysis: reverse distance transform")) return false;
      for (long y = y1; y >= y0; --y)
        for (long x = x1; x >= x0; --x) {
          unsigned char &p = at(x, y, f);
          if (p == 2) continue;
          if (x < x1 && at(x + 1, y, f) >= 2 && at(x + 1, y, f) + 1 < p) p = at(x + 1, y, f) + 1;
          if (y < y1 && at(x, y + 1, f) >= 2 && at(x, y + 1, f) + 1 < p) p = at(x, y + 1, f) + 1;
          if (f < f1 && at(x, y, f + 1) >= 2 && at(x, y, f + 1) + 1 < p) p = at(x, y, f + 1) + 1;
        }
    }
    return true;
  }

  bool initial_outside() {
    for (long f = f0; f <= f1; ++f) {
      if (!check("3D topological analysis: initial outside region")) return false;
      for (long x = x0; x <= x1; ++x)
        for (long y : {y0, y1})
          if (at(x, y, f) != 2) at(x, y, f) = 254;
      for (long y = y0; y <= y1; ++y)
        for (long x : {x0, x1})
          if (at(x, y, f) != 2) at(x, y, f) = 254;
      // Each ray starts on the ring: where the region lies on it (a box
      // clipped at the volume) the ray is stopped there and does not reach the
      // voxels the region walls off behind it. The first and last frames are
      // swept up to the region whatever the distance, but only from their
      // ring: what the region walls in there stays inside, as the marrow of a
      // shaft that the scan cuts at both ends.
      const bool open = !distances || f == f0 || f == f1;
      auto goes = [open](unsigned char c) { return open ? c != 2 : c >= 11; };
      for (long y = y0 + 1; y < y1; ++y) {
        for (long x = x0; x < x1 && goes(at(x, y, f)); ++x)
          at(x, y, f) = 254;
        for (long x = x1; x > x0 && goes(at(x, y, f)); --x)
          at(x, y, f) = 254;
      }
      for (long x = x0 + 1; x < x1; ++x) {
        for (long y = y0; y < y1 && goes(at(x, y, f)); ++y)
          at(x, y, f) = 254;
        for (long y = y1; y > y0 && goes(at(x, y, f)); --y)
          at(x, y, f) = 254;
      }
    }
    return true;
  }

  // Spreads the outside from the voxels of wave (already outside): freely
  // beyond D from the region, only downhill within it.
  bool spread(std::vector<vertex3s> &wave, int D) {
    std::vector<vertex3s> next;
    while (!wave.empty()) {
      next.clear();
      for (const vertex3s p : wave) {
        const unsigned char c = at(p);
        const int limit = c > D + 245 ? 246 : c - 243;
        around(p, [&](vertex3s q) {
          unsigned char &n = at(q);
          if (distances ? (n > 2 && n < limit) : n == 0) {
            n = outside_mark(n);
            next.push_back(q);
          }
        });
      }
      outside_count += (double)next.size();
      wave.swap(next);
      if (!check(wxString::Format("3D topological analysis (%i): %.02f %% voxels just outside", D,
                                  outside_count * 100.0 / volume_count)))
        return false;
    }
    return true;
  }

  bool flood(int D) {
    const unsigned char level = (unsigned char)(D == 8 ? 254 : D + 246);
    std::vector<vertex3s> wave;
    for (long f = f0; f <= f1; ++f)
      for (long y = y0; y <= y1; ++y)
        for (long x = x0; x <= x1; ++x) {
          unsigned char &c = at(x, y, f);
          if (!(distances ? c >= 3 && c <= 245 : c == 0)) continue;
          const vertex3s p{(int16_t)x, (int16_t)y, (int16_t)f};
          bool touches = false;
          around(p, [&](vertex3s q) { touches |= at(q) == level; });
          if (!touches) continue;
          c = outside_mark(c);
          ++outside_count;
          wave.assign(1, p);
          if (!spread(wave, D)) return false;
        }
    return true;
  }

  struct held {
    vertex3s p;
    unsigned char code;
  };

  // The scatter of positions about their centroid: its centroid, the normal
  // of the plane they spread in and their middle spread.
  struct plane_fit {
    vertex3d centre, normal;
    double middle = 1e-10;
  };
  template <class It> static plane_fit fit(It begin, It end) {
    plane_fit out;
    double n = 0;
    vertex3d sum;
    for (It i = begin; i != end; ++i)
      sum += vertex3d(i->p.x, i->p.y, i->p.z), ++n;
    out.centre = sum / n;
    double xx = 0, yy = 0, zz = 0, xy = 0, yz = 0, xz = 0;
    for (It i = begin; i != end; ++i) {
      const vertex3d d = vertex3d(i->p.x, i->p.y, i->p.z) - out.centre;
      xx += d.x * d.x, yy += d.y * d.y, zz += d.z * d.z, xy += d.x * d.y, yz += d.y * d.z, xz += d.x * d.z;
    }
    vertex3d v1, v2, v3;
    const vertex3d values = symmetric_3by3_eigendecomp({xx, yy, zz}, {xy, yz, xz}, &v1, &v2, &v3);
    out.normal = v3;
    out.middle = values.y == 0 ? 1e-10 : values.y;
    return out;
  }
  // How far the mean of the positions lies from the fitted plane, against the
  // plane's spread.
  template <class It> static double offset_from(const plane_fit &plane, It begin, It end) {
    double sum = 0, n = 0;
    for (It i = begin; i != end; ++i)
      sum += vertex3d(i->p.x, i->p.y, i->p.z).dot(plane.normal), ++n;
    return std::fabs(sum / n - plane.centre.dot(plane.normal)) / std::sqrt(std::fabs(plane.middle));
  }

  void give_back(const std::vector<held> &list, int D) {
    for (const held &v : list)
      at(v.p) = D == 1 ? 255 : v.code;
  }

  // Gathers the pocket from p, judges it and fills it or gives it back.
  void judge_pocket(vertex3s start, int D, int i, std::vector<held> &contacts) {
    std::vector<held> pocket{{start, at(start)}};
    at(start) = 0;
    const std::size_t first_contact = contacts.size();
    double depth_sum = 0, C = 0, X = 0, E = 0;
    bool deep = false;
    std::size_t next_pocket = 0, next_contact = first_contact;
    while (next_pocket < pocket.size() || next_contact < contacts.size()) {
      const bool from_pocket = next_pocket < pocket.size();
      const held v = from_pocket ? pocket[next_pocket++] : contacts[next_contact++];
      if (from_pocket) {
        if (fails(v.p)) {
          depth_sum += v.code - 2;
          deep |= v.code - 2 > D + 1;
        }
      } else {
        C += v.code - 245;
        if (v.code == 246 && grassfire::anti_thresholded(table[v.p.z], v.p.x, v.p.y)) E += 1;
      }
      X += edges(v.p);
      around(v.p, [&](vertex3s q) {
        unsigned char &n = at(q);
        if (n >= 3 && n <= 245) {
          pocket.push_back({q, n});
          n = 0;
        } else if (n > 245 && from_pocket) {
          contacts.push_back({q, n});
          n = 1;
        }
      });
    }
    pocket_count += (double)pocket.size();
    const double n = (double)pocket.size();
    const long k = (long)(contacts.size() - first_contact);
    const double A = C + X, V = 6 * sqrt_pi * depth_sum;
    if (C < 5.0 * D * E || (i > 0 && k < max_holes_dist[i - 1] * max_holes_dist[i - 1])) {
      give_back(pocket, D);
      return;
    }
    double g = 0;
    plane_fit mouth;
    if (k >= 3 && n >= 11 && X < (double)(k / 4)) {
      mouth = fit(contacts.begin() + (std::ptrdiff_t)first_contact, contacts.end());
      g = offset_from(mouth, pocket.begin(), pocket.end());
    }
    if (deep && std::pow(2 * A, 1.5) <= V) {
      large_pocket(pocket, contacts, first_contact, D, A, V, g, mouth, depth_sum, C, X);
      return;
    }
    if (V < std::pow(A * opening, 1.5) && g < depth_limit) give_back(pocket, D);
  }

  void large_pocket(std::vector<held> &pocket, const std::vector<held> &contacts, std::size_t first_contact, int D,
                    double A, double V, double g, const plane_fit &mouth, double depth_sum, double C, double X) {
    const bool r2 = std::pow(A * opening / 2, 1.5) > V && g < depth_limit;
    // The core, deeper than D + 1, joins the outside; the rest is given back.
    std::vector<vertex3s> core;
    for (const held &v : pocket) {
      if (v.code - 2 > D + 1) {
        at(v.p) = outside_mark(v.code);
        core.push_back(v.p);
      } else {
        at(v.p) = v.code;
      }
    }
    spread(core, D);
    // The rim: what the outside reaches from this pocket's contacts.
    std::vector<held> rim;
    for (std::size_t c = first_contact; c < contacts.size(); ++c)
      around(contacts[c].p, [&](vertex3s q) {
        unsigned char &n = at(q);
        if (n >= 3 && n <= 245) rim.push_back({q, n}), n = 1;
      });
    for (std::size_t r = 0; r < rim.size(); ++r)
      around(rim[r].p, [&](vertex3s q) {
        unsigned char &n = at(q);
        if (n >= 3 && n <= 245) rim.push_back({q, n}), n = 1;
      });
    double rim_depth = 0;
    for (const held &v : rim)
      if (fails(v.p)) rim_depth += v.code - 2;
    // The core's regions: each joins the rim when it touches the rim more
    // than the rest of the pocket.
    double M = 0;
    std::vector<held> cut;
    for (const held &start : pocket) {
      if (at(start.p) <= 245) continue;
      std::vector<held> region{{start.p, (unsigned char)((at(start.p) + 13) % 256)}};
      at(start.p) = 0;
      std::vector<char> attached; // 1 rim, 2 shallow, 0 inner
      double total = 0, by_rim = 0, shallow = 0;
      for (std::size_t r = 0; r < region.size(); ++r) {
        const held v = region[r];
        total += v.code - 2;
        bool touches_rim = false, touches_shallow = false;
        around(v.p, [&](vertex3s q) {
          unsigned char &n = at(q);
          touches_rim |= n == 1;
          touches_shallow |= n >= 3 && n <= 245;
          if (n > 245) region.push_back({q, (unsigned char)((n + 13) % 256)}), n = 0;
        });
        attached.push_back(touches_rim ? 1 : touches_shallow ? 2 : 0);
        if (touches_rim)
          by_rim += v.code - 2;
        else if (touches_shallow)
          shallow += v.code - 2;
      }
      const bool joins = shallow < by_rim;
      const char cut_kind = joins ? 2 : 1;
      if (joins) {
        for (const held &v : region) {
          rim.push_back(v);
          if (r2) at(v.p) = 1;
        }
        M += shallow;
        rim_depth += total;
      } else {
        M += by_rim;
      }
      if (r2)
        for (std::size_t r = 0; r < region.size(); ++r)
          if (attached[r] == cut_kind) cut.push_back(region[r]);
    }
    if (r2) {
      double g2 = 0;
      if (cut.size() >= 3 && X < C) {
        const plane_fit seam = fit(cut.begin(), cut.end());
        std::vector<held> loose;
        for (const held &v : pocket)
          if (at(v.p) != 1) loose.push_back(v);
        if (loose.size() >= 10) g2 = offset_from(seam, loose.begin(), loose.end());
      }
      if (g2 < depth_limit && std::pow(M * opening, 1.5) > 6 * sqrt_pi * (depth_sum - rim_depth)) {
        give_back(pocket, D);
        return;
      }
      for (const held &v : pocket)
        at(v.p) = 0;
      give_back(rim, D);
      return;
    }
    double g_rim = g;
    if (g > 0 && rim.size() >= 11) g_rim = offset_from(mouth, rim.begin(), rim.end());
    for (const held &v : pocket)
      at(v.p) = 0;
    if (g_rim < depth_limit && std::pow(A * opening, 1.5) > 6 * sqrt_pi * rim_depth) give_back(rim, D);
  }

  bool pockets(int D, int i) {
    std::vector<held> contacts;
    bool going = true;
    for (long f = f0; f <= f1 && going; ++f)
      for (long y = y0; y <= y1 && going; ++y)
        for (long x = x0; x <= x1 && going; ++x) {
          const unsigned char c = at(x, y, f);
          if (c < 3 || c > 245) continue;
          const vertex3s p{(int16_t)x, (int16_t)y, (int16_t)f};
          bool touches = false;
          around(p, [&](vertex3s q) { touches |= at(q) > 245; });
          if (!touches) continue;
          judge_pocket(p, D, i, contacts);
          going = check(wxString::Format("3D topological analysis (%i): %.02f %% voxels in concavities", D,
                                         pocket_count * 100.0 / volume_count));
        }
    for (const held &c : contacts)
      at(c.p) = c.code;
    return going;
  }
};

} // namespace

void grassfire::fill_in_holes3(unsigned char *state, unsigned char **table) {
  const long strength = res->RES_CONCAVITY_STRENGTH->read(nullptr);
  const long type = res->RES_SEGMENT_TYPE->read(nullptr);
  if (type == 0 || xmin > xmax || ymin > ymax || fmin > fmax) return;
  filler3 f{state,
            table,
            w,
            h,
            xmin,
            xmax,
            ymin,
            ymax,
            fmin,
            fmax,
            strength > 0,
            0.0,
            0.0,
            (double)w * (double)h * (double)frames};
  f.depth_limit = strength > 49 ? 0.2 : std::pow(10.0, (50.0 - strength) / 150.0) - 0.8;
  f.opening = strength < 25 ? 50.0 : std::pow(10.0, (100.0 - strength) / 45.0) + 1.0;
  f.watch = clock_us();
  if (f.distances) f.distance_map();
  f.initial_outside();
  for (int i = 4; i >= 0; --i) {
    const int D = max_holes_dist[i];
    f.flood(D);
    if (!f.distances) break;
    f.pockets(D, i);
  }
  if (!pulse("3D topological analysis: re-labelling voxels")) return;
  for (long z = fmin; z <= fmax; ++z)
    for (long y = ymin; y <= ymax; ++y)
      for (long x = xmin; x <= xmax; ++x) {
        unsigned char &c = f.at(x, y, z);
        c = (type == 2 ? c <= 245 : c <= 245 && c != 2) ? 2 : 0;
      }
}
