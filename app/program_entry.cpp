#include "app/kelmorant.h"
#include "app/logic/shell_logic.h"
#include "core/file_names.h"

#include <cstdio>
#include <string>
#include <vector>

wxIMPLEMENT_APP_NO_MAIN(MainWindow);

int run_program(int argc, char **argv) {
  MainWindow::command_line.assign(argv + 1, argv + argc);
  // Asked how it is called, the program answers on the terminal and opens no
  // window: there may be no display to open one on.
  wxArrayString args;
  for (const std::string &a : MainWindow::command_line)
    args.push_back(path_text(a));
  if (plan_command_line(args).help) {
    std::printf("%s\n", (const char *)command_line_forms().utf8_str());
    return 0;
  }
  const std::vector<std::string> given = toolkit_arguments(MainWindow::command_line);
  std::vector<char *> toolkit_argv{argv[0]};
  for (const std::string &a : given)
    toolkit_argv.push_back(const_cast<char *>(a.c_str()));
  toolkit_argv.push_back(nullptr);
  int toolkit_argc = argc;
  const int status = wxEntry(toolkit_argc, toolkit_argv.data());
  return MainWindow::refused_command_line ? usage_status : status;
}
