#pragma once

#include <filesystem>

#include "platform/linux/host/ProcHostCounters.h"
#include "platform/linux/host/StatvfsFileSystem.h"
#include "samplers/SamplerServices.h"
#include "state/Store.h"
#include "tests/fakes/FakeUserDefaults.h"
#include "tests/fakes/ManualRunLoop.h"
#include "tests/fakes/RecordingConsole.h"

namespace velmora::testing {

// What the samplers need, with the real Linux readers (of the kernel's files, or
// of a /proc-like folder) and the file system, a store of their own, a clock that
// moves only when told and a console that records. Figures are taken when read()
// is called.
struct LinuxSamplerBed {
  LinuxSamplerBed() : host() {}
  // On a /proc-like folder and a list of the CPUs the machine can have.
  LinuxSamplerBed(const std::filesystem::path& procRoot, const std::filesystem::path& possibleCpus)
      : host(procRoot, possibleCpus) {}

  linux_platform::ProcHostCounters host;
  linux_platform::StatvfsFileSystem fileSystem;
  fakes::FakeUserDefaults defaults;
  Store store{defaults};
  fakes::ManualRunLoop loop;
  fakes::RecordingConsole console;
  MachineReadings readings;
  SamplerServices services{store, host, fileSystem, loop, console, readings};
};

}  // namespace velmora::testing
