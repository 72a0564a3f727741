#pragma once

#include <benchmark/benchmark.h>

#include <functional>

namespace ondrika::bench {

// The registered Google Benchmark cases, then `print`, which sets the program's figure beside its
// goal and its baseline. The body of a benchmark program's main.
inline int runThenPrint(int argc, char** argv, const std::function<void()>& print) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print();
    return 0;
}

}  // namespace ondrika::bench
