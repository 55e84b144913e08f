#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace benchsupport {
namespace {

constexpr int kMinPairs = 5;

// A benchmark name without its "/repeats:N" part.
std::string WithoutRepeats(const std::string& name) {
    static const std::regex repeats("/repeats:[0-9]+");
    return std::regex_replace(name, repeats, "");
}

int RegisteredRepeats(const std::string& name) {
    const size_t at = name.find("/repeats:");
    return at == std::string::npos ? 1 : std::max(1, std::atoi(name.c_str() + at + 9));
}

// A filter that matches exactly the given names.
std::string ExactFilter(const std::vector<std::string>& names) {
    std::string spec = "^(";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) spec += '|';
        for (char c : names[i]) {
            if (std::strchr("\\^$.|?*+()[]{}", c)) spec += '\\';
            spec += c;
        }
    }
    return spec + ")$";
}

// Sets one flag of the benchmark library the way its command line does.
void SetFlag(const char* program, const std::string& flag) {
    std::string p(program), f(flag);
    char* args[] = {&p[0], &f[0], nullptr};
    int count = 2;
    benchmark::Initialize(&count, args);
}

// The names of the registered benchmarks that pass a filter.
std::vector<std::string> ListBenchmarks(const char* program, const std::string& filter) {
    struct Lister : benchmark::BenchmarkReporter {
        bool ReportContext(const Context&) override { return true; }
        void ReportRuns(const std::vector<Run>&) override {}
    } lister;
    std::ostringstream out, err;
    lister.SetOutputStream(&out);
    lister.SetErrorStream(&err);
    SetFlag(program, "--benchmark_list_tests=true");
    benchmark::RunSpecifiedBenchmarks(&lister, filter);
    SetFlag(program, "--benchmark_list_tests=false");
    std::vector<std::string> names;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) names.push_back(line);
    }
    return names;
}

// Prints every repetition as the console does, one header for the whole
// run, and keeps the real time per iteration of each repetition.
class Reporter : public benchmark::ConsoleReporter {
public:
    explicit Reporter(size_t nameWidth) : ConsoleReporter(OO_Tabular), m_nameWidth(nameWidth) {}

    bool ReportContext(const Context& context) override {
        if (m_contextShown) return true;
        m_contextShown = true;
        Context wide = context;
        wide.name_field_width = std::max(context.name_field_width, m_nameWidth);
        return ConsoleReporter::ReportContext(wide);
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration) continue;
            if (r.error_occurred || r.iterations == 0) {
                m_failed = true;
                continue;
            }
            m_seconds.push_back(r.real_accumulated_time / static_cast<double>(r.iterations));
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The repetitions since the last call; empty when any of them failed.
    std::vector<double> Take() {
        std::vector<double> out;
        if (!m_failed) out.swap(m_seconds);
        m_seconds.clear();
        m_failed = false;
        return out;
    }

private:
    size_t m_nameWidth;
    bool m_contextShown = false;
    bool m_failed = false;
    std::vector<double> m_seconds;
};

// Linear interpolation between the closest ranks; sorted input.
double Quantile(const std::vector<double>& sorted, double q) {
    const double at = q * static_cast<double>(sorted.size() - 1);
    const size_t lo = static_cast<size_t>(std::floor(at));
    const size_t hi = std::min(lo + 1, sorted.size() - 1);
    return sorted[lo] + (sorted[hi] - sorted[lo]) * (at - static_cast<double>(lo));
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return Quantile(v, 0.5);
}

std::string Duration(double seconds) {
    char text[32];
    if (seconds >= 1.0) std::snprintf(text, sizeof text, "%.3f s", seconds);
    else if (seconds >= 1e-3) std::snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
    else if (seconds >= 1e-6) std::snprintf(text, sizeof text, "%.3f us", seconds * 1e6);
    else std::snprintf(text, sizeof text, "%.1f ns", seconds * 1e9);
    return text;
}

struct Measured {
    const Ratio* ratio = nullptr;
    std::string measured, reference;  // the registered names
    std::vector<double> measuredTimes, referenceTimes, ratios;
    int gap = 1;  // repetitions between the two sides of a pair
    std::string problem;
};

// The registered name a ratio means: the same, or the same without its
// "/repeats:N" part on either side.
std::string Resolve(const std::string& name, const std::vector<std::string>& registered) {
    for (const std::string& r : registered) {
        if (r == name) return r;
    }
    for (const std::string& r : registered) {
        if (WithoutRepeats(r) == WithoutRepeats(name)) return r;
    }
    return std::string();
}

} // namespace

std::vector<char*> Interleaved(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    args.push_back(nullptr);
    return args;
}

