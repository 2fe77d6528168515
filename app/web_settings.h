#pragma once
// Addresses of the version page (primary and secondary) and of the product's home page.
// They are ini settings of their own, empty by default: with none set the program never
// goes to the network.

#include <wx/string.h>

wxString version_page_address();
wxString version_page_second_address();
wxString home_page_address();
