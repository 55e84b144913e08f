/* libZorbZlib.so: the compression library that Arcvo loads at run time.
   It carries Debian's minizip and zlib as its dependencies, so that looking
   up the minizip and zlib entry points on its handle finds them, and adds
   entry points of its own beside them. */
#include <libdeflate.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

/* References to both libraries, so that each is recorded as needed. */
__attribute__((visibility("default"))) const char* ZorbZlibVersion(void) {
    static void* const keep[] = {(void*)&zipOpen, (void*)&unzOpen};
    (void)keep;
    return zlibVersion();
}

/* CRC-32 as zlib's crc32 computes it, with the processor's carry-less
   multiplication where it has one: several times faster on large data. */
__attribute__((visibility("default"))) unsigned int ZorbCrc32(unsigned int crc, const void* data, size_t size) {
    return libdeflate_crc32(crc, data, size);
}
