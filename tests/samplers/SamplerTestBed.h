#pragma once

#include <memory>
#include <vector>

#include "samplers/SamplerServices.h"
#include "state/Store.h"
#include "tests/fakes/FakeFileSystem.h"
#include "tests/fakes/FakeHostCounters.h"
#include "tests/fakes/FakeUserDefaults.h"
#include "tests/fakes/ManualRunLoop.h"
#include "tests/fakes/RecordingConsole.h"

namespace velmora::testing {

// A store and fakes of every service a sampler uses, on a manual clock.
struct SamplerTestBed {
  fakes::FakeUserDefaults defaults;
  Store store{defaults};
  fakes::FakeHostCounters host;
  fakes::FakeFileSystem fileSystem;
  fakes::ManualRunLoop loop;
  fakes::RecordingConsole console;
  MachineReadings readings;

  SamplerServices services() { return {store, host, fileSystem, loop, console, readings}; }

  // Records every value written into `cell`, from now on.
  static std::shared_ptr<std::vector<float>> record(Observable<float>& cell) {
    auto values = std::make_shared<std::vector<float>>();
    cell.subscribe(values, [values = values.get()](float value, float) { values->push_back(value); });
    return values;
  }
};

}  // namespace velmora::testing
