// One sample of each sampler, end to end from the kernel's files to the store.
#include <benchmark/benchmark.h>

#include "platform/linux/host/ProcHostCounters.h"
#include "platform/linux/host/StatvfsFileSystem.h"
#include "samplers/CpuUsage.h"
#include "samplers/DiskUsage.h"
#include "samplers/MemoryUsage.h"
#include "state/Store.h"
#include "tests/fakes/FakeUserDefaults.h"
#include "tests/fakes/ManualRunLoop.h"
#include "tests/fakes/RecordingConsole.h"
#include "tests/linux_host/LinuxSamplerBed.h"
#include "tests/linux_host/ProcFixture.h"

namespace velmora {
namespace {

// A CPU sample on a /proc-like folder with state.range(0) CPUs.
void CpuSampleOnFixture(benchmark::State& state) {
  testing::ProcFixture proc;
  proc.write("stat", testing::ProcFixture::statFor(static_cast<std::uint32_t>(state.range(0)), 1));
  proc.write("possible", "0-" + std::to_string(state.range(0) - 1) + "\n");
  testing::LinuxSamplerBed bed(proc.root(), proc.possibleCpus());
  const auto sampler = CpuUsage::create(bed.services);
  for (auto _ : state) sampler->read();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(CpuSampleOnFixture)->Arg(16)->Arg(256);

void CpuSampleOnThisMachine(benchmark::State& state) {
  testing::LinuxSamplerBed bed;
  const auto sampler = CpuUsage::create(bed.services);
  for (auto _ : state) sampler->read();
}
BENCHMARK(CpuSampleOnThisMachine);

void MemorySampleOnThisMachine(benchmark::State& state) {
  testing::LinuxSamplerBed bed;
  const auto sampler = MemoryUsage::create(bed.services);
  for (auto _ : state) sampler->read();
}
BENCHMARK(MemorySampleOnThisMachine);

void DiskSampleOnThisMachine(benchmark::State& state) {
  testing::LinuxSamplerBed bed;
  const auto sampler = DiskUsage::create(bed.services);
  for (auto _ : state) sampler->read();
}
BENCHMARK(DiskSampleOnThisMachine);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
