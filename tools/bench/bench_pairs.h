#pragma once
// Whole processes timed in alternating pairs, ours and a peer's: each pair
// runs both sides back to back (the side that goes first changing from pair to
// pair), and a row prints the median of each side, the median of the pairs'
// ratios (peer / ours) and their range. A busy machine slows whichever side
// happens to run at the time; the pairs' ratios keep that out of the figure.

#include "bench_common.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The frame count and the number of pairs (or rounds) from "--frames N" and
// `pairs_option` ("--pairs P"); false, with the usage printed, for anything
// else or N below 2, P below 1.
inline bool frames_and_pairs(int argc, char **argv, const std::string &pairs_option, long *frames, int *pairs) {
  bool ok = argc % 2 == 1;
  for (int a = 1; a + 1 < argc; a += 2) {
    if (std::string(argv[a]) == "--frames")
      *frames = std::atol(argv[a + 1]);
    else if (argv[a] == pairs_option)
      *pairs = std::atoi(argv[a + 1]);
    else
      ok = false;
  }
  if (ok && *frames >= 2 && *pairs >= 1) return true;
  std::fprintf(stderr, "usage: %s [--frames N] [%s P]   (N >= 2, P >= 1)\n", argv[0], pairs_option.c_str());
  return false;
}

// One run of a shell command line: wall, user and system seconds (negative
// wall when it failed).
struct process_run {
  double wall = -1, user = 0, sys = 0;
};

inline process_run run_process(const std::string &command) {
  process_run r;
  const auto t0 = bench_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), (char *)nullptr);
    _exit(127);
  }
  if (pid < 0) return r;
  int status = 0;
  struct rusage use {};
  if (wait4(pid, &status, 0, &use) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return r;
  r.wall = seconds_since(t0);
  r.user = use.ru_utime.tv_sec + use.ru_utime.tv_usec * 1e-6;
  r.sys = use.ru_stime.tv_sec + use.ru_stime.tv_usec * 1e-6;
  return r;
}

struct run_pairs {
  std::vector<process_run> ours, peer;
  bool ok = true;
};

// `pairs` pairs of runs, ours first in even pairs, the peer's first in odd
// ones; stops at the first failure (ok false).
template <class Ours, class Peer> run_pairs alternate(int pairs, Ours ours, Peer peer) {
  run_pairs p;
  for (int k = 0; k < pairs && p.ok; ++k) {
    process_run a, b;
    if (k % 2 == 0) {
      a = ours();
      b = peer();
    } else {
      b = peer();
      a = ours();
    }
    p.ok = a.wall >= 0 && b.wall >= 0;
    if (p.ok) {
      p.ours.push_back(a);
      p.peer.push_back(b);
    }
  }
  return p;
}

inline run_pairs alternate(int pairs, const std::string &ours, const std::string &peer) {
  return alternate(
      pairs, [&] { return run_process(ours); }, [&] { return run_process(peer); });
}

inline std::vector<double> walls(const std::vector<process_run> &runs,
                                 double process_run::*field = &process_run::wall) {
  std::vector<double> v;
  for (const process_run &r : runs)
    v.push_back(r.*field);
  return v;
}

// The row of a set of pairs (the ratios' spread is their farthest from the
// median, in per cent of it); with `usage`, a second line with each side's
// median user and system seconds and the range of its wall times.
inline void print_pairs(const char *what, const run_pairs &p, const char *peer_name, bool usage = false) {
  if (!p.ok || p.ours.empty()) {
    std::printf("%-44s %s could not run\n", what, p.ours.size() < p.peer.size() ? "kelmorant" : peer_name);
    std::fflush(stdout);
    return;
  }
  std::vector<double> ratios;
  for (size_t k = 0; k < p.ours.size(); ++k)
    ratios.push_back(p.peer[k].wall / p.ours[k].wall);
  const auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
  const double ratio = median_of(ratios);
  std::printf("%-44s kelmorant %8.3f s   %-10s %8.3f s   %6.2f x faster (%zu pairs %.2f-%.2f, +-%.0f %%)\n", what,
              median_of(walls(p.ours)), peer_name, median_of(walls(p.peer)), ratio, ratios.size(), *lo, *hi,
              std::max(ratio - *lo, *hi - ratio) / ratio * 100);
  if (usage) {
    const auto spread = [](const std::vector<process_run> &runs) {
      const std::vector<double> w = walls(runs);
      const double m = median_of(w);
      const auto [a, b] = std::minmax_element(w.begin(), w.end());
      return std::max(m - *a, *b - m) / m * 100;
    };
    std::printf("%-44s   user/sys: kelmorant %.3f/%.3f s (wall within +-%.0f %%), %s %.3f/%.3f s (+-%.0f %%)\n", "",
                median_of(walls(p.ours, &process_run::user)), median_of(walls(p.ours, &process_run::sys)),
                spread(p.ours), peer_name, median_of(walls(p.peer, &process_run::user)),
                median_of(walls(p.peer, &process_run::sys)), spread(p.peer));
  }
  std::fflush(stdout);
}
