// The zip library at each level against Info-ZIP zip at the same level,
// packing the same two files: a log-like text and incompressible
// video-like data. Arcvo's level 0 writes deflate's stored blocks, zip -0
// stores; both copy every byte and checksum it. Extraction against unzip
// as well. TRAKVUE_BENCH_MB sets the input size (default 64).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "Arcvo.h"
#include "platform/files.h"
#include "ratio_reporter.h"

namespace {

// Builds the two input files once, each about half the requested size: log lines appended until
// their total reaches half, then whole 1 MiB blocks of pseudo-random bytes until half is reached.
// With the default 64, half is 33,554,432 bytes, which is 32 blocks; the text ends up to one line
// past half.
struct Input {
    std::string dir, text, video;
    Input() {
        size_t mb = 64;
        // A value that is not a number parses as 0, which makes half 0 and leaves both files
        // empty.
        if (const char* e = std::getenv("TRAKVUE_BENCH_MB")) mb = std::strtoul(e, nullptr, 10);
        dir = platform::TempDirectory() + "trakvue-bench-arcvo";
        std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
        text = dir + "/Server.log";
        video = dir + "/Arh1_x_03_1.avi";
        const size_t half = mb * 1024 * 1024 / 2;
        std::ofstream t(text, std::ios::binary);
        std::string line;
        for (size_t n = 0, i = 0; n < half; ++i) {
            line = "11.12.2026 13:" + std::to_string(i % 60) + ":" + std::to_string(i % 59) + " -> value " +
                   std::to_string(i * 37 % 100000) + " of TP" + std::to_string(i % 101) + "\r\n";
            t << line;
            n += line.size();
        }
        std::ofstream v(video, std::ios::binary);
        std::string block(1 << 20, '\0');
        // Xorshift steps (shifts 13, 7, 17) give bytes with no repeats for deflate to find, so
        // this file stands for video that does not compress.
        uint64_t x = 88172645463325252ull;
        for (size_t n = 0; n < half; n += block.size()) {
            for (size_t i = 0; i < block.size(); i += 8) {
                x ^= x << 13;
                x ^= x >> 7;
                x ^= x << 17;
                // Each step fills 8 bytes in host byte order, so one 1 MiB block takes 131,072
                // steps.
                std::memcpy(&block[i], &x, 8);
            }
            v.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    ~Input() { std::system(("rm -rf '" + dir + "'").c_str()); }
};

// Local static, built on the first call and removed at exit, so every benchmark packs and extracts
// the same two files.
Input& In() {
    static Input in;
    return in;
}

bool Shell(const std::string& cmd) { return std::system(cmd.c_str()) == 0; }

// Any level other than 0, 1 and 9 falls to the default method, so the registered Arg(6) runs the
// library's default level.
Arcvo::CZip::ECompressionMethod MethodFor(int64_t level) {
    switch (level) {
    case 0: return Arcvo::CZip::COMPRESSION_STORE;
    case 1: return Arcvo::CZip::COMPRESSION_FAST;
    case 9: return Arcvo::CZip::COMPRESSION_BEST;
    default: return Arcvo::CZip::COMPRESSION_DEFAULT;  // level 6
    }
}

// Each side removes what it wrote right after it was measured, outside the
// measured time, so that its pages are never flushed during another run.
void RemoveUntimed(benchmark::State& state, const std::string& path) {
    state.PauseTiming();
    std::remove(path.c_str());
    state.ResumeTiming();
}

void BM_Arcvo(benchmark::State& state) {
    Input& in = In();
    const std::string zip = in.dir + "/arcvo.zip";
    for (auto _ : state) {
        // A fresh archive per iteration in create mode, so each run writes a whole new file rather
        // than adding to the previous one.
        Arcvo::CZipArchive a(zip.c_str(), Arcvo::CZipArchive::OPEN_MODE_CREATE);
        // A nonzero return counts as failure, and the || chain stops at the first one, so the
        // calls after it are skipped.
        if (a.OpenArchive() || a.AddFile(in.text.c_str(), MethodFor(state.range(0)), nullptr) ||
            a.AddFile(in.video.c_str(), MethodFor(state.range(0)), nullptr) || a.CloseArchive())
            state.SkipWithError("arcvo failed");
        RemoveUntimed(state, zip);
    }
}

void BM_InfoZip(benchmark::State& state) {
    Input& in = In();
    const std::string zip = in.dir + "/infozip.zip";
    // Built once outside the loop, with the level placed in zip's -N option; running from the
    // directory stores the bare file names.
    const std::string cmd = "cd '" + in.dir + "' && zip -q -" + std::to_string(state.range(0)) +
                            " infozip.zip Server.log Arh1_x_03_1.avi";
    for (auto _ : state) {
        if (!Shell(cmd)) state.SkipWithError("zip failed");
        RemoveUntimed(state, zip);
    }
}

// Both extraction benchmarks read this one archive, made by Info-ZIP at level 1, so neither side
// reads only its own output; if the shell fails, made stays false and the next call tries again.
void MakeExtractInput() {
    Input& in = In();
    static bool made = false;
    if (!made) made = Shell("cd '" + in.dir + "' && rm -f x.zip && zip -q -1 x.zip Server.log Arh1_x_03_1.avi");
}

void BM_ArcvoExtract(benchmark::State& state) {
    Input& in = In();
    MakeExtractInput();
    const std::string zip = in.dir + "/x.zip";
    for (auto _ : state) {
        Arcvo::CZipArchive a(zip.c_str(), Arcvo::CZipArchive::OPEN_MODE_READ);
        // Each iteration extracts into an empty xa, since the directory is removed outside the
        // measured time.
        if (a.OpenArchive() || a.Extract((in.dir + "/xa").c_str(), nullptr)) state.SkipWithError("extract failed");
        state.PauseTiming();
        Shell("rm -rf '" + in.dir + "/xa'");
        state.ResumeTiming();
    }
}

void BM_Unzip(benchmark::State& state) {
    Input& in = In();
    MakeExtractInput();
    for (auto _ : state) {
        if (!Shell("unzip -qq '" + in.dir + "/x.zip' -d '" + in.dir + "/xu'")) state.SkipWithError("unzip failed");
        state.PauseTiming();
        Shell("rm -rf '" + in.dir + "/xu'");
        state.ResumeTiming();
    }
}

// One repetition each time a benchmark runs: RunWithRatios pairs them.
BENCHMARK(BM_Arcvo)->Arg(0)->Arg(1)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
// Registered with the same four levels as BM_Arcvo, so that main can pair the generated names.
BENCHMARK(BM_InfoZip)->Arg(0)->Arg(1)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ArcvoExtract)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Unzip)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

// Each ratio names its two sides exactly as the benchmark library generates them, with the
// argument, iterations:1 and real_time, so the names here must follow the registrations above.
int main(int argc, char** argv) {
    std::vector<benchsupport::Ratio> ratios;
    for (const char* level : {"0", "1", "6", "9"}) {
        ratios.push_back({std::string("Arcvo level ") + level + " / zip -" + level + " (throughput, goal >= 1.0)",
                          std::string("BM_Arcvo/") + level + "/iterations:1/real_time",
                          std::string("BM_InfoZip/") + level + "/iterations:1/real_time", true});
    }
    ratios.push_back({"Extract / unzip (throughput)", "BM_ArcvoExtract/iterations:1/real_time",
                      "BM_Unzip/iterations:1/real_time", true});
    return benchsupport::RunWithRatios(argc, argv, ratios);
}
