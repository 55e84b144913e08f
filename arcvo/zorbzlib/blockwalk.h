/* The block structure of a raw deflate stream, found without inflating it. */
#ifndef ZORBZLIB_BLOCKWALK_H
#define ZORBZLIB_BLOCKWALK_H

#include <stddef.h>
#include <stdint.h>

/* Decoding tables a walk fills: one set per thread. A code is looked up by
   its first 10 bits and, when longer, by the rest in a table of its own
   that follows the first; every code of at most 15 bits has at most 32
   entries there. */
enum { ZORB_WALK_ROOT = 10 };
typedef struct ZorbWalkTables {
    uint32_t litlen[(1 << ZORB_WALK_ROOT) + 288 * 32];
    uint32_t dist[(1 << ZORB_WALK_ROOT) + 32 * 32];
    uint32_t precode[1 << 7];
    unsigned char lengths[288 + 32];
} ZorbWalkTables;

/* Walks the deflate stream of size bytes at in, block by block, decoding
   its codes but writing nothing, and checks that it is one whole stream of
   exactly `inflated` bytes that ends in its last byte, its back-references
   reaching no further back than its own start. Answers 0 with the bit
   position of the final block's header (its BFINAL bit) in *finalBit and
   the bit position just past the final block in *endBit, or -1 for a
   stream that is not so. Bits count from the lowest bit of in[0]. */
int ZorbWalkBlocks(ZorbWalkTables* t, const unsigned char* in, size_t size, size_t inflated, size_t* finalBit,
                   size_t* endBit);

#endif
