// What positioned files do the same on every system.
#include "platform/posfile.h"

namespace platform {

PositionedFile::~PositionedFile() { Close(); }

bool PositionedFile::Append(const void* data, size_t size) {
    long long end = Size();
    return end >= 0 && WriteAt(static_cast<uint64_t>(end), data, size);
}

} // namespace platform
