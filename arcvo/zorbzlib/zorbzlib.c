/* libZorbZlib.so (ZorbZlib.dll): the compression library that Arcvo loads at run time.
   It carries Debian's minizip and zlib as its dependencies, so that looking
   up the minizip and zlib entry points on its handle finds them, and adds
   entry points of its own beside them. */
#ifdef ZORBZLIB_LIBDEFLATE
#include <libdeflate.h>
#endif
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#if defined(_WIN32)
#define ZORBZLIB_EXPORT __declspec(dllexport)
#else
#define ZORBZLIB_EXPORT __attribute__((visibility("default")))
#endif

/* References to both libraries, so that each is recorded as needed. */
ZORBZLIB_EXPORT const char* ZorbZlibVersion(void) {
    static void* const keep[] = {(void*)&zipOpen, (void*)&unzOpen};
    (void)keep;
    return zlibVersion();
}

/* CRC-32 as zlib's crc32 computes it, with the processor's carry-less
   multiplication where it has one: several times faster on large data. */
#ifdef ZORBZLIB_LIBDEFLATE
ZORBZLIB_EXPORT unsigned int ZorbCrc32(unsigned int crc, const void* data, size_t size) {
    return libdeflate_crc32(crc, data, size);
}
#endif
