#include "app/kelmorant.h"
#include "app/logic/shell_logic.h"

#include <cstdio>

wxIMPLEMENT_APP_NO_MAIN(MainWindow);

int run_program(int argc, char **argv) {
  // Asked how it is called, the program answers on the terminal and opens no
  // window: there may be no display to open one on.
  wxArrayString args;
  for (int i = 1; i < argc; ++i)
    args.push_back(wxString(argv[i]));
  if (plan_command_line(args).help) {
    std::printf("%s\n", (const char *)command_line_forms().utf8_str());
    return 0;
  }
  const int status = wxEntry(argc, argv);
  return MainWindow::refused_command_line ? usage_status : status;
}
