#pragma once
// How long a run of the built program may go before the test counts it as hung.
// The bound only ends a program that would never end; it judges no speed, since
// a loaded machine or a sanitized build starts and runs the program many times
// slower than an idle one.

constexpr int hung_after_s = 600;
