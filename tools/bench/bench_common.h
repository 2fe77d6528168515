#pragma once
// Timing and whole-process runs shared by the benchmarks, and the one way
// they print a row: the peer's time divided by ours, "x faster".

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using bench_clock = std::chrono::steady_clock;

inline double seconds_since(bench_clock::time_point t0) {
  return std::chrono::duration<double>(bench_clock::now() - t0).count();
}

// The median of the figures of a run's pairs; -1 for none.
inline double median_of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? -1 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Prints "load average <when>: " and the system's three load averages.
inline void print_load_average(const char *when) {
  double a[3] = {-1, -1, -1};
  if (FILE *f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf %lf %lf", &a[0], &a[1], &a[2]) != 3) a[0] = a[1] = a[2] = -1;
    std::fclose(f);
  }
  std::printf("load average %s: %.2f %.2f %.2f\n", when, a[0], a[1], a[2]);
  std::fflush(stdout);
}

// A scratch folder under the system's temporary folder, removed at the end.
struct bench_dir {
  std::filesystem::path path;
  explicit bench_dir(const std::string &stem)
      : path(std::filesystem::temp_directory_path() / (stem + "_" + std::to_string(getpid()))) {
    std::filesystem::create_directories(path);
  }
  ~bench_dir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string operator/(const std::string &name) const { return (path / name).string(); }
};

// Runs the shell command lines all at once, each as its own process, and
// returns the seconds from the first spawn to the last exit; negative when one
// fails.
inline double time_processes(const std::vector<std::string> &commands) {
  const auto t0 = bench_clock::now();
  std::vector<pid_t> pids;
  for (const std::string &c : commands) {
    const pid_t pid = fork();
    if (pid == 0) {
      execl("/bin/sh", "sh", "-c", c.c_str(), (char *)nullptr);
      _exit(127);
    }
    if (pid < 0) return -1;
    pids.push_back(pid);
  }
  bool ok = true;
  for (pid_t pid : pids) {
    int status = 0;
    ok = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
  }
  const double s = seconds_since(t0);
  return ok ? s : -1;
}

// The best of `runs` timings of the same processes; negative when one fails.
inline double best_of(int runs, const std::vector<std::string> &commands) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    const double s = time_processes(commands);
    if (s < 0) return -1;
    best = std::min(best, s);
  }
  return best;
}

inline double best_of(int runs, const std::string &command) { return best_of(runs, std::vector<std::string>{command}); }

// This program's own path, for running itself as a whole process.
inline std::string self_path() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

// Quotes a path for a shell command line.
inline std::string quoted(const std::string &s) {
  std::string q = "'";
  for (char c : s)
    q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// One row: our seconds, the peer's, and peer / ours. A negative time means
// that side could not run.
inline void print_row(const char *what, double ours, const char *peer_name, double peer) {
  if (ours < 0) {
    std::printf("%-44s kelmorant failed\n", what);
  } else if (peer < 0) {
    std::printf("%-44s kelmorant %8.3f s   %s could not run\n", what, ours, peer_name);
  } else {
    std::printf("%-44s kelmorant %8.3f s   %-10s %8.3f s   %6.2f x faster\n", what, ours, peer_name, peer, peer / ours);
  }
  std::fflush(stdout);
}
