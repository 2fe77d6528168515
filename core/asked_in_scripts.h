#pragma once
// Marks the questions that are asked even while a script runs. While one of
// these lives, the program's port shows its question in a script too; every
// other question in a script takes its default answer unasked.

struct asked_in_scripts {
  asked_in_scripts();
  ~asked_in_scripts();
  asked_in_scripts(const asked_in_scripts &) = delete;
  asked_in_scripts &operator=(const asked_in_scripts &) = delete;
  static bool active();
};
