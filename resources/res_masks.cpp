// File masks and groups: the unsaved-changes report and the store-wide restore
// operations.

#include "resources/dq_resource.h"

const wxString res_group_msg[RES_GROUP_COUNT] = {
    "Image or position data",     "Landmark and curve data",
    "Object contour data",        "Object properties",
    "Image parameters",           "Position parameters",
    "Image display parameters",   "Thickness related parameters",
    "Thickness display settings", "General display settings",
    "Graphics display settings",  "Volume display settings",
    "Miscellaneous parameters",
};

bool base_res_t::file_needs_save(unsigned long file_mask, wxString *text) {
  unsigned long groups = 0;
  for (base_res_t *r = all_resources; r; r = r->next_resource)
    if ((r->file_mask & file_mask) && r->unsaved()) groups |= r->group_mask;
  bool any = false;
  for (int i = 0; i < RES_GROUP_COUNT; ++i)
    if (groups & (1ul << i)) {
      if (text) *text << " - " << res_group_msg[i] << "\n";
      any = true;
    }
  return any;
}

void base_res_t::clear_needs_save(unsigned long file_mask) {
  for (base_res_t *r = all_resources; r; r = r->next_resource)
    if (r->file_mask & file_mask) r->count_as_saved();
}

void base_res_t::restore_default_values() {
  for (base_res_t *r = all_resources; r; r = r->next_resource)
    r->restore_default_value();
}

void base_res_t::restore_kept_values() {
  for (base_res_t *r = all_resources; r; r = r->next_resource)
    r->restore_kept_value();
}

void base_res_t::cancel_kept_values() {
  for (base_res_t *r = all_resources; r; r = r->next_resource)
    r->cancel_kept_value();
}
