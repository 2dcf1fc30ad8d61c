// The value label's text, the one formatting step every sample goes through.
#include <benchmark/benchmark.h>

#include <array>

#include "display/ValueFormat.h"

namespace velmora {
namespace {

void PercentText(benchmark::State& state) {
  constexpr std::array<float, 8> fractions{0.0f, 0.5349f, 0.53f, 0.125f, 0.994f, 0.995f, 1.0f, 0.0731f};
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(percentText(fractions[i++ % fractions.size()]));
}
BENCHMARK(PercentText);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
