// Writing a minute of recorded 640 x 480 pictures to an AVI file as the
// AVI writer does (read and decode each picture, swap the channels, encode
// MPEG-4 Part 2 through OpenCV), against Debian's ffmpeg command-line
// encoder writing MPEG-4 Part 2 from the same pictures already decoded,
// piped in as raw frames. Needs ffmpeg on the path.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/sample.h"
#include "data/session.h"
#include "platform/files.h"
#include "ratio_reporter.h"
#include "video/avi/avifile.h"
#include "video/model/aviplan.h"

namespace {

// TRAKVUE_BENCH_AVI_SECONDS changes the minute.
int Seconds() {
    const char* s = std::getenv("TRAKVUE_BENCH_AVI_SECONDS");
    return s && std::atoi(s) > 0 ? std::atoi(s) : 60;
}

struct Fixture {
    std::string root, camera;
    DataSession session;
    AviFramePlan plan;
    SampleBuffer buffer;
    int width = 0, height = 0;
    std::vector<uint8_t> frames;  // the plan's pictures, decoded, one after another
    int64_t count = 0;
    Fixture() {
        root = platform::TempDirectory() + "trakvue-bench-avi";
        std::system(("rm -rf '" + root + "'").c_str());
        const double hours = (Seconds() + 15) / 3600.0;
        const std::string cmd = std::string(DVRSTATION) + " create '" + root + "' --cameras 1 --fps 25 --hours " +
                                std::to_string(hours) + " > /dev/null";
        if (std::system(cmd.c_str()) != 0) std::abort();
        camera = root + "/cam1";
        const char* paths[4] = {camera.c_str(), "", "", ""};
        session.Reconnect(paths);
        dbGetActualRecTime(session.Handle(0), &plan.end.day, &plan.end.time);
        dbAddMsToDateTime(&plan.end.day, &plan.end.time, -5000);
        plan.start = plan.end;
        dbAddMsToDateTime(&plan.start.day, &plan.start.time, -Seconds() * 1000);
        InitBuffer(buffer);
        for (int64_t k = 0; k < plan.Count(); ++k) {
            const RgbPicture p = Read(plan.At(k));
            if (!p.Ok()) continue;
            width = p.width;
            height = p.height;
            frames.insert(frames.end(), p.data, p.data + static_cast<size_t>(p.width) * p.height * 3);
            ++count;
        }
    }
    RgbPicture Read(const Instant& at) {
        int32_t w = 0, h = 0;
        uint8_t* data = nullptr;
        ReadSample(session, session.Handle(0), at, buffer, &w, &h, &data);
        return RgbPicture{data, w, h};
    }
};

Fixture& F() {
    static Fixture f;
    return f;
}

// The AVI writer's loop: a read and an encoded frame per 40 ms.
void BM_AviWriter(benchmark::State& state) {
    Fixture& f = F();
    const std::string out = f.root + "/writer.avi";
    for (auto _ : state) {
        AviFile file;
        const RgbPicture first = f.Read(f.plan.start);
        if (!file.Open(out, first.width, first.height)) {
            state.SkipWithError("the AVI file does not open");
            break;
        }
        AviWriteLoop loop(f.plan, [&](const Instant& at) { return f.Read(at); }, file);
        while (!loop.Done()) loop.Step();
        file.Close();
        state.counters["frames"] = static_cast<double>(loop.Written());
    }
}

// ffmpeg encoding the same pictures, decoded, from a pipe.
void BM_FfmpegRawPipe(benchmark::State& state) {
    Fixture& f = F();
    const std::string out = f.root + "/ffmpeg.avi";
    const std::string cmd = "ffmpeg -v error -y -f rawvideo -pix_fmt rgb24 -s " + std::to_string(f.width) + "x" +
                            std::to_string(f.height) + " -r 25 -i - -c:v mpeg4 -vtag XVID '" + out + "'";
    const size_t frameBytes = static_cast<size_t>(f.width) * f.height * 3;
    for (auto _ : state) {
        FILE* pipe = popen(cmd.c_str(), "w");
        if (!pipe) {
            state.SkipWithError("ffmpeg does not start");
            break;
        }
        for (int64_t k = 0; k < f.count; ++k) std::fwrite(&f.frames[static_cast<size_t>(k) * frameBytes], frameBytes, 1, pipe);
        if (pclose(pipe) != 0) {
            state.SkipWithError("ffmpeg failed");
            break;
        }
        state.counters["frames"] = static_cast<double>(f.count);
    }
}

BENCHMARK(BM_AviWriter)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_FfmpegRawPipe)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> args = benchsupport::Interleaved(argc, argv);
    return benchsupport::RunWithRatios(static_cast<int>(args.size()) - 1, args.data(), {
        {"AVI writer throughput / ffmpeg (goal >= 0.8)", "BM_AviWriter/iterations:1/repeats:3/real_time",
         "BM_FfmpegRawPipe/iterations:1/repeats:3/real_time", true},
    });
}
