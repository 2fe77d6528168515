#pragma once
// The globals a surface benchmark works in: the toolkit, the catalogue and
// the frame buffer, made at the start and deleted in exit order at the end
// (declare it first in main, so surfaces made later go before it).

#include "core/dynabuf.h"
#include "resources/res_catalogue.h"

#include <wx/init.h>
#include <wx/log.h>

struct bench_document {
  wxInitializer init;
  explicit bench_document(long frames) {
    wxLog::SetLogLevel(wxLOG_Error);
    res = new resource_t;
    bufp = new dynabuf(frames);
  }
  ~bench_document() {
    delete bufp;
    bufp = nullptr;
    delete res;
    res = nullptr;
  }
  bench_document(const bench_document &) = delete;
  bench_document &operator=(const bench_document &) = delete;
};