int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios) {
    // The number of pairs comes from --benchmark_repetitions (at least 5);
    // the library itself runs every benchmark one repetition at a time.
    // --benchmark_out would be rewritten by every one of those runs.
    int pairs = kMinPairs;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i] ? argv[i] : "";
        if (a.rfind("--benchmark_repetitions=", 0) == 0) {
            pairs = std::max(kMinPairs, std::atoi(a.c_str() + 24));
            continue;
        }
        if (a.rfind("--benchmark_out=", 0) == 0 || a.rfind("--benchmark_out_format=", 0) == 0) {
            std::fprintf(stderr, "%s is not supported here: the table of ratios is the result\n", a.c_str());
            continue;
        }
        args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    const char* program = argc > 0 ? argv[0] : "bench";
    SetFlag(program, "--benchmark_repetitions=1");
    SetFlag(program, "--benchmark_enable_random_interleaving=false");

    const std::vector<std::string> registered = ListBenchmarks(program, benchmark::GetBenchmarkFilter());
    size_t nameWidth = 10;
    for (const std::string& n : registered) nameWidth = std::max(nameWidth, n.size() + 12);
    Reporter reporter(nameWidth);

    std::vector<Measured> table;
    std::set<std::string> scheduled;
    for (const Ratio& r : ratios) {
        Measured m;
        m.ratio = &r;
        m.measured = Resolve(r.measured, registered);
        m.reference = Resolve(r.reference, registered);
        if (m.measured.empty() || m.reference.empty()) {
            // Left out by the filter, or a name that matches nothing.
            if (benchmark::GetBenchmarkFilter().empty()) {
                m.problem = "no benchmark " + (m.measured.empty() ? r.measured : r.reference);
                table.push_back(m);
            }
            continue;
        }
        m.gap = std::max(RegisteredRepeats(m.measured), RegisteredRepeats(m.reference));
        scheduled.insert(m.measured);
        scheduled.insert(m.reference);
        table.push_back(m);
    }

    // Rounds until every ratio has its pairs. Within a round the two sides
    // of a ratio run back to back; a side that has just run for the
    // previous ratio is not run again.
    std::string last;
    std::vector<double> lastTimes;
    auto run = [&](const std::string& name) {
        if (name != last) {
            benchmark::RunSpecifiedBenchmarks(&reporter, ExactFilter({name}));
            last = name;
            lastTimes = reporter.Take();
        }
        return lastTimes;
    };
    for (int round = 0;; ++round) {
        bool more = false;
        for (Measured& m : table) {
            if (!m.problem.empty() || static_cast<int>(m.ratios.size()) >= pairs) continue;
            const bool referenceFirst = round % 2 == 1 && last != m.measured;
            std::vector<double> a, b;
            if (referenceFirst || last == m.reference) {
                b = run(m.reference);
                a = run(m.measured);
            } else {
                a = run(m.measured);
                b = run(m.reference);
            }
            if (a.empty() || b.empty()) {
                m.problem = "a benchmark failed";
                continue;
            }
            for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
                m.measuredTimes.push_back(a[i]);
                m.referenceTimes.push_back(b[i]);
                m.ratios.push_back(m.ratio->higherIsBetter ? b[i] / a[i] : a[i] / b[i]);
            }
            more = more || static_cast<int>(m.ratios.size()) < pairs;
        }
        if (!more) break;
        last.clear();  // a new round runs both sides again
    }

    // The benchmarks of no ratio, once.
    std::vector<std::string> others;
    for (const std::string& n : registered) {
        if (!scheduled.count(n)) others.push_back(n);
    }
    if (!others.empty()) {
        benchmark::RunSpecifiedBenchmarks(&reporter, ExactFilter(others));
        reporter.Take();
    }

    size_t labelWidth = 5;
    for (const Measured& m : table) labelWidth = std::max(labelWidth, m.ratio->label.size());
    std::printf("\nEach ratio: median of paired repetitions, each pair run back to back; spread min-max and "
                "interquartile range.\n");
    std::printf("%-*s %12s %12s %5s %8s %17s %17s\n", static_cast<int>(labelWidth), "ratio", "measured", "reference",
                "pairs", "median", "min-max", "IQR");
    int rc = 0;
    for (const Measured& m : table) {
        if (!m.problem.empty()) {
            std::printf("%-*s not measured: %s\n", static_cast<int>(labelWidth), m.ratio->label.c_str(),
                        m.problem.c_str());
            rc = 1;
            continue;
        }
        std::vector<double> sorted = m.ratios;
        std::sort(sorted.begin(), sorted.end());
        char range[40], iqr[40];
        std::snprintf(range, sizeof range, "%.3f-%.3f", sorted.front(), sorted.back());
        std::snprintf(iqr, sizeof iqr, "%.3f-%.3f", Quantile(sorted, 0.25), Quantile(sorted, 0.75));
        std::printf("%-*s %12s %12s %5zu %8.3f %17s %17s%s\n", static_cast<int>(labelWidth), m.ratio->label.c_str(),
                    Duration(Median(m.measuredTimes)).c_str(), Duration(Median(m.referenceTimes)).c_str(),
                    sorted.size(), Quantile(sorted, 0.5), range, iqr,
                    m.gap > 1 ? (" (pairs " + std::to_string(m.gap) + " repetitions apart)").c_str() : "");
    }
    std::fflush(stdout);
    benchmark::Shutdown();
    return rc;
}

} // namespace benchsupport
