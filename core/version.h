#pragma once

// The program version, also the default of RES_VERSION, and the build date shown with it.
#define SVERSION "7.31"
#define SDATE __DATE__
