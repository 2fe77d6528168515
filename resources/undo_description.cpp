// The names of undo steps, as the Edit menu lists them.

#include "resources/dq_resource.h"
#include "resources/res_catalogue.h"

#include <cwchar>

namespace {

// Builds the phrase that names an undo step from the step's first record. describe_undo_step takes
// the resource keyword, section_text words the part that changed from the extents, and a verb
// chosen by kind goes in front. A keyword section_text does not handle becomes "Change" plus the
// keyword itself. Names are looked up when the text is made, so the same step can read differently
// once an object, landmark or curve is renamed or gone.
wxString number(int64_t n) { return wxString::Format("%lld", (long long)n); }

// Names from the catalogue's current lists; empty where the index names nothing.
wxString object_name(int64_t i) {
  if (!res || !res->RES_OBJECT->value || i < 0 || i >= res_object_count) return wxString();
  return res->RES_OBJECT->value[i].name;
}

wxString landmark_name(int64_t i) {
  const landmarks *l = res ? res->RES_LANDMARKS->value : nullptr;
  if (!l || i < 0 || (uint64_t)i >= l->size()) return wxString();
  return (*l)[(size_t)i].name;
}

wxString curve_name(int64_t i) {
  const curve_set *c = res ? res->RES_CURVE->value : nullptr;
  if (!c || i < 0 || (uint64_t)i >= c->size()) return wxString();
  return (*c)[(size_t)i].name;
}

// ", number n" and " of m" of a contour step.
wxString number_part(const int64_t e[4]) {
  wxString s;
  // The contour index is zero-based but e[3] is a plain count: e[2] = 2 with e[3] = 5 gives ",
  // number 3 of 5". A negative e[2] leaves the text empty, whatever e[3] holds.
  if (e[2] >= 0) {
    s << ", number " << number(e[2] + 1);
    if (e[3] >= 0) s << " of " << number(e[3]);
  }
  return s;
}

// The text of a section step, without its prefix; false for any other resource.
bool section_text(const wchar_t *keyword, long kind, const int64_t e[4], wxString *out) {
  wxString &s = *out;
  if (std::wcscmp(keyword, L"LANDMARK") == 0 || std::wcscmp(keyword, L"CURVE") == 0) {
    // Only two keywords reach this branch, so the first letter is enough to tell them apart.
    const bool landmark = keyword[0] == L'L';
    const wxString item = landmark ? "landmark" : "curve";
    if (e[0] < 0) {
      s = item + "s";
    } else if (kind == 2) {
      // An insertion is worded by position, not by name: e[0] = 4 and e[1] = 10 give "landmark 5
      // of 10".
      s << item << " " << number(e[0] + 1);
      if (e[1] >= 0) s << " of " << number(e[1]);
    } else {
      // An index that names nothing leaves empty quotes here, as in "landmark ''".
      s << item << " '" << (landmark ? landmark_name(e[0]) : curve_name(e[0])) << "'";
    }
  } else if (std::wcscmp(keyword, L"VOLUME") == 0) {
    // The row number is shown as stored, counted from 0, unlike landmark and curve positions.
    s = e[0] < 0 ? wxString("volume colours") : "volume colour " + number(e[0]);
  } else if (std::wcscmp(keyword, L"RESLICE") == 0) {
    if (e[0] < 0)
      s = "reslice settings";
    else if (e[0] == 0)
      s = "settings of generic reslice";
    else if (e[0] == 1)
      s = "settings of right ortho reslice";
    else if (e[0] == 2)
      s = "settings of left ortho reslice";
    else
      s = "settings of reslice " + number(e[0]);
  } else if (std::wcscmp(keyword, L"OBJECT") == 0) {
    s = e[0] < 0 ? wxString("properties of objects") : "properties of " + object_name(e[0]);
  } else if (std::wcscmp(keyword, L"SURFACE") == 0) {
    s = e[0] < 0 ? wxString("surfaces of objects") : "surface of " + object_name(e[0]);
  } else if (std::wcscmp(keyword, L"CONT") == 0) {
    // e[0] is the object and e[1] the frame, and a negative value means no particular one. For
    // example {-1, 7, 0, 3} gives "contours of objects at frame 7, number 1 of 3". When both are
    // negative, the number part is left out too.
    if (e[0] < 0 && e[1] < 0)
      s = "contours of objects";
    else if (e[0] < 0)
      s << "contours of objects at frame " << number(e[1]) << number_part(e);
    else if (e[1] < 0)
      s << "contours of " << object_name(e[0]) << number_part(e);
    else
      s << "contours of " << object_name(e[0]) << ", frame " << number(e[1]) << number_part(e);
  } else {
    return false;
  }
  return true;
}

} // namespace

wxString describe_undo_step(const base_res_t *first, long kind, const int64_t extents[4], int64_t count,
                            uint64_t groups) {
  // A missing record or name becomes an empty string, since wcscmp needs a valid pointer. The text
  // is then just "Change ".
  const wchar_t *keyword = first && first->name ? first->name : L"";
  wxString text;
  wxString section;
  if (section_text(keyword, kind, extents, &section))
    text = (kind == 1 ? "Delete " : kind == 2 ? "Insert " : kind == undo_kind_built ? "Build " : "Change ") + section;
  else
    text = wxString("Change ") + keyword;

  // The step holds more than its first record, so a suffix tells of the rest. A group is named
  // only when exactly one bit is set: groups = 4 picks res_group_msg[2]. With no bit or several it
  // says "other operations", so single is not used as an index while it is -1.
  if (count > 1) {
    int single = -1;
    int set = 0;
    for (int i = 0; i < RES_GROUP_COUNT; ++i)
      if (groups & (1ull << i)) {
        single = i;
        ++set;
      }
    text << " + " << (set == 1 ? res_group_msg[single].Lower() : wxString("other operations"));
  }
  return text;
}
