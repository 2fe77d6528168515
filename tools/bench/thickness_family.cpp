// Whether a thickness fit that counts is right, over a family of bone shafts
// drawn at random with a fixed seed (tools/bench/layered_shaft.h): cortex 0.5-5
// mm at 500-1800 HU, noise 5-60 HU, blur sigma 0.5-1.5 mm, pixels 0.3-1.0 mm,
// fat or muscle outside with or without 1-10 mm of it before air, marrow,
// trabecular bone or a diploe with a second table inside, a neighbouring bone
// 3-15 mm off or none.
//
// Each shaft is mapped as a user maps a scan: its frames are written as a
// DICOM series (pydicom, tools/bench/shaft_series.py) and read by the loader
// as File, Open reads them, its outer surface is imported from a PLY and the
// program builds its own surface from it, and the mapping command maps that
// surface. (With "rings" it is mapped instead on frames made in memory over
// exact rings of points whose normals run straight out from the axis.) The
// truth is the wall along each vertex's own normal. Each shaft is mapped with
// technique 0 as a new user has it (every level fitted), CBM v1 and CBM v2 (the
// blur given, the shaft's own), the cortical density given and fitted, and
// again with the validity test turned off, to see what the refused fits
// measured. Per technique and band of noise it prints the share of the side's
// vertices valid, the share of the valid more than 0.3 mm off the truth, the
// share of the refused whose fit without the test lay within 0.3 mm, the share
// valid where the line holds no air, the share valid and off of the plain
// lines (nothing on the line but the layers beside the cortex), the share of
// the plain lines whose fit without the test lay within 0.3 mm and, over the
// shafts where 95 % of them did, the share of them valid and off, the shafts
// with tissue and then air beyond the cortex that count more than 5 % of their
// fits off, and the log's counts of why fits were not measured.
//
// The shafts are shared out among worker processes, each mapping on one
// thread; every shaft's draws come from its own seed, so the figures do not
// depend on the number of workers.
//
// Arguments (optional): shafts (200), workers (4), then any of "list" (print
// each shaft), "rings" (the exact-ring form), "all" (every layer-model
// technique with the density given and fitted).

#include "bench_common.h"
#include "layered_shaft.h"

#include "analysis/object_surfaces.h"
#include "analysis/surface_import.h"
#include "analysis/surface_mapping.h"
#include "analysis/thickness.h"
#include "core/dynabuf.h"
#include "resources/dq_resource.h"
#include "tests/support/thickness_technique.h"
#include "volume/colour_tables.h"
#include "volume/document_files.h"
#include "volume/document_reset.h"
#include "volume/volume_startup.h"

#include <wx/init.h>
#include <wx/log.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double none = 1e10, off_mm = 0.3;
// The frames a user's scan of a shaft has: 1 mm apart along its axis, the
// surface over the middle of them.
constexpr long scan_frames = 20;
constexpr double scan_gap = 1.0, surface_margin = 4.0, side_margin = 2.0;

// A technique as the Thickness page sets it, with the density given or fitted.
struct technique_row {
  long type;
  bool given;
  const char *label;
};
const technique_row asked[] = {{0, false, "Technique 0 as a new user has it"},
                               {3, true, "CBM v1, density given"},
                               {3, false, "CBM v1, density fitted"},
                               {4, true, "CBM v2, density given"},
                               {4, false, "CBM v2, density fitted"}};
const technique_row every[] = {{0, false, "Technique 0 as a new user has it"},
                               {2, true, "FWHM, density given"},
                               {2, false, "FWHM, density fitted"},
                               {3, true, "CBM v1, density given"},
                               {3, false, "CBM v1, density fitted"},
                               {4, true, "CBM v2, density given"},
                               {4, false, "CBM v2, density fitted"},
                               {5, true, "Endo CBM v2, density given"},
                               {5, false, "Endo CBM v2, density fitted"},
                               {6, true, "SSC-CBM, density given"},
                               {6, false, "SSC-CBM, density fitted"}};

