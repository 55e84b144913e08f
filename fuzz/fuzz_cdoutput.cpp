// Reads arbitrary text as cdrecord's bus-scan and session-query output,
// and checks that any pair of arguments survives the command line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cdparse.h"
#include "platform/process.h"

using namespace ZorbUtils;

namespace {

// An empty input is given as a one-byte buffer holding a single NUL, so the stream never has size
// zero.
std::FILE* Open(const uint8_t* data, size_t size) {
    static const char empty = 0;
    return fmemopen(const_cast<void*>(static_cast<const void*>(size ? data : reinterpret_cast<const uint8_t*>(&empty))),
                    size ? size : 1, "r");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (std::FILE* in = Open(data, size)) {
        std::vector<CCDDriveInfo> drives;
        // The scan reader must accept any text, and each field it stores must stay under 100
        // characters.
        if (!cdtools::ReadScanOutput(in, drives)) abort();
        for (const CCDDriveInfo& d : drives) {
            if (std::strlen(d.Manufacturer()) >= 100 || std::strlen(d.Model()) >= 100 ||
                std::strlen(d.Version()) >= 100)
                abort();
        }
        std::fclose(in);
    }
    if (std::FILE* in = Open(data, size)) {
        bool empty = true;
        int first = -1, second = -1;
        uint8_t code = cdtools::ReadSessionOutput(in, empty, first, second);
        if (code != CCDWriter::CD_OK && code != CCDWriter::CD_CHECK_FAILED && code != CCDWriter::CD_SESSION_READ_FAILED)
            abort();
        // A CD_OK result for a disc that is not empty must report both session numbers.
        if (code == CCDWriter::CD_OK && !empty && (first < 0 || second < 0)) abort();
        std::fclose(in);
    }
    // Split the input at its first NUL into two arguments.
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t zero = text.find('\0');
    // "a\0b\0c" splits into "a" and "b\0c". Input with no NUL gives an empty second argument.
    std::vector<std::string> args{text.substr(0, zero), zero == std::string::npos ? "" : text.substr(zero + 1)};
    // This cuts at the next NUL, so "b\0c" becomes "b" and neither argument holds a NUL.
    args[1] = args[1].c_str();
    std::string line = cdtools::JoinCommandLine(args);
    // Splitting the joined line must give back exactly the same two arguments.
    if (platform::SplitCommandLine(line.c_str()) != args) abort();
    return 0;
}
