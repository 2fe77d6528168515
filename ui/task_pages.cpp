// The task notebook's pages, each built in its own file. The order and titles are those the Task menu
// and RES_CURRENT_TASK_PAGE count on.

#include "app/main_frame.h"

void MainFrame::CreateTaskPages(wxNotebook *book) {
  CreateDrawTaskPage(book);
  CreateSSMTaskPage(book);
  CreateLandmarksTaskPage(book);
  CreateThicknessTaskPage(book);
  CreateScriptTaskPage(book);
  CreatePressureTaskPage(book);
  CreateSpineTaskPage(book);
}
