#pragma once
// The functions a script may call: their labels with the fewest arguments each
// takes, the arrow-key names, and how a function's arguments are read.

#include "script/script_host.h"

#include <map>
#include <optional>
#include <vector>
#include <wx/string.h>

// Label -> minimum number of arguments.
const std::map<wxString, int> &script_function_table();
// Key name -> toolkit key code ("left", "up", "right", "down").
const std::map<wxString, int> &script_key_names();

// What a function needs before its action runs.
enum class script_arg_kind { none, key, wheel, picture, reals };
script_arg_kind script_arg_kind_of(const wxString &label);

// The reslice plane a function's view shows (0 to 2), or -1 when it needs none.
int script_plane_of(const wxString &label);

// A real number from the whole text, "." as decimal point.
std::optional<double> script_real(const wxString &text);
// A pixel position from the whole text, base 10.
std::optional<long> script_pixel(const wxString &text);
// The first entry equal to the text whatever its case.
std::optional<size_t> script_find_entry(const std::vector<wxString> &entries, const wxString &text);
// The entry a call selects in a choice: the one standing for the call's object
// when it names one and the choice knows its entries' objects, else the first
// of the name given.
std::optional<size_t> script_choice_entry(const script_choice &choice, const script_call &call);