// The mapping's counts of why fits were not measured, summed by reason.
class reason_log : public wxLog {
public:
  std::map<std::string, long> *counts = nullptr;

protected:
  void DoLogRecord(wxLogLevel, const wxString &msg, const wxLogRecordInfo &) override {
    const std::string text = msg.ToStdString();
    const size_t at = text.find("Not measured: ");
    if (!counts || at == std::string::npos) return;
    // "N where <reason>, N where <reason>, ... ." (a reason may hold commas).
    static const std::regex item(R"((\d+) where (.*?)(?=, \d+ where |\.$))");
    const std::string rest = text.substr(at);
    for (std::sregex_iterator m(rest.begin(), rest.end(), item), end; m != end; ++m)
      (*counts)[(*m)[2].str()] += std::stol((*m)[1].str());
  }
};

struct row {
  long vertices = 0, valid = 0, valid_off = 0, refused = 0, refused_right = 0, plain = 0, plain_valid = 0,
       plain_off = 0, airless = 0, airless_valid = 0;
  // Plain lines whose fit without the test lay within 0.3 mm; and the plain
  // lines of the shafts where 95 % of them did, of those valid and off.
  long plain_right = 0, sure = 0, sure_valid = 0, sure_off = 0;
  std::map<std::string, long> reasons;
};

void map(surface_interp &s) {
  s.calc_thickness(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr, nullptr, nullptr, nullptr);
}

double share(long part, long whole) { return whole > 0 ? 100.0 * (double)part / (double)whole : 0.0; }

int band_of(double noise) { return noise <= 20 ? 0 : noise <= 40 ? 1 : 2; }
const char *const band_label[] = {"5-20", "20-40", "40-60"};

// The side of a shaft's surface, where lines along the normals cross the
// wall (not the surface's ends), with the truth along each vertex's normal.
struct side_vertex {
  int64_t index;
  double truth_mm, angle;
};

// The shaft as a user's files, read as a user reads them: the series opened
// as File, Open opens it, the PLY imported into object 0 and its surface
// built by the program. The surface's side, or nothing when a step failed.
surface_interp *user_scan(const layered_shaft &shaft, shaft_random &g, const std::filesystem::path &dir,
                          std::vector<side_vertex> *side) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::vector<unsigned short> stored = shaft.stored(g, scan_frames, 0);
  {
    std::ofstream raw(dir / "shaft.raw", std::ios::binary);
    raw.write(reinterpret_cast<const char *>(stored.data()), (std::streamsize)(stored.size() * sizeof(short)));
  }
  const double z0 = surface_margin, z1 = (scan_frames - 1) * scan_gap - surface_margin;
  char args[400];
  std::snprintf(args, sizeof args, " %ld %ld %ld %.6f %.6f %.6f %.6f %.6f %.6f %.6f", shaft.columns(), shaft.rows(),
                scan_frames, shaft.pixel, scan_gap, shaft.axis_x(), shaft.axis_y(), shaft.radius, z0, z1);
  const std::string command = "/usr/bin/python3 " +
                              quoted(std::string(KEL_SOURCE_DIR) + "/tools/bench/shaft_series.py") + " " +
                              quoted((dir / "shaft.raw").string()) + " " + quoted(dir.string()) + args;
  if (std::system(command.c_str()) != 0) return nullptr;
  clear_static_resources();
  base_res_t::make_pending_writes_happen();
  if (!read_other_file(wxString::FromUTF8((dir / "ct" / "CT0000.dcm").string())) ||
      (long)bufp->images.size() != scan_frames)
    return nullptr;
  res->CURRENT_OBJECT->write(0L);
  surface_import_request ask;
  ask.script = true;
  ask.path = wxString::FromUTF8((dir / "outer.ply").string());
  if (import_surface(ask) != surface_import_end::imported) return nullptr;
  base_res_t::make_pending_writes_happen();
  surface_changes changes;
  update_current_surface(changes);
  base_res_t::make_pending_writes_happen();
  std::filesystem::remove_all(dir);
  surface_interp *s = res->RES_SURFACE->read(nullptr)[0];
  if (!s || !frames_ready(scan_frames)) return nullptr;
  for (int64_t i = 0; i < s->surf.np; ++i) {
    const point_t &p = s->surf.points[i];
    const vertex3d at = p.pos * 10, n = p.normal.length2() > 0 ? p.normal.norm() : p.normal;
    const double r = std::hypot(at.x - shaft.axis_x(), at.y - shaft.axis_y());
    if (p.state == state_cap || std::fabs(n.z) > 0.3 || at.z < z0 + side_margin || at.z > z1 - side_margin ||
        std::fabs(r - shaft.radius) > 1.5)
      continue;
    const double truth = shaft.wall_along(at, n);
    if (truth > 0) side->push_back({i, truth, std::atan2(at.y - shaft.axis_y(), at.x - shaft.axis_x())});
  }
  // Only the side is scored: the mapping passes over the rest as it passes
  // over a cap (each vertex's fit is its own, so the side's are unchanged).
  std::vector<char> scored((size_t)s->surf.np, 0);
  for (const side_vertex &v : *side)
    scored[(size_t)v.index] = 1;
  for (int64_t i = 0; i < s->surf.np; ++i)
    if (!scored[(size_t)i]) s->surf.points[i].state = state_cap;
  return s;
}

