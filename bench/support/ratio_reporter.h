// Runs the registered benchmarks and prints each named ratio of two of
// them as the median and the spread of paired repetitions.
//
// The repetitions are scheduled here, not by the benchmark library: in
// every round the two benchmarks of a ratio run one right after the
// other, the one that goes first alternating from round to round, and
// each round gives one pair of real (wall-clock) times per iteration. A
// pair is measured close in time, so a machine whose load drifts weighs
// on both of its sides; the median of at least five pairs
// (--benchmark_repetitions=N asks for more) is printed with the smallest
// and largest pair and the interquartile range.
//
// A benchmark registered without Repetitions() gives one repetition each
// time it runs, which makes the pairs adjacent. One registered with
// Repetitions(n) runs its n repetitions in a row each time; its pairs are
// then n repetitions apart, which the table says.
//
// Benchmarks that belong to no ratio run once, after the ratios.
#pragma once

#include <string>
#include <vector>

namespace benchsupport {

struct Ratio {
    std::string label;
    std::string measured;   // benchmark name, as registered (a "/repeats:N" part may be left out)
    std::string reference;  // benchmark name of the reference
    bool higherIsBetter;    // true: reference time / measured time (throughput ratio)
};

// Runs the benchmarks that pass --benchmark_filter (all by default) and
// prints the table of ratios. Answers 0, or 1 when a ratio could not be
// measured (a name that matches no benchmark, a benchmark that failed).
int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios);

// The arguments as given, followed by a null pointer, for callers that
// pass (size - 1, data) on to RunWithRatios. The repetitions are
// interleaved by RunWithRatios itself.
std::vector<char*> Interleaved(int argc, char** argv);

} // namespace benchsupport
