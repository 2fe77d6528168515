#include "volume/series_load.h"

#include "volume/name_rules.h"

bool (*series_alloc_fault)(long frame) = nullptr;

bool find_numbered_run(const wxString &path, numbered_run *run) {
  digit_field field;
  if (!last_digit_field(path, &field)) return false;
  run->number = field.value;
  run->lo = field.value;
  while (run->lo > 0 && wxFileName::FileExists(name_for_number(path, field, run->lo - 1)))
    --run->lo;
  run->hi = field.value + 1;
  while (wxFileName::FileExists(name_for_number(path, field, run->hi)))
    ++run->hi;
  run->first = name_for_number(path, field, run->lo);
  return true;
}

wxFileName data_file_name(const wxFileName &source, bool is_dir, long series) {
  wxFileName name(source);
  // A directory's name may hold a dot; all of it names the data file, so
  // directories "a.1" and "a.2" do not share one.
  if (is_dir)
    name.SetFullName(source.GetFullName() + wxString::Format("_%ld.dq", series));
  else
    name.SetExt("dq");
  return name;
}