// Maps shafts first, first + step, ... below `shafts` and writes what it
// found to `out`: "S shaft text" lines for the list, "R row given band
// counts" rows, "W row band count reason" reasons and "A shaft row valid
// off" for the shafts with tissue and then air beyond the cortex.
void run_shafts(long first, long step, long shafts, bool list, bool rings, const std::vector<technique_row> &rows_asked,
                const std::string &out, const std::filesystem::path &scratch) {
  wxInitializer init;
  // Before the catalogue, which makes the surfaces' and the fit's records through them.
  install_surface_record();
  install_thickness_record();
  res = new resource_t;
  bufp = new dynabuf;
  colourmap = new globcmap_t;
  install_volume_code();
  set_default_resources();
  reason_log log;
  wxLog *previous = wxLog::SetActiveTarget(&log);
  wxLog::SetLogLevel(wxLOG_Warning);
  mapping_threads = 1;
  std::ofstream file(out);
  // Technique 0 keeps what the page holds: the settings a new user has.
  resource_t &r = *res;
  bool_res_t *const flags[] = {r.RES_THICKNESS_FWHM,          r.RES_THICKNESS_POST_BLUR,   r.RES_THICKNESS_THRESHOLD,
                               r.RES_THICKNESS_LOCAL_DENSITY, r.RES_THICKNESS_ENDO_MODEL,  r.RES_THICKNESS_DE_FROM_AC,
                               r.RES_THICKNESS_INNER_LAYER,   r.RES_THICKNESS_OUTER_LAYER, r.RES_THICKNESS_METAL,
                               r.RES_THICKNESS_IN_FRAME};
  double_res_t *const levels[] = {r.RES_THICKNESS_A, r.RES_THICKNESS_B, r.RES_THICKNESS_C, r.RES_THICKNESS_GAUSS,
                                  r.RES_THICKNESS_RECT};
  std::vector<bool> start_flags;
  std::vector<double> start_levels;
  for (bool_res_t *f : flags)
    start_flags.push_back(f->read(nullptr));
  for (double_res_t *l : levels)
    start_levels.push_back(l->read(nullptr));
  std::map<size_t, std::map<int, row>> rows;
  const double out_mm = res->RES_THICKNESS_LINE->read(nullptr) * 10 / 3, in_mm = 2 * out_mm;
  for (long k = first; k < shafts; k += step) {
    shaft_random g(20261217 + 7919 * (uint64_t)k);
    const layered_shaft shaft = layered_shaft::draw(g);
    std::unique_ptr<surface_interp> ring_surface;
    surface_interp *surface = nullptr;
    std::vector<side_vertex> side;
    if (rings) {
      shaft.load(g);
      ring_surface = shaft.surface();
      surface = ring_surface.get();
      for (int64_t i = 0; i < surface->surf.np; ++i)
        side.push_back(
            {i, shaft.cortex_mm, 2 * M_PI * ((double)(i % layered_shaft::around) + 0.25) / layered_shaft::around});
    } else {
      surface = user_scan(shaft, g, scratch / ("shaft" + std::to_string(k)), &side);
      if (!surface) {
        file << "S " << k << " shaft " << k << ": could not be made or read\n";
        continue;
      }
    }
    const int64_t np = surface->surf.np;
    const int band = band_of(shaft.noise);
    const bool airless = !shaft.air_within(out_mm);
    if (list)
      file << "S " << k << " shaft " << k << ": " << shaft.describe() << ", " << side.size() << " side vertices of "
           << np << "\n";
    for (size_t t = 0; t < rows_asked.size(); ++t) {
      const technique_row &tr = rows_asked[t];
      use_technique(tr.type);
      if (tr.type == 0) {
        for (size_t f = 0; f < std::size(flags); ++f)
          flags[f]->write(start_flags[f]);
        for (size_t l = 0; l < std::size(levels); ++l)
          levels[l]->write(start_levels[l]);
      }
      r.RES_THICKNESS_A_AVERAGE->write(none);
      r.RES_THICKNESS_C_AVERAGE->write(none);
      // A technique that takes the blur given is given the true one.
      if (technique_of(tr.type)->writes && !technique_of(tr.type)->fitted[level_gauss]) {
        r.RES_THICKNESS_GAUSS->write(shaft.sigma / 10);
        r.RES_THICKNESS_RECT->write(shaft.sigma / 10);
      }
      const bool local = r.RES_THICKNESS_LOCAL_DENSITY->read(nullptr);
      if (!local && tr.type != 0) r.RES_THICKNESS_B->write(tr.given ? shaft.cortex : none);
      // A technique that takes each vertex's density from the surface.
      auto set_density = [&] {
        if (!local) return;
        if (tr.given) {
          surface->vertex_density.reset(new double[(size_t)np]);
          std::fill(surface->vertex_density.get(), surface->vertex_density.get() + np, shaft.cortex);
        } else {
          surface->vertex_density.reset();
        }
      };
      base_res_t::make_pending_writes_happen();
      row &rw = rows[t][band];
      set_density();
      log.counts = &rw.reasons;
      judge_thickness_fits = true;
      map(*surface);
      log.counts = nullptr;
      std::vector<double> thick(surface->vertex_thickness.get(), surface->vertex_thickness.get() + np);
      std::vector<char> valid((size_t)np);
      for (int64_t i = 0; i < np; ++i)
        valid[(size_t)i] = surface->vertex_thickness_error[i] != none;
      set_density();
      judge_thickness_fits = false;
      map(*surface);
      judge_thickness_fits = true;
      long shaft_valid = 0, shaft_off = 0, shaft_right = 0, shaft_plain = 0, shaft_plain_valid = 0, shaft_plain_off = 0,
           shaft_plain_right = 0;
      for (const side_vertex &v : side) {
        const size_t i = (size_t)v.index;
        ++rw.vertices;
        const bool off = std::fabs(thick[i] - v.truth_mm) > off_mm;
        if (valid[i]) {
          ++rw.valid, ++shaft_valid;
          rw.valid_off += off, shaft_off += off;
        } else {
          ++rw.refused;
          const bool right = surface->vertex_thickness_error[i] != none &&
                             std::fabs(surface->vertex_thickness[i] - v.truth_mm) <= off_mm;
          rw.refused_right += right, shaft_right += right;
        }
        if (airless) ++rw.airless, rw.airless_valid += valid[i];
        if (shaft.plain_line(v.angle, out_mm, in_mm)) {
          ++shaft_plain;
          shaft_plain_valid += valid[i];
          shaft_plain_off += valid[i] && off;
          shaft_plain_right += surface->vertex_thickness_error[i] != none &&
                               std::fabs(surface->vertex_thickness[i] - v.truth_mm) <= off_mm;
        }
      }
      rw.plain += shaft_plain, rw.plain_valid += shaft_plain_valid, rw.plain_off += shaft_plain_off;
      rw.plain_right += shaft_plain_right;
      if (shaft_plain > 0 && shaft_plain_right * 20 >= shaft_plain * 19)
        rw.sure += shaft_plain, rw.sure_valid += shaft_plain_valid, rw.sure_off += shaft_plain_off;
      if (shaft.tissue_mm > 0) file << "A " << k << " " << t << " " << shaft_valid << " " << shaft_off << "\n";
      if (list) {
        char text[400];
        std::snprintf(text, sizeof text,
                      "  %-34s %4ld valid of %4zu, %4ld off; %4ld refused right; plain %4ld: %4ld valid, %4ld "
                      "right without the test",
                      tr.label, shaft_valid, side.size(), shaft_off, shaft_right, shaft_plain, shaft_plain_valid,
                      shaft_plain_right);
        file << "S " << k << text << "\n";
      }
    }
    if (rings) bufp->images.clear(), bufp->positions.clear();
  }
  for (auto &[t, by_band] : rows)
    for (auto &[band, rw] : by_band) {
      file << "R " << t << " " << band << " " << rw.vertices << " " << rw.valid << " " << rw.valid_off << " "
           << rw.refused << " " << rw.refused_right << " " << rw.plain << " " << rw.plain_valid << " " << rw.plain_off
           << " " << rw.airless << " " << rw.airless_valid << " " << rw.plain_right << " " << rw.sure << " "
           << rw.sure_valid << " " << rw.sure_off << "\n";
      for (const auto &[reason, n] : rw.reasons)
        file << "W " << t << " " << band << " " << n << " " << reason << "\n";
    }
  wxLog::SetActiveTarget(previous);
  clear_static_resources();
  delete_document_globals();
}

} // namespace

