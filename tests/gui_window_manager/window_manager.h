#pragma once
// A window manager on the test's display (openbox), for the time of a test:
// windows get frames, one is active, and "stay on top" and "belongs to" are
// kept as on a desktop, so that which window stands above which can be
// checked. The stacking order is the manager's own list, read with xprop.

#include "support/command_output.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class window_manager {
public:
  window_manager() {
    pid_ = fork();
    if (pid_ == 0) {
      execlp("openbox", "openbox", "--sm-disable", static_cast<char *>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 200 && !running(); ++i)
      usleep(50000);
  }
  ~window_manager() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  window_manager(const window_manager &) = delete;
  window_manager &operator=(const window_manager &) = delete;

  static bool running() {
    int status = 0;
    return command_output("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null", &status).find("window id") !=
           std::string::npos;
  }
  // The managed windows, bottom first.
  static std::vector<unsigned long> stacking() {
    int status = 0;
    const std::string out = command_output("xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null", &status);
    std::vector<unsigned long> ids;
    const size_t hash = out.find('#');
    if (hash == std::string::npos) return ids;
    std::string list = out.substr(hash + 1);
    for (char &c : list)
      if (c == ',') c = ' ';
    std::istringstream in(list);
    for (std::string word; in >> word;)
      ids.push_back(std::stoul(word, nullptr, 16));
    return ids;
  }
  // The visible windows whose title is exactly `title`.
  static std::vector<unsigned long> titled(const std::string &title) {
    int status = 0;
    std::istringstream in(command_output("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null", &status));
    std::vector<unsigned long> ids;
    for (unsigned long id; in >> id;)
      ids.push_back(id);
    return ids;
  }
  // The place in the stacking order of the window titled `title`; -1 when none.
  static int place_of(const std::string &title) {
    const std::vector<unsigned long> order = stacking(), ids = titled(title);
    for (size_t i = 0; i < order.size(); ++i)
      for (unsigned long id : ids)
        if (order[i] == id) return int(i);
    return -1;
  }

private:
  pid_t pid_ = -1;
};
