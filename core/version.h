#pragma once

// The program version, also the default of RES_VERSION, and the revision date shown with
// it. The date is fixed text, not the compile date, so every build of a version is the same.
#define SVERSION "7.31"
#define SDATE "20th August 2024"
