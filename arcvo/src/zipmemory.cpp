// CZipMemory: one memory block compressed or inflated in zlib format, and
// the loading of the compression library shared by every object.
#include "Arcvo.h"

#include <zlib.h>

#include <cstdlib>

#include "binding.h"
#include "platform/dynlib.h"

namespace Arcvo {
namespace detail {

// Loads the zlib library file that sits beside this module, looks up compress2, compressBound and
// uncompress in it, and uses them to fill one malloc'd buffer per CZipMemory with the zlib-format
// compression or inflation of a caller's block. Each object loads the library in its constructor
// and releases it in its destructor; a missing library or symbol leaves the object not ready, so
// Zip and Unzip return RESULT_NO_LIBRARY. Each Zip or Unzip call frees the previous result first,
// so Data and DataSize describe only the latest successful call and are null and zero after a
// failure.
void* LoadZlib() {
    static const int anchor = 0;  // an address inside this library
    return platform::LoadLibraryBeside(&anchor, platform::LibraryFileName("ZorbZlib").c_str());
}

void UnloadZlib(void* library) { platform::FreeLibrary(library); }

void* Symbol(void* library, const char* name) { return platform::LibrarySymbol(library, name); }

} // namespace detail

namespace {

using R = CZip::EResultCode;
using Compress2Fn = decltype(&::compress2);
using CompressBoundFn = decltype(&::compressBound);
using UncompressFn = decltype(&::uncompress);

} // namespace

CZipMemory::CZipMemory()
    : m_ready(0), m_library(nullptr), m_compress2(nullptr), m_compressBound(nullptr), m_uncompress(nullptr),
      m_data(nullptr), m_size(0) {
    m_library = detail::LoadZlib();
    if (!m_library) return;
    m_compress2 = detail::Symbol(m_library, "compress2");
    // Each lookup runs only if the one before succeeded, so a set m_uncompress means all three
    // were found, and m_ready records exactly that.
    if (m_compress2) m_compressBound = detail::Symbol(m_library, "compressBound");
    if (m_compressBound) m_uncompress = detail::Symbol(m_library, "uncompress");
    m_ready = m_uncompress ? 1 : 0;
}

CZipMemory::~CZipMemory() {
    Free();
    detail::UnloadZlib(m_library);
}

void CZipMemory::Free() {
    std::free(m_data);
    m_data = nullptr;
    m_size = 0;
}

uint8_t CZipMemory::Zip(const void* source, uint32_t length, CZip::ECompressionMethod method) {
    Free();
    if (!source || length == 0) return R::RESULT_INVALID_ARGUMENT;
    if (!m_ready) return R::RESULT_NO_LIBRARY;
    // compressBound gives the worst-case output size; a bound over 32 bits is refused because
    // m_size is a uint32_t.
    uLong bound = reinterpret_cast<CompressBoundFn>(m_compressBound)(length);
    if (bound == 0 || bound > 0xFFFFFFFFul) return R::RESULT_NO_MEMORY;
    void* out = std::malloc(bound);
    if (!out) return R::RESULT_NO_MEMORY;
    // compress2 reads outSize as the buffer's capacity and writes back the bytes it produced,
    // which become m_size.
    uLongf outSize = bound;
    int rc = reinterpret_cast<Compress2Fn>(m_compress2)(static_cast<Bytef*>(out), &outSize,
                                                        static_cast<const Bytef*>(source), length, detail::LevelOf(method));
    if (rc != Z_OK) {
        std::free(out);
        // Every compress2 failure is reported as RESULT_NO_MEMORY.
        return R::RESULT_NO_MEMORY;
    }
    m_data = out;
    m_size = static_cast<uint32_t>(outSize);
    return R::RESULT_SUCCESS;
}

uint8_t CZipMemory::Unzip(const void* source, uint32_t length, uint32_t expected) {
    Free();
    if (!source || length == 0 || expected == 0) return R::RESULT_INVALID_ARGUMENT;
    if (!m_ready) return R::RESULT_NO_LIBRARY;
    void* out = std::malloc(expected);
    if (!out) return R::RESULT_NO_MEMORY;
    // The object owns the buffer before uncompress runs, so the Free below releases it on any
    // failure.
    m_data = out;
    m_size = expected;
    // expected caps the output, and uncompress shrinks outSize to what it produced: expected 4096
    // with 1000 real bytes leaves DataSize at 1000.
    uLongf outSize = expected;
    int rc = reinterpret_cast<UncompressFn>(m_uncompress)(static_cast<Bytef*>(out), &outSize,
                                                         static_cast<const Bytef*>(source), length);
    if (rc == Z_OK) {
        m_size = static_cast<uint32_t>(outSize);
        return R::RESULT_SUCCESS;
    }
    Free();
    if (rc == Z_BUF_ERROR) return R::RESULT_NO_MEMORY;  // the expected size is too small
    if (rc == Z_DATA_ERROR) return R::RESULT_CORRUPT_DATA;
    return R::RESULT_NO_MEMORY;  // out of memory inside zlib, or another failure: never success
}

const void* CZipMemory::Data() const { return m_data; }
uint32_t CZipMemory::DataSize() const { return m_size; }

} // namespace Arcvo
