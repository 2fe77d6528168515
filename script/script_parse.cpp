// The parser: the editor's text, line by line, into the header settings, the
// file list and the body. Every fault is reported; after the first nothing more
// joins the body.

#include "resources/res_catalogue.h"
#include "script/file_listing.h"
#include "script/script.h"
#include "script/script_functions.h"
#include "script/script_text.h"
#include "script/step_count.h"

#include <algorithm>

#include <wx/sstream.h>
#include <wx/txtstrm.h>

namespace {

// The text's lines, ends "\n", "\r\n" or "\r".
std::vector<wxString> text_lines(const wxString &text) {
  std::vector<wxString> lines;
  wxString line;
  for (size_t i = 0; i < text.length(); ++i) {
    const wxUniChar c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      // Takes "\r\n" as one end; counted as two, it would add an empty line and shift every line
      // number reported after it.
      if (c == '\r' && i + 1 < text.length() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  // Keeps a last line that has no end, while a text that does end in a line break gains no extra
  // empty line.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

} // namespace

// Each line's first word picks a parser. Header parsers store their settings directly; the others
// return a command, whose first element is its keyword, and an empty command when there is nothing
// to add. Commands gather in block, which moves to the body as a whole: one command by itself, or
// a loop or repeat line with all the commands up to its end.
void Script::ParseScript() {
  WriteMessage("Begin parsing script", -1);
  bool loop_open = false, repeat_open = false;
  script_block block;
  int number = 0;
  for (const wxString &raw : text_lines(editor())) {
    // Counted before blank lines are skipped, so messages give the line as the editor shows it.
    ++number;
    script_line line(raw);
    if (line.tokens.empty()) continue;
    const wxString keyword = line.take();
    script_command command;
    if (keyword == "script_name") {
      ParseResultsName(line, number);
    } else if (keyword == "results_dir") {
      ParseResultsDir(line, number);
    } else if (keyword == "write_header") {
      ParseWriteHeader(line, number);
    } else if (keyword == "open") {
      ParseOpen(line, number);
    } else if (keyword == "func") {
      command = ParseFunc(line, number);
    } else if (keyword == "param") {
      command = ParseParam(line, number);
    } else if (keyword == "loop" || keyword == "repeat") {
      if (loop_open || repeat_open) {
        WriteError("Nested loops or repeats are not supported.", -1);
      } else if (keyword == "loop") {
        command = ParseLoop(line);
        // Set even when the filter was refused, so that the matching end is not reported as a
        // stray one.
        loop_open = true;
      } else {
        command = ParseRepeat(line);
        repeat_open = true;
      }
    } else if (keyword == "write") {
      command = ParseWrite(line, number);
    } else if (keyword == "end") {
      if (loop_open) {
        loop_open = false;
      } else if (repeat_open) {
        repeat_open = false;
        // A count of 0 or less runs the repeated commands not even once.
        const int64_t extra_passes = std::max<int64_t>(repeat_count, 0) - 1;
        // The func lines inside were already counted once as they were read, so only the further
        // passes are added, and the 1 subtracted from the size is the repeat command itself. Three
        // func lines repeated 5 times: 3, plus 3 times 4, makes 15. A count of 0 gives -1 extra
        // passes and takes the 3 off again.
        step_estimate = steps_add(step_estimate, steps_mul((int64_t)block.size() - 1, extra_passes));
      } else {
        WriteError("End command is not at end of loop or repeat.", -1);
      }
    } else if (keyword == "close") {
      WriteMessage("Close command has been reached.", number);
      if (loop_open) WriteError("Loops is missing an 'end'.", -1);
      WriteMessage("Parsing completed.", -1);
      // Lines after close are not read, and the check for an empty body below is not reached.
      return;
    } else {
      WriteError("Command not recognised.", number);
    }
    // Comes after the open flags are updated, so loops and ends still pair up and later lines are
    // still checked once an error has stopped the body from growing.
    if (!success) continue;
    if (!command.empty()) {
      block.push_back(command);
      if (keyword == "func") step_estimate = steps_add(step_estimate, 1);
      if (keyword == "loop") step_estimate = steps_add(step_estimate, 2);
    }
    // The end of a loop arrives here with its flag already cleared and no command of its own,
    // which is what sends the gathered block to the body.
    if (!loop_open && !repeat_open && !block.empty()) {
      body.push_back(block);
      block.clear();
    }
  }
  // After an error the lines that follow are read but not kept: an empty body
  // is then no fault of its own.
  if (!success) return;
  if (body.empty())
    WriteError("There is nothing in this script to run.", -1);
  else
    WriteMessage("Parsing completed.", -1);
}

void Script::ParseResultsName(script_line &line, int number) {
  if (!body.empty() || !file_list.empty()) WriteError("results_name is not before the script body.", number);
  if (!line.more()) {
    WriteWarning("Missing name. Default to empty string.", number);
    script_name.clear();
    return;
  }
  // The tokens include the keyword, so 2 means the keyword and one name.
  if (line.tokens.size() > 2) WriteError("Spaces are not allowed in result name.", number);
  if (success) script_name = line.rest();
}

void Script::ParseResultsDir(script_line &line, int number) {
  if (!body.empty() || !file_list.empty()) WriteError("results_dir is not before the script body.", number);
  wxString dir;
  if (!CheckForQuotes(line, dir)) WriteError(" internal quote in open dir string: " + dir, -1);
  if (!folder_exists(dir)) WriteError("Directory path doesn't exist." + dir, number);
  if (success) {
    res->RES_SCRIPT_RESULTS_DIR->write_no_changeprocs(dir);
    // Applied at once because ParseOpen later reads this resource and puts its own folder there if
    // it still holds "INITIAL_STATE".
    base_res_t::make_pending_writes_happen();
  }
  if (!line.more()) return;
  wxString list = line.take();
  list.Trim(true).Trim(false);
  path_parts.clear();
  for (const wxString &piece : split_pieces(list, ",")) {
    int64_t part = 0;
    if (decimal_integer(piece, &part))
      path_parts.push_back(part);
    else
      WriteError("Unable to parse sub-directory list.", number);
  }
}

void Script::ParseWriteHeader(script_line &line, int number) {
  // The header is the first entry of result_lines, so a list that is not empty shows that
  // write_header has already run.
  if (!result_lines.empty()) {
    WriteError("Multiple 'write_header' calls made. Only one supported.", number);
    return;
  }
  if (!body.empty()) {
    WriteError("write_header does not preceed the first body command.", number);
    return;
  }
  wxString header = "File number,Full file name,Results file name,Current surface";
  while (line.more()) {
    wxString label = line.take();
    if (!label.StartsWith("RES_")) label = "RES_" + label;
    if (!base_res_t::find_named_resource(label)) {
      WriteError("Invalid LABEL: " + label, number);
      return;
    }
    header += "," + label;
    // Kept in the order of the columns that follow the four fixed ones.
    header_labels.push_back(label);
  }
  result_lines.push_back(header + "\n");
}

script_command Script::ParseFunc(script_line &line, int number) {
  if (!line.more()) {
    WriteError("Missing FUNC_LABEL. Format should be 'FUNC_LABEL args' where args are space separated.", number);
    return {};
  }
  wxString label = line.take();
  // The prefixes are tried in turn on what is left, and the shortened label is the one looked up
  // and stored: "DQC_FILE_OPEN" becomes "FILE_OPEN".
  for (const char *prefix : {"Q_", "DQC_", "DQM_"})
    if (label.StartsWith(prefix)) label = label.Mid(wxString(prefix).length());
  const auto entry = script_function_table().find(label);
  if (entry == script_function_table().end()) {
    WriteError("unsupported function call: " + label, number);
    return {};
  }
  script_command command = {"func", label};
  // Read whole after an earlier line's error too: counted short, the arguments
  // would add an error of their own to it.
  for (;;) {
    wxString arg;
    const bool clean = CheckForQuotes(line, arg);
    // An empty argument without a quote error is taken as the end of the line.
    if (arg.empty() && clean) break;
    if (!arg.empty()) command.push_back(arg);
    if (!clean) {
      WriteError(" internal quote in function argument: " + arg, -1);
      break;
    }
  }
  // The first two elements are "func" and the label. ORIENT_3D with five numbers has 7 elements,
  // and 7 - 2 is less than 6, so it is refused. Extra arguments are kept without an error.
  if ((int)command.size() - 2 < entry->second) WriteError(" not enough arguments in function: " + label, -1);
  return command;
}

script_command Script::ParseParam(script_line &line, int number) {
  if (!line.more())
    WriteError("Missing LABEL and value(s). Format should be 'LABEL value(s)'.", number);
  else if (line.tokens.size() == 2)
    WriteError("Missing value(s). Format should be 'LABEL value(s)'.", number);
  wxString label = line.take();
  // The label is tried as written first, since some, such as OBJECT, have no "RES_" in front; only
  // then is the prefix added.
  if (!base_res_t::find_named_resource(label)) {
    if (!label.StartsWith("RES_")) label = "RES_" + label;
    if (!base_res_t::find_named_resource(label)) {
      WriteError(label + " is invalid: it does not match any existing LABEL.", number);
      return {};
    }
  }
  wxString value = line.rest();
  value.Trim(true);
  // Label and value travel as one text with a single blank between them, because RunParamCommand
  // takes everything before the first blank as the label.
  return {"param", label + " " + value};
}

script_command Script::ParseWrite(script_line &line, int number) {
  if (line.tokens.size() > 2) {
    WriteError("The 'write' command should be followed by a single tag for this write.", number);
    return {};
  }
  return {"write", line.take()};
}

script_command Script::ParseLoop(script_line &line) {
  wxString filter;
  if (!CheckForQuotes(line, filter)) WriteError("Internal quote in current surface filter: " + filter, -1);
  if (line.more()) WriteError("Too many filters included: should only be one.", -1);
  if (filter.empty()) filter = "*";
  // An earlier line's error also ends here, as success covers the whole script.
  if (!success) return {};
  return {"loop", filter};
}

script_command Script::ParseRepeat(script_line &line) {
  wxString count;
  if (!CheckForQuotes(line, count)) WriteError("Internal quote in repeat: " + count, -1);
  if (line.more()) WriteError("Too many repeat arguments: should only be one.", -1);
  int64_t n = 0;
  if (count.empty() || !decimal_integer(count, &n))
    WriteError("Repeat must have a numerical argument.", -1);
  else
    repeat_count = n;
  if (!success) return {};
  return {"repeat", count};
}
