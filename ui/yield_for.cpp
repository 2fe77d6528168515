#include "ui/yield_for.h"

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>

#include <memory>

namespace {

template <class Work> void with_loop(Work work) {
  wxEventLoopBase *loop = wxEventLoopBase::GetActive();
  std::unique_ptr<wxEventLoopBase> made;
  if (!loop && wxTheApp && wxTheApp->GetTraits()) {
    made.reset(wxTheApp->GetTraits()->CreateEventLoop());
    loop = made.get();
  }
  if (loop) work(*loop);
}

} // namespace

void yield_for(long categories) {
  with_loop([&](wxEventLoopBase &loop) { loop.YieldFor(categories); });
}

void yield_all_but_input() {
  with_loop([](wxEventLoopBase &loop) {
    // A yield for fewer than all categories leaves the program's queued events
    // and the idle handlers alone; they run here, once, as in a full yield.
    if (!loop.YieldFor(wxEVT_CATEGORY_ALL & ~wxEVT_CATEGORY_USER_INPUT)) return;
    if (wxTheApp) wxTheApp->ProcessPendingEvents();
    loop.ProcessIdle();
  });
}
