#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/TempDir.h"

namespace velmora::testing {

// A folder laid out like /proc with the two files the host counters read, and
// beside them `possible`, the kernel's list of the CPUs it can have.
class ProcFixture {
 public:
  const std::filesystem::path& root() const { return dir_.path(); }
  std::filesystem::path possibleCpus() const { return dir_.path() / "possible"; }

  // Rewrites a file in place, as the kernel's files change under an open descriptor.
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_.path() / name, std::ios::trunc) << text;
  }

  // A stat file for `cpus` CPUs whose counters tell the CPU and the sample apart,
  // followed by a long interrupt line like that of a big machine.
  static std::string statFor(std::uint32_t cpus, std::uint64_t sample) {
    // Appended piece by piece: GCC 12 misreads `" " + std::string&&` as an overlapping copy.
    std::string text = "cpu  1 2 3 4 5 6 7 8 0 0\n";
    for (std::uint32_t i = 0; i < cpus; ++i) {
      const std::uint64_t base = sample * 1000000 + i * 100;
      text += "cpu";
      text += std::to_string(i);
      for (std::uint64_t field = 1; field <= 10; ++field) {
        text += ' ';
        text += std::to_string(base + field);
      }
      text += "\n";
    }
    text += "intr 123456";
    for (int irq = 0; irq < 4000; ++irq) {
      text += ' ';
      text += std::to_string(irq % 7);
    }
    text += "\nctxt 987654\nbtime 1700000000\nprocesses 4242\nprocs_running 2\nprocs_blocked 0\n";
    return text;
  }

 private:
  TempDir dir_;
};

}  // namespace velmora::testing
