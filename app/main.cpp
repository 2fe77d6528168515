#include "app/kelmorant.h"

wxIMPLEMENT_APP(MainWindow);
