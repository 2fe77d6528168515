// File masks and groups: the unsaved-changes report and the store-wide restore
// operations.

#include "resources/dq_resource.h"

// Walks the list of resources to report unsaved changes, split into those lost and those kept, and
// to mark saved, restore or cancel values store-wide. The report collects group bits first, so a
// group with many changed resources gives one line; entry i of this table names bit i.
const wxString res_group_msg[RES_GROUP_COUNT] = {
    "Image or position data",     "Landmark and curve data",
    "Object contour data",        "Object properties",
    "Image parameters",           "Position parameters",
    "Image display parameters",   "Thickness related parameters",
    "Thickness display settings", "General display settings",
    "Graphics display settings",  "Volume display settings",
    "Miscellaneous parameters",
};

namespace {
// Groups 5 (bits 0 and 2) appends the image and contour lines; a null text still gets the answer.
bool group_lines(unsigned long groups, wxString *text) {
  for (int i = 0; i < RES_GROUP_COUNT; ++i)
    if (groups & (1ul << i) && text) *text << " - " << res_group_msg[i] << "\n";
  return groups != 0;
}
} // namespace

bool base_res_t::file_needs_save(unsigned long file_mask, wxString *text) {
  return file_needs_save(file_mask, text, 0, nullptr);
}

bool base_res_t::file_needs_save(unsigned long file_mask, wxString *text, unsigned long kept_masks,
                                 wxString *kept_text) {
  unsigned long groups = 0, kept_groups = 0;
  wxString named;
  for (base_res_t *r = all_resources; r; r = r->next_resource)
    if ((r->file_mask & file_mask) && r->unsaved()) {
      // Both the mask and a held value are needed; otherwise the change counts as lost.
      if ((r->file_mask & kept_masks) && r->holds_kept_value())
        kept_groups |= r->group_mask;
      else if (r->unsaved_text)
        named << " - " << r->unsaved_text << "\n";
      else
        groups |= r->group_mask;
    }
  // group_lines stands left of the || so that its lines are written even when named is filled.
  const bool dropped = group_lines(groups, text) || !named.empty();
  if (text) *text << named;
  const bool kept = group_lines(kept_groups, kept_text);
  return dropped || kept;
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

// No holds_kept_value test here: cancel_kept_value is also called on resources holding nothing.
void base_res_t::cancel_kept_values() {
  for (base_res_t *r = all_resources; r; r = r->next_resource)
    r->cancel_kept_value();
}
