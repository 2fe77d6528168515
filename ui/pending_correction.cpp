/*
 * Frees the pending correction through the installed free_correlation or, failing that, the one in
 * document_objects, and then clears RES_CORRELATION so that nothing reads the freed pointer.
 */
#include "ui/pending_correction.h"

#include "resources/res_catalogue.h"

#include <wx/log.h>

void (*free_correlation)(image_correlation *) = nullptr;

void drop_pending_correction() {
  image_correlation *pending = res->RES_CORRELATION->read(nullptr);
  if (!pending) return;
  if (free_correlation)
    free_correlation(pending);
  else if (document_objects.free_correlation)
    document_objects.free_correlation(pending);
  else
    wxLogDebug("drop_pending_correction: no procedure frees the correction");
  res->RES_CORRELATION->write(nullptr);
}
