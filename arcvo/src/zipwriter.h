// Arcvo's own writer of new zip archives. The compression is zlib's,
// bound by name from libZorbZlib like the rest; the writer lays out the
// zip records itself so that large files are read, deflated and checksummed
// on every core and written without passing byte by byte through a buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/posfile.h"

namespace Arcvo {
namespace detail {

// The zlib entry points the writer needs, and the fast CRC-32 and deflate
// of libZorbZlib when it has them.
struct DeflateApi {
    int (*deflateInit2_)(void* stream, int level, int method, int windowBits, int memLevel, int strategy,
                         const char* version, int streamSize) = nullptr;
    int (*deflate)(void* stream, int flush) = nullptr;
    int (*deflateEnd)(void* stream) = nullptr;
    int (*deflateReset)(void* stream) = nullptr;
    int (*deflateSetDictionary)(void* stream, const unsigned char* dictionary, unsigned length) = nullptr;
    unsigned long (*crc32)(unsigned long crc, const unsigned char* data, unsigned length) = nullptr;
    unsigned long (*crc32_combine)(unsigned long first, unsigned long second, long secondLength) = nullptr;
    uint32_t (*fastCrc32)(uint32_t crc, const void* data, size_t length) = nullptr;  // optional
    // libZorbZlib's faster deflate of independent pieces of one stream,
    // all four or none (optional).
    void* (*pieceCoderNew)(int level) = nullptr;
    void (*pieceCoderFree)(void* coder) = nullptr;
    size_t (*pieceBound)(void* coder, size_t size) = nullptr;
    long (*deflatePiece)(void* coder, const void* in, size_t size, int last, void* out, size_t capacity) = nullptr;

    // True when every entry point but the optional one was found.
    bool Bind(void* library);
    uint32_t Crc(uint32_t crc, const void* data, size_t length) const;
};

// One entry as it is started.
struct WriterEntry {
    std::string name;     // stored name, '/' separated, a directory's ending in '/'
    uint32_t dosTime = 0;  // DOS date (high half) and time (low half)
    uint32_t externalAttributes = 0;
    uint16_t flags = 0;    // general purpose flags (bit 11: UTF-8 name)
    bool directory = false;
    int level = -1;        // deflate level, 0 stored blocks
    bool zip64 = false;    // local header with Zip64 sizes
};

class ZipWriter {
public:
    explicit ZipWriter(const DeflateApi& api);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Creates (or empties) the archive file; false when it cannot.
    bool Create(const char* path);
    bool EntryOpen() const { return m_entryOpen; }

    // Each answers an Arcvo result code.
    uint8_t Begin(const WriterEntry& entry);
    // The first size bytes of a file (fewer when it ends sooner), read,
    // deflated and checksummed on every core.
    uint8_t WriteFile(const platform::PositionedFile& in, uint64_t size);
    // Bytes of an entry written piece by piece.
    uint8_t Write(const void* data, size_t length);
    uint8_t End();
    // Writes the central directory and closes the file.
    uint8_t Close();

private:
    struct Stream;
    bool Put(const void* data, size_t length);
    uint8_t FinishStream();

    const DeflateApi& m_api;
    platform::PositionedFile m_file;
    uint64_t m_position = 0;   // where the next byte goes
    bool m_failed = false;     // a write failed: the file is no valid zip
    std::string m_central;     // central directory records so far
    uint64_t m_entries = 0;

    bool m_entryOpen = false;
    WriterEntry m_entry;
    uint64_t m_localOffset = 0;
    uint64_t m_dataStart = 0;
    uint32_t m_crc = 0;
    uint64_t m_uncompressed = 0;
    std::unique_ptr<Stream> m_stream;  // for entries written piece by piece
    // Buffers of written blocks, used again by the next blocks and entries.
    std::vector<std::vector<unsigned char>> m_spare;
};

// DOS date and time of a broken-down local time (full year, month 1-12).
uint32_t DosTime(int year, int month, int day, int hour, int minute, int second);

} // namespace detail
} // namespace Arcvo
