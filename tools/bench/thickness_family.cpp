// Whether a thickness fit that counts is right, over a family of bone shafts
// drawn at random with a fixed seed (tools/bench/layered_shaft.h): cortex 0.5-5
// mm at 500-1800 HU, noise 5-60 HU, blur sigma 0.5-1.5 mm, pixels 0.3-1.0 mm,
// fat or muscle outside with or without 1-10 mm of it before air, marrow,
// trabecular bone or a diploe with a second table inside, a neighbouring bone
// 3-15 mm off or none. Each is mapped through the mapping's own entry point
// with every layer-model technique, the cortical density given and fitted,
// and again with the validity test turned off, to see what the refused fits
// measured. Per technique and band of noise it prints the share of the
// vertices valid, the share of the valid more than 0.3 mm off the truth, the
// share of the refused whose fit without the test lay within 0.3 mm, the
// share valid of the plain lines (nothing on the line but the layers beside
// the cortex), and the log's counts of why fits were not measured.
//
// The shafts are shared out among worker processes, each mapping on one
// thread; every shaft's draws come from its own seed, so the figures do not
// depend on the number of workers.
//
// Arguments (optional): shafts (200), workers (4), "list" to print each shaft.

#include "bench_common.h"
#include "bench_document.h"
#include "layered_shaft.h"

#include "analysis/surface_mapping.h"
#include "analysis/thickness.h"
#include "tests/support/thickness_technique.h"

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
const long techniques[] = {0, 2, 3, 4, 5, 6};
const char *const technique_label[] = {"Manual", "", "FWHM", "CBM v1", "CBM v2", "Endo CBM v2", "SSC-CBM"};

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
       plain_off = 0;
  std::map<std::string, long> reasons;
};

void map(surface_interp &s) {
  s.calc_thickness(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr, nullptr, nullptr, nullptr);
}

double share(long part, long whole) { return whole > 0 ? 100.0 * (double)part / (double)whole : 0.0; }

int band_of(double noise) { return noise <= 20 ? 0 : noise <= 40 ? 1 : 2; }
const char *const band_label[] = {"5-20", "20-40", "40-60"};

// Maps shafts first, first + step, ... below `shafts` and writes what it
// found to `out`: "S shaft text" lines for the list, "R technique given band
// counts" rows and "W technique given band count reason" reasons.
void run_shafts(long first, long step, long shafts, bool list, const std::string &out) {
  // Before the catalogue, which makes the surfaces' and the fit's records through them.
  install_surface_record();
  install_thickness_record();
  bench_document doc(layered_shaft::frames);
  reason_log log;
  wxLog *previous = wxLog::SetActiveTarget(&log);
  wxLog::SetLogLevel(wxLOG_Warning);
  mapping_threads = 1;
  std::ofstream file(out);
  // "Manual" keeps what the page holds: the settings a new user has.
  resource_t &r = *res;
  bool_res_t *const flags[] = {r.RES_THICKNESS_FWHM,          r.RES_THICKNESS_POST_BLUR,  r.RES_THICKNESS_THRESHOLD,
                               r.RES_THICKNESS_LOCAL_DENSITY, r.RES_THICKNESS_ENDO_MODEL, r.RES_THICKNESS_DE_FROM_AC};
  double_res_t *const levels[] = {r.RES_THICKNESS_A, r.RES_THICKNESS_B, r.RES_THICKNESS_C, r.RES_THICKNESS_GAUSS,
                                  r.RES_THICKNESS_RECT};
  std::vector<bool> start_flags;
  std::vector<double> start_levels;
  for (bool_res_t *f : flags)
    start_flags.push_back(f->read(nullptr));
  for (double_res_t *l : levels)
    start_levels.push_back(l->read(nullptr));
  // Rows by technique, density given (1) or fitted (0), and band of noise.
  std::map<long, std::map<int, std::map<int, row>>> rows;
  const double out_mm = res->RES_THICKNESS_LINE->read(nullptr) * 10 / 3, in_mm = 2 * out_mm;
  for (long k = first; k < shafts; k += step) {
    shaft_random g(20261217 + 7919 * (uint64_t)k);
    const layered_shaft shaft = layered_shaft::draw(g);
    shaft.load(g);
    const auto surface = shaft.surface();
    const int64_t np = surface->surf.np;
    std::vector<char> plain((size_t)np);
    for (int64_t i = 0; i < np; ++i)
      plain[(size_t)i] = shaft.plain_line(i % layered_shaft::around, out_mm, in_mm);
    if (list) file << "S " << k << " shaft " << k << ": " << shaft.describe() << "\n";
    for (long type : techniques)
      for (int given : {1, 0}) {
        use_technique(type);
        if (type == 0) {
          for (size_t f = 0; f < std::size(flags); ++f)
            flags[f]->write(start_flags[f]);
          for (size_t l = 0; l < std::size(levels); ++l)
            levels[l]->write(start_levels[l]);
        }
        r.RES_THICKNESS_A_AVERAGE->write(none);
        r.RES_THICKNESS_C_AVERAGE->write(none);
        // A technique that takes the blur given is given the true one.
        if (technique_of(type)->writes && !technique_of(type)->fitted[level_gauss]) {
          r.RES_THICKNESS_GAUSS->write(shaft.sigma / 10);
          r.RES_THICKNESS_RECT->write(shaft.sigma / 10);
        }
        const bool local = r.RES_THICKNESS_LOCAL_DENSITY->read(nullptr);
        if (!local) r.RES_THICKNESS_B->write(given ? shaft.cortex : none);
        // A technique that takes each vertex's density from the surface.
        auto set_density = [&] {
          if (!local) return;
          if (given) {
            surface->vertex_density.reset(new double[(size_t)np]);
            std::fill(surface->vertex_density.get(), surface->vertex_density.get() + np, shaft.cortex);
          } else {
            surface->vertex_density.reset();
          }
        };
        row &rw = rows[type][given][band_of(shaft.noise)];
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
        long shaft_valid = 0, shaft_off = 0, shaft_right = 0;
        for (int64_t i = 0; i < np; ++i) {
          ++rw.vertices;
          const bool off = std::fabs(thick[(size_t)i] - shaft.cortex_mm) > off_mm;
          if (valid[(size_t)i]) {
            ++rw.valid, ++shaft_valid;
            rw.valid_off += off, shaft_off += off;
          } else {
            ++rw.refused;
            const bool right = surface->vertex_thickness_error[i] != none &&
                               std::fabs(surface->vertex_thickness[i] - shaft.cortex_mm) <= off_mm;
            rw.refused_right += right, shaft_right += right;
          }
          if (plain[(size_t)i]) {
            ++rw.plain;
            rw.plain_valid += valid[(size_t)i];
            rw.plain_off += valid[(size_t)i] && off;
          }
        }
        if (list) {
          char text[200];
          std::snprintf(text, sizeof text, "  %-11s %-6s %3ld valid of %3ld, %3ld off; %3ld refused right",
                        technique_label[type], given ? "given" : "fitted", shaft_valid, (long)np, shaft_off,
                        shaft_right);
          file << "S " << k << text << "\n";
        }
      }
  }
  for (auto &[type, by_given] : rows)
    for (auto &[given, by_band] : by_given)
      for (auto &[band, rw] : by_band) {
        file << "R " << type << " " << given << " " << band << " " << rw.vertices << " " << rw.valid << " "
             << rw.valid_off << " " << rw.refused << " " << rw.refused_right << " " << rw.plain << " " << rw.plain_valid
             << " " << rw.plain_off << "\n";
        for (const auto &[reason, n] : rw.reasons)
          file << "W " << type << " " << given << " " << band << " " << n << " " << reason << "\n";
      }
  wxLog::SetActiveTarget(previous);
}

} // namespace

