// A small program that tests start as another process, the same on every
// system: it exits with a code, writes its arguments to a file, holds or
// tries a named lock, sets a shared byte, or waits for a stop request.
//   helper exit N
//   helper write FILE ARGS...     (one line: the arguments, blank-separated)
//   helper trylock NAME           (exit 0 when the lock was free)
//   helper setbyte NAME VALUE
//   helper wait-stop FILE         (writes "ready", then "stopped" on a stop request)
//   helper hold FILE NOTE         (keeps FILE open with the C runtime, writes
//                                  "open" to NOTE, until a stop request)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/named.h"
#include "platform/process.h"

int main(int argc, char** argv) {
    if (argc < 2) return 100;
    const std::string what = argv[1];
    if (what == "exit" && argc == 3) return std::atoi(argv[2]);
    if (what == "write" && argc >= 3) {
        std::FILE* f = std::fopen(argv[2], "wb");
        if (!f) return 101;
        for (int i = 3; i < argc; ++i) std::fprintf(f, "%s%s", i > 3 ? " " : "", argv[i]);
        std::fprintf(f, "\n");
        return std::fclose(f) == 0 ? 0 : 102;
    }
    if (what == "trylock" && argc == 3) {
        platform::NamedLock lock;
        return lock.TryAcquire(argv[2]) ? 0 : 1;
    }
    if (what == "setbyte" && argc == 4) {
        platform::SharedByte byte;
        if (!byte.Open(argv[2])) return 2;
        byte.Set(static_cast<uint8_t>(std::atoi(argv[3])));
        return 0;
    }
    if (what == "hold" && argc == 4) {
        static volatile int stop = 0;
        platform::InstallStopSignals(&stop);
        std::FILE* held = std::fopen(argv[2], "rb");
        if (!held) return 4;
        if (std::FILE* f = std::fopen(argv[3], "wb")) {
            std::fputs("open", f);
            std::fclose(f);
        }
        for (int i = 0; i < 3000 && !stop; ++i) platform::SleepMs(10);
        std::fclose(held);
        return stop ? 0 : 3;
    }
    if (what == "wait-stop" && argc == 3) {
        static volatile int stop = 0;
        platform::InstallStopSignals(&stop);
        auto note = [&](const char* text) {
            if (std::FILE* f = std::fopen(argv[2], "wb")) {
                std::fputs(text, f);
                std::fclose(f);
            }
        };
        note("ready");
        for (int i = 0; i < 3000 && !stop; ++i) platform::SleepMs(10);
        note(stop ? "stopped" : "timeout");
        return stop ? 0 : 3;
    }
    return 100;
}
