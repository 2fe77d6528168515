#pragma once
// 1e10 stands for "no value" in the measures, the fit parameters and the
// thickness results, and in the files that hold them.

namespace stored_values {
inline constexpr double none = 1e10;
} // namespace stored_values
