/* libZorbZlib.so (ZorbZlib.dll): the compression library that Arcvo loads at run time.
   It carries Debian's minizip and zlib as its dependencies, so that looking
   up the minizip and zlib entry points on its handle finds them, and adds
   entry points of its own beside them. */
#ifdef ZORBZLIB_LIBDEFLATE
#include <libdeflate.h>
#include <stdlib.h>

#include "blockwalk.h"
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

#ifdef ZORBZLIB_LIBDEFLATE
/* Pieces of one deflate stream compressed apart, with libdeflate's
   compressor: two to three times as fast as zlib's deflate at the same level
   and as small. Each piece but the last ends on a byte boundary without the
   final-block flag, so the pieces joined in order make one stream (what
   zlib's sync flush gives). libdeflate always ends its output with a final
   block: a walk through the piece's blocks finds where that block starts,
   its flag is cleared, and an empty stored block brings the end to a byte
   boundary. */
typedef struct ZorbPieceCoder {
    struct libdeflate_compressor* compressor;
    ZorbWalkTables tables;
} ZorbPieceCoder;

/* A coder for one thread at a deflate level (-1: the default, 6); null
   without memory or for a level out of 0..9. */
ZORBZLIB_EXPORT ZorbPieceCoder* ZorbPieceCoderNew(int level) {
    ZorbPieceCoder* c;
    if (level < 0) level = 6;
    if (level > 9) return NULL;
    c = (ZorbPieceCoder*)malloc(sizeof *c);
    if (!c) return NULL;
    c->compressor = libdeflate_alloc_compressor(level);
    if (!c->compressor) {
        free(c);
        return NULL;
    }
    return c;
}

ZORBZLIB_EXPORT void ZorbPieceCoderFree(ZorbPieceCoder* c) {
    if (!c) return;
    libdeflate_free_compressor(c->compressor);
    free(c);
}

/* The room a piece of size input bytes may need. */
ZORBZLIB_EXPORT size_t ZorbPieceBound(ZorbPieceCoder* c, size_t size) {
    return libdeflate_deflate_compress_bound(c->compressor, size) + 6;
}

/* Compresses size bytes into out (capacity bytes, at least ZorbPieceBound)
   as a piece of a stream; last ends the stream. Answers the bytes written,
   or -1 when the piece could not be made. */
ZORBZLIB_EXPORT long ZorbDeflatePiece(ZorbPieceCoder* c, const void* in, size_t size, int last, void* out,
                                      size_t capacity) {
    unsigned char* o = (unsigned char*)out;
    size_t n, used, finalBit, endBit;
    unsigned unusedBits;
    if (capacity < ZorbPieceBound(c, size)) return -1;
    if (size == 0) {
        /* Nothing inside the stream; its end is a final empty stored block. */
        if (!last) return 0;
        o[0] = 1;
        o[1] = 0;
        o[2] = 0;
        o[3] = 0xFF;
        o[4] = 0xFF;
        return 5;
    }
    n = libdeflate_deflate_compress(c->compressor, in, size, o, capacity - 6);
    if (n == 0) return -1;
    if (last) return (long)n;
    if (ZorbWalkBlocks(&c->tables, o, n, size, &finalBit, &endBit) != 0) return -1;
    if (!(o[finalBit / 8] & (1u << (finalBit % 8)))) return -1;
    o[finalBit / 8] &= (unsigned char)~(1u << (finalBit % 8));
    /* An empty stored block: three header bits, padding to the byte, then
       its length 0 and the length's complement. */
    used = n;
    unusedBits = (unsigned)(used * 8 - endBit);
    o[used - 1] &= (unsigned char)((0x100u >> unusedBits) - 1);
    if (unusedBits < 3) o[used++] = 0;
    o[used++] = 0;
    o[used++] = 0;
    o[used++] = 0xFF;
    o[used++] = 0xFF;
    return (long)used;
}
#endif