int main(int argc, char **argv) {
  const long shafts = argc > 1 ? std::max(1L, std::atol(argv[1])) : 200;
  const long workers = argc > 2 ? std::clamp(std::atol(argv[2]), 1L, 64L) : 4;
  const bool list = argc > 3 && std::strcmp(argv[3], "list") == 0;
  bench_dir dir("kel_thickness_family");
  std::printf("Thickness fits over %ld layered shafts drawn at random (seed fixed), %ld worker processes\n", shafts,
              workers);
  print_load_average("at the start");
  const auto t0 = bench_clock::now();
  std::vector<pid_t> pids;
  for (long j = 0; j < workers; ++j) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
      run_shafts(j, workers, shafts, list, dir / ("worker" + std::to_string(j) + ".txt"));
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
  std::map<long, std::map<int, std::map<int, row>>> rows;
  std::map<long, std::vector<std::string>> listed;
  for (long j = 0; j < workers; ++j) {
    std::ifstream in(dir / ("worker" + std::to_string(j) + ".txt"));
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream f(line.substr(2));
      long type = 0, k = 0;
      int given = 0, band = 0;
      if (line[0] == 'S') {
        f >> k;
        std::string text;
        std::getline(f, text);
        listed[k].push_back(text);
      } else if (line[0] == 'R' && f >> type >> given >> band) {
        row &rw = rows[type][given][band];
        long v[8] = {};
        for (long &x : v)
          f >> x;
        rw.vertices += v[0], rw.valid += v[1], rw.valid_off += v[2], rw.refused += v[3], rw.refused_right += v[4];
        rw.plain += v[5], rw.plain_valid += v[6], rw.plain_off += v[7];
      } else if (line[0] == 'W' && f >> type >> given >> band) {
        long n = 0;
        std::string reason;
        f >> n;
        std::getline(f, reason);
        rows[type][given][band].reasons[reason.substr(1)] += n;
      }
    }
  }
  for (const auto &[k, lines] : listed)
    for (const std::string &l : lines)
      std::printf("%s\n", l.c_str() + (l[0] == ' ' && l[1] != ' ' ? 1 : 0));

  std::printf("\n%-11s %-7s %-6s %8s %7s %10s %14s %26s\n", "technique", "density", "noise", "vertices", "valid",
              "valid off", "refused right", "plain lines: valid, off");
  for (long type : techniques)
    for (int given : {1, 0})
      for (int band = 0; band < 3; ++band) {
        const row &rw = rows[type][given][band];
        std::printf("%-11s %-7s %-6s %8ld %6.1f%% %9.1f%% %13.1f%% %6.1f%% of %5ld, %5.1f%%\n", technique_label[type],
                    given ? "given" : "fitted", band_label[band], rw.vertices, share(rw.valid, rw.vertices),
                    share(rw.valid_off, rw.valid), share(rw.refused_right, rw.refused), share(rw.plain_valid, rw.plain),
                    rw.plain, share(rw.plain_off, rw.plain_valid));
      }
  std::printf("\nWhy fits were not measured (the mapping's log), per technique and density:\n");
  for (long type : techniques)
    for (int given : {1, 0}) {
      std::map<std::string, long> sum;
      for (int band = 0; band < 3; ++band)
        for (const auto &[reason, n] : rows[type][given][band].reasons)
          sum[reason] += n;
      std::printf("  %s, density %s:\n", technique_label[type], given ? "given" : "fitted");
      for (const auto &[reason, n] : sum)
        if (n) std::printf("    %7ld where %s\n", n, reason.c_str());
    }
  std::printf("\n%.1f s\n", seconds);
  print_load_average("at the end");
  return 0;
}
