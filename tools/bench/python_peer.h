#pragma once
// A peer that stays running between timings: the system python runs a
// script that answers one line for every line it is sent, so that a
// benchmark can time our side and the peer's turn about on the same data,
// each in its own process, without paying the peer's start-up every time.

#include "bench_common.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class python_peer {
public:
  // Writes the script as peer.py in dir and starts it; ok() tells whether it runs.
  python_peer(const std::string &script, const std::filesystem::path &dir) {
    const std::string py = (dir / "peer.py").string();
    std::ofstream(py) << script;
    int down[2], up[2];
    if (pipe(down) != 0) return;
    if (pipe(up) != 0) {
      close(down[0]), close(down[1]);
      return;
    }
    pid = fork();
    if (pid == 0) {
      dup2(down[0], 0);
      dup2(up[1], 1);
      close(down[0]), close(down[1]), close(up[0]), close(up[1]);
      execl("/usr/bin/python3", "python3", "-u", py.c_str(), (char *)nullptr);
      _exit(127);
    }
    close(down[0]), close(up[1]);
    if (pid < 0) {
      close(down[1]), close(up[0]);
      return;
    }
    to = fdopen(down[1], "w");
    from = fdopen(up[0], "r");
  }
  ~python_peer() {
    if (to) fclose(to); // the script ends at the end of its input
    if (from) fclose(from);
    if (pid > 0) {
      int status = 0;
      waitpid(pid, &status, 0);
    }
  }
  python_peer(const python_peer &) = delete;
  python_peer &operator=(const python_peer &) = delete;

  bool ok() const { return to && from; }
  // Sends one line and reads the one line answered; false when the peer is gone.
  bool ask(const std::string &line, std::string *answer) {
    if (!ok() || std::fputs((line + "\n").c_str(), to) < 0 || std::fflush(to) != 0) return false;
    return read_line(answer);
  }
  // The next line the peer prints unasked (its set-up's report).
  bool read_line(std::string *answer) {
    answer->clear();
    char buf[512];
    while (from && std::fgets(buf, sizeof buf, from)) {
      *answer += buf;
      if (!answer->empty() && answer->back() == '\n') {
        answer->pop_back();
        return true;
      }
    }
    return false;
  }

private:
  pid_t pid = -1;
  FILE *to = nullptr, *from = nullptr;
};

// Medians of timings taken in pairs, ours and the peer's turn about: both
// medians and the median, lowest and highest of the per-pair ratios (the
// peer's time over ours).
struct paired_times {
  std::vector<double> ours, theirs;
  std::vector<double> ratios() const {
    std::vector<double> r;
    for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i)
      r.push_back(theirs[i] / ours[i]);
    std::sort(r.begin(), r.end());
    return r;
  }
  // "ours 0.123 s, theirs 0.234 s, ratio 1.90 (1.80-2.05) over 5 pairs"
  std::string summary(const char *unit = "s", double scale = 1) const {
    const std::vector<double> r = ratios();
    char line[200];
    std::snprintf(line, sizeof line, "ours %.4g %s, theirs %.4g %s, peer / ours %.2f (%.2f-%.2f) over %zu pairs",
                  median_of(ours) * scale, unit, median_of(theirs) * scale, unit, median_of(r),
                  r.empty() ? 0.0 : r.front(), r.empty() ? 0.0 : r.back(), r.size());
    return line;
  }
};

// The machine's load averages, printed beside every figure.
inline std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return "load " + a + " " + b + " " + c;
}
