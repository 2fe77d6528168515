/*
 * Repaints just the changed field, and nothing when it has no rectangle.
 */
#include "app/quiet_status_bar.h"

void quiet_status_bar::DoUpdateStatusText(int number) {
  wxRect field;
  if (GetFieldRect(number, field)) RefreshRect(field);
}
