#pragma once
// Whole processes timed in alternating pairs, ours and a peer's: each pair
// runs both sides back to back (the side that goes first changing from pair to
// pair), and a row prints the median of each side, the median of the pairs'
// ratios (peer / ours) and their range. A busy machine slows whichever side
// happens to run at the time; the pairs' ratios keep that out of the figure.

#include "bench_common.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

// The first `n` CPUs this program may run on, as taskset takes them ("0,1");
// empty when it may run on fewer.
inline std::string first_cpus(int n) {
  cpu_set_t set;
  std::string cpus;
  int found = 0;
  if (sched_getaffinity(0, sizeof set, &set) == 0)
    for (int c = 0; c < CPU_SETSIZE && found < n; ++c)
      if (CPU_ISSET(c, &set)) cpus += (found++ ? "," : "") + std::to_string(c);
  return found == n ? cpus : std::string();
}

// One run of a shell command line: wall, user and system seconds (negative
// wall when it failed), and the seconds the process timed around its work
// alone when it printed them.
struct process_run {
  double wall = -1, user = 0, sys = 0;
  double inside = -1; // from a line "in-process S" of its output; -1: none
  double peak_mb = 0; // its largest resident memory
};

// The line a process of a benchmark prints with the seconds its work took
// inside it, start-up and exit left out.
inline void print_inside(double seconds) {
  std::printf("in-process %.6f\n", seconds);
  std::fflush(stdout);
}

inline process_run run_process(const std::string &command) {
  process_run r;
  int out[2];
  if (pipe(out) != 0) return r;
  const auto t0 = bench_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]), close(out[1]);
    execl("/bin/sh", "sh", "-c", command.c_str(), (char *)nullptr);
    _exit(127);
  }
  close(out[1]);
  if (pid < 0) {
    close(out[0]);
    return r;
  }
  // Read as it comes, so that a chatty process never blocks on a full pipe.
  std::string said;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) != 0;)
    if (n > 0)
      said.append(buf, (size_t)n);
    else if (errno != EINTR)
      break;
  close(out[0]);
  int status = 0;
  struct rusage use {};
  if (wait4(pid, &status, 0, &use) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return r;
  r.wall = seconds_since(t0);
  r.user = use.ru_utime.tv_sec + use.ru_utime.tv_usec * 1e-6;
  r.sys = use.ru_stime.tv_sec + use.ru_stime.tv_usec * 1e-6;
  r.peak_mb = use.ru_maxrss / 1024.0;
  for (size_t at = said.find("in-process "); at != std::string::npos; at = said.find("in-process ", at + 1))
    if (at == 0 || said[at - 1] == '\n') r.inside = std::atof(said.c_str() + at + 11);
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

// The row of a set of pairs whose processes both timed their work inside
// them. The result is the in-process ratio: the median of the pairs' peer /
// ours over the work alone. The whole processes follow, and what each side
// spends outside its work (start-up and exit; for a python peer, starting
// python and importing its modules), the peer's named by `peer_outside`, and
// each side's largest resident memory.
inline void print_pairs_inside(const char *what, const run_pairs &p, const char *peer_name, const char *peer_outside) {
  bool timed = p.ok && !p.ours.empty();
  for (size_t k = 0; timed && k < p.ours.size(); ++k)
    timed = p.ours[k].inside > 0 && p.peer[k].inside > 0;
  if (!timed) {
    std::printf("%-44s %s could not run or did not time its work\n", what,
                p.ours.size() < p.peer.size() || (!p.ours.empty() && p.ours.back().inside <= 0) ? "kelmorant"
                                                                                                : peer_name);
    std::fflush(stdout);
    return;
  }
  std::vector<double> inside, whole, ours_out, peer_out;
  for (size_t k = 0; k < p.ours.size(); ++k) {
    inside.push_back(p.peer[k].inside / p.ours[k].inside);
    whole.push_back(p.peer[k].wall / p.ours[k].wall);
    ours_out.push_back(p.ours[k].wall - p.ours[k].inside);
    peer_out.push_back(p.peer[k].wall - p.peer[k].inside);
  }
  const auto [lo, hi] = std::minmax_element(inside.begin(), inside.end());
  std::printf("%-44s in-process: kelmorant %6.3f s   %-8s %6.3f s   %5.2f x faster (%zu pairs %.2f-%.2f)\n", what,
              median_of(walls(p.ours, &process_run::inside)), peer_name, median_of(walls(p.peer, &process_run::inside)),
              median_of(inside), inside.size(), *lo, *hi);
  std::printf("%-44s whole processes: kelmorant %.3f s, %s %.3f s (%.2f x); outside the work: kelmorant %.3f s, "
              "%s %.3f s (%s)\n",
              "", median_of(walls(p.ours)), peer_name, median_of(walls(p.peer)), median_of(whole), median_of(ours_out),
              peer_name, median_of(peer_out), peer_outside);
  std::printf("%-44s peak memory: kelmorant %.0f MB, %s %.0f MB\n", "", median_of(walls(p.ours, &process_run::peak_mb)),
              peer_name, median_of(walls(p.peer, &process_run::peak_mb)));
  std::fflush(stdout);
}