int main(int argc, char **argv) {
  const long shafts = argc > 1 ? std::max(1L, std::atol(argv[1])) : 200;
  const long workers = argc > 2 ? std::clamp(std::atol(argv[2]), 1L, 64L) : 4;
  bool list = false, rings = false, all = false;
  for (int a = 3; a < argc; ++a) {
    list = list || std::strcmp(argv[a], "list") == 0;
    rings = rings || std::strcmp(argv[a], "rings") == 0;
    all = all || std::strcmp(argv[a], "all") == 0;
  }
  const std::vector<technique_row> rows_asked = all ? std::vector<technique_row>(std::begin(every), std::end(every))
                                                    : std::vector<technique_row>(std::begin(asked), std::end(asked));
  bench_dir dir("kel_thickness_family");
  std::printf("Thickness fits over %ld layered shafts drawn at random (seed fixed), %s, %ld worker processes\n", shafts,
              rings ? "on exact rings of points over frames made in memory"
                    : "each a DICOM series read by the loader and a surface the program built from a PLY",
              workers);
  print_load_average("at the start");
  const auto t0 = bench_clock::now();
  std::vector<pid_t> pids;
  for (long j = 0; j < workers; ++j) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
      run_shafts(j, workers, shafts, list, rings, rows_asked, dir / ("worker" + std::to_string(j) + ".txt"),
                 dir.path / ("scratch" + std::to_string(j)));
      _exit(0);
    }
    pids.push_back(pid);
  }
  bool ok = true;
  for (pid_t pid : pids) {
    int status = 0;
    ok = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
  }
  const double seconds = seconds_since(t0);
  if (!ok) {
    std::printf("a worker failed\n");
    return 1;
  }
  std::map<size_t, std::map<int, row>> rows;
  std::map<long, std::vector<std::string>> listed;
  std::map<long, std::map<size_t, std::pair<long, long>>> air;
  for (long j = 0; j < workers; ++j) {
    std::ifstream in(dir / ("worker" + std::to_string(j) + ".txt"));
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream f(line.substr(2));
      long k = 0;
      size_t t = 0;
      int band = 0;
      if (line[0] == 'S') {
        f >> k;
        std::string text;
        std::getline(f, text);
        listed[k].push_back(text);
      } else if (line[0] == 'A' && f >> k >> t) {
        f >> air[k][t].first >> air[k][t].second;
      } else if (line[0] == 'R' && f >> t >> band) {
        row &rw = rows[t][band];
        long v[14] = {};
        for (long &x : v)
          f >> x;
        rw.vertices += v[0], rw.valid += v[1], rw.valid_off += v[2], rw.refused += v[3], rw.refused_right += v[4];
        rw.plain += v[5], rw.plain_valid += v[6], rw.plain_off += v[7], rw.airless += v[8], rw.airless_valid += v[9];
        rw.plain_right += v[10], rw.sure += v[11], rw.sure_valid += v[12], rw.sure_off += v[13];
      } else if (line[0] == 'W' && f >> t >> band) {
        long n = 0;
        std::string reason;
        f >> n;
        std::getline(f, reason);
        rows[t][band].reasons[reason.substr(1)] += n;
      }
    }
  }
  for (const auto &[k, lines] : listed)
    for (const std::string &l : lines)
      std::printf("%s\n", l.c_str() + (l[0] == ' ' && l[1] != ' ' ? 1 : 0));

  std::printf("\n%-34s %-6s %8s %7s %10s %14s %13s %26s\n", "technique", "noise", "vertices", "valid", "valid off",
              "refused right", "valid no air", "plain lines: valid, off");
  for (size_t t = 0; t < rows_asked.size(); ++t)
    for (int band = 0; band < 3; ++band) {
      const row &rw = rows[t][band];
      std::printf("%-34s %-6s %8ld %6.1f%% %9.1f%% %13.1f%% %12.1f%% %6.1f%% of %5ld, %5.1f%%\n", rows_asked[t].label,
                  band_label[band], rw.vertices, share(rw.valid, rw.vertices), share(rw.valid_off, rw.valid),
                  share(rw.refused_right, rw.refused), share(rw.airless_valid, rw.airless),
                  share(rw.plain_valid, rw.plain), rw.plain, share(rw.plain_off, rw.plain_valid));
    }
  // What the plain lines show: a row counts at most the lines the fit gets
  // right without the test and keeps its valid fits right.
  std::printf("\n%-34s %-6s %24s %40s\n", "plain lines", "noise", "right without the test",
              "shafts with 95% of them right: valid, off");
  for (size_t t = 0; t < rows_asked.size(); ++t)
    for (int band = 0; band < 3; ++band) {
      const row &rw = rows[t][band];
      std::printf("%-34s %-6s %14.1f%% of %5ld %21.1f%% of %5ld, %5.1f%%\n", rows_asked[t].label, band_label[band],
                  share(rw.plain_right, rw.plain), rw.plain, share(rw.sure_valid, rw.sure), rw.sure,
                  share(rw.sure_off, rw.sure_valid));
    }
  std::printf("\nShafts with soft tissue and then air beyond the cortex counting more than 5%% of their fits off:\n");
  double worst = 0;
  for (const auto &[k, by_row] : air)
    for (const auto &[t, counts] : by_row) {
      worst = std::max(worst, share(counts.second, counts.first));
      if (counts.second * 20 > counts.first)
        std::printf("  shaft %ld, %s: %ld of %ld off\n", k, rows_asked[t].label, counts.second, counts.first);
    }
  std::printf("  the most off of any: %.1f%%\n", worst);
  std::printf("\nWhy fits were not measured (the mapping's log), per technique:\n");
  for (size_t t = 0; t < rows_asked.size(); ++t) {
    std::map<std::string, long> sum;
    for (int band = 0; band < 3; ++band)
      for (const auto &[reason, n] : rows[t][band].reasons)
        sum[reason] += n;
    std::printf("  %s:\n", rows_asked[t].label);
    for (const auto &[reason, n] : sum)
      if (n) std::printf("    %7ld where %s\n", n, reason.c_str());
  }
  std::printf("\n%.1f s\n", seconds);
  print_load_average("at the end");
  return 0;
}
