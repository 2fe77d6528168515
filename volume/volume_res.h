#pragma once
// The resources the volume code reads and writes, found by keyword, so this
// code needs nothing of how the catalogue holds them. Every keyword used here
// exists once the catalogue is built; looking one up before that is a bug.

#include "resources/dq_resource.h"

#include <wx/debug.h>

template <class R> R *vres(const wchar_t *keyword) {
  R *r = dynamic_cast<R *>(base_res_t::find_named_resource(wxString(keyword)));
  wxASSERT_MSG(r, wxString("missing resource ") + keyword);
  return r;
}

inline long_res_t *vres_long(const wchar_t *keyword) { return vres<long_res_t>(keyword); }
inline double_res_t *vres_double(const wchar_t *keyword) { return vres<double_res_t>(keyword); }
inline bool_res_t *vres_bool(const wchar_t *keyword) { return vres<bool_res_t>(keyword); }
inline wxString_res_t *vres_text(const wchar_t *keyword) { return vres<wxString_res_t>(keyword); }
inline flag_res_t *vres_flag(const wchar_t *keyword) { return vres<flag_res_t>(keyword); }
