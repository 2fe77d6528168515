/*
 * Keeps the process's single hook table, its entries null until installed.
 */
#include "volume/object_hooks.h"

object_hooks &volume_object_hooks() {
  static object_hooks hooks;
  return hooks;
}
