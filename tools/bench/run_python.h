#pragma once
// Runs a peer tool's script with the system python (the one with pydicom,
// nibabel and numpy) and collects what it prints.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

// Writes the script as step.py in dir and runs it; false when it fails.
inline bool run_python(const std::string &script, const std::filesystem::path &dir, std::string *out) {
  const auto py = dir / "step.py";
  std::ofstream(py) << script;
  const std::string cmd = "/usr/bin/python3 " + py.string();
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return false;
  char buf[256];
  out->clear();
  while (fgets(buf, sizeof buf, p))
    *out += buf;
  return pclose(p) == 0;
}
