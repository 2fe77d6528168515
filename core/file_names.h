#pragma once
// File names are bytes to the system: any byte but '/' and NUL, in whatever
// character set the system that wrote them used (an old archive's Latin-1 "é"
// is the one byte 0xE9). The program holds paths as wxString, and turns them
// into bytes and back through one conversion that gives back the very bytes
// it was given: a name is held in the form it has in the user's locale (UTF-8
// where the locale names no other character set), and each byte that has no
// form there as a character of its own (U+100000 + the byte, the toolkit's
// own convention), which the conversion turns back into that byte. The
// toolkit's file functions (fn_str(), wxFileName, wxDir, file streams) use
// the same conversion once it is installed.

#include <wx/strconv.h>
#include <wx/string.h>

#include <memory>
#include <string>

// Makes the toolkit's file name conversion (wxConvFileName) this one. It holds
// from the program's start; the toolkit's start-up puts a conversion of its
// own in place, so a program with a window calls this again after it.
void install_file_name_conversion();

// The bytes the system names the file at path by.
std::string path_bytes(const wxString &path);
// A path the system gives as bytes, as the program holds it.
wxString path_text(const std::string &bytes);

// A path or a text naming files as the user is shown it: each byte that has
// no form in the locale written as \xNN, so that a message names the file
// rather than showing an empty name or a sign no font has.
wxString shown_name(const wxString &text);

// The conversion for names in the character set `charset` (an iconv name):
// UTF-8 and ASCII names take the UTF-8 one. Null when the system has no
// conversion for that set.
std::unique_ptr<wxMBConv> file_name_conversion(const std::string &charset);
