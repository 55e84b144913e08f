// Reads arbitrary Reg_Client.ini contents: every text field stays within
// its slot, every count within 0..4, and saving what was read and reading
// it again gives the same block.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/model/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ClientConfig first;
    first.Parse(std::string(reinterpret_cast<const char*>(data), size));
    for (int c = 0; c < ClientConfig::kCameras; ++c) {
        if (first.Path(c).size() >= ClientConfig::kText) abort();
        if (first.Count(c) < 0 || first.Count(c) > ClientConfig::kMainViewParams) abort();
        for (const std::string& ref : first.References(c))
            if (ref.size() >= ClientConfig::kText) abort();
    }
    ClientConfig again;
    again.Parse(std::string(reinterpret_cast<const char*>(first.Bytes()), ClientConfig::kSize));
    if (std::memcmp(first.Bytes(), again.Bytes(), ClientConfig::kSize) != 0) abort();
    return 0;
}
