/*
 * Writes made-up processor descriptions to temporary files and checks which power figure is
 * derived from the bogomips number in them. The rows sit on both sides of each step: 999 gives
 * 10000, 1000 and 1299 give 29999, and 1300 gives 49999, which is also the answer when no number
 * can be read.
 */
#include "core/cpu_power.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

struct power_case {
  std::string content;
  long expected;
};

class cpu_power : public testing::TestWithParam<power_case> {};

std::string temp_file(const std::string &content) {
  static int n = 0;
  auto path =
      std::filesystem::temp_directory_path() / ("kel_cpuinfo_" + std::to_string(getpid()) + "_" + std::to_string(n++));
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before its path is handed out.
  std::ofstream(path, std::ios::binary) << content;
  return path.string();
}

TEST_P(cpu_power, maps_the_bogomips_figure) {
  std::string path = temp_file(GetParam().content);
  EXPECT_EQ(guess_cpu_power(path.c_str()), GetParam().expected);
  std::filesystem::remove(path);
}

const std::string head = "processor\t: 0\nmodel name\t: test\n";

// In the long rows the word starts at byte 8191, so just its first letter falls within the limit,
// or at byte 8171, where the whole line ends by byte 8186 and is read.
INSTANTIATE_TEST_SUITE_P(
    figures, cpu_power,
    testing::Values(power_case{head + "bogomips\t: 999.00\n", 10000}, power_case{head + "bogomips\t: 1299\n", 29999},
                    power_case{head + "bogomips\t: 1000\n", 29999}, power_case{head + "bogomips\t: 1300.00\n", 49999},
                    power_case{head + "bogomips\t: 4800.00\n", 49999},
                    power_case{head + "bogomips\t: fast\n", 49999},              // no number
                    power_case{head + "BogoMIPS\t: 999\n", 49999},               // the word is matched exactly
                    power_case{head, 49999},                                     // no figure
                    power_case{"", 49999}, power_case{head + "bogomips", 49999}, // the word at the very end
                    // Only the first 8192 bytes are read: a figure past them is not seen.
                    power_case{std::string(8190, 'x') + "\nbogomips\t: 999\n", 49999},
                    power_case{std::string(8170, 'x') + "\nbogomips\t: 999\n", 10000}));

TEST(cpu_power, unreadable_file_gives_the_fallback) {
  EXPECT_EQ(guess_cpu_power("/nonexistent/kel/cpuinfo"), 49999);
  EXPECT_EQ(guess_cpu_power(std::filesystem::temp_directory_path().c_str()), 49999); // a directory
  EXPECT_EQ(guess_cpu_power(nullptr), 49999);
}

} // namespace
