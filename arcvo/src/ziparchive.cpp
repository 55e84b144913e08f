// CZipArchive: zip archives on disk through the run-time bound minizip.
#include "Arcvo.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "ZorbUtils.h"
#include "binding.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/safefile.h"
#include "zipwriter.h"

using ZorbUtils::CDirectory;
using ZorbUtils::CDirectoryNode;
using ZorbUtils::CVString;

namespace Arcvo {

// The fifteen minizip entry points, in the order they are bound.
struct CZipArchive::Binding {
    decltype(&::zipOpen) zipOpen = nullptr;
    decltype(&::unzOpen) unzOpen = nullptr;
    decltype(&::zipClose) zipClose = nullptr;
    decltype(&::unzClose) unzClose = nullptr;
    decltype(&::unzGetCurrentFileInfo) unzGetCurrentFileInfo = nullptr;
    decltype(&::unzOpenCurrentFile) unzOpenCurrentFile = nullptr;
    decltype(&::unzReadCurrentFile) unzReadCurrentFile = nullptr;
    decltype(&::unzCloseCurrentFile) unzCloseCurrentFile = nullptr;
    decltype(&::zipOpenNewFileInZip) zipOpenNewFileInZip = nullptr;
    decltype(&::zipWriteInFileInZip) zipWriteInFileInZip = nullptr;
    decltype(&::zipCloseFileInZip) zipCloseFileInZip = nullptr;
    decltype(&::unzGetGlobalInfo) unzGetGlobalInfo = nullptr;
    decltype(&::unzGoToFirstFile) unzGoToFirstFile = nullptr;
    decltype(&::unzGoToNextFile) unzGoToNextFile = nullptr;
    decltype(&::unzLocateFile) unzLocateFile = nullptr;
    // Bound after the fifteen and not required by them: without the first,
    // entries carry neither the UTF-8 flag nor Zip64 headers (and files of
    // 4 GiB are refused); without the second, Extract answers 3.
    decltype(&::zipOpenNewFileInZip4_64) zipOpenNewFileInZip4_64 = nullptr;
    decltype(&::crc32) crc32 = nullptr;
    // zlib's deflate, for Arcvo's own writer of new archives; without it
    // new archives are written through minizip as archives added to are.
    detail::DeflateApi deflate;
    bool deflateReady = false;
    std::unique_ptr<detail::ZipWriter> writer;  // the new archive open for writing
    // An entry's header with 64-bit sizes. Without it the 32-bit call
    // answers, whose sizes wrap past 4 GiB where a long has 32 bits
    // (Windows).
    decltype(&::unzGetCurrentFileInfo64) unzGetCurrentFileInfo64 = nullptr;
};

namespace {

constexpr size_t kChunk = 0x300000;         // 3 MiB copy chunks
constexpr size_t kMinExtractBuffer = 0x10000;
constexpr uint64_t kZip32Limit = 0xFFFFFFFFull;  // sizes from here on need Zip64
// A source file of this size or more gets Zip64 headers; the margin below
// 4 GiB leaves room for a file that grows while it is read.
constexpr uint64_t kZip64From = 0xC0000000ull;
// An entry without Zip64 headers stops this far below 4 GiB, which leaves
// room for deflate's expansion of incompressible data (under 0.1 %).
constexpr uint64_t kPlainEntryMax = kZip32Limit - 0x1000000ull;
constexpr uLong kUtf8NameFlag = 0x800;  // general purpose bit 11

// The current entry's header with 64-bit sizes, with its name when name
// is given; from the 32-bit call when the library lacks the other.
int CurrentEntryInfo(decltype(&::unzGetCurrentFileInfo64) info64, decltype(&::unzGetCurrentFileInfo) info32,
                     unzFile archive, unz_file_info64& info, char* name, uLong nameSize) {
    if (info64) return info64(archive, &info, name, nameSize, nullptr, 0, nullptr, 0);
    unz_file_info small{};
    const int rc = info32(archive, &small, name, nameSize, nullptr, 0, nullptr, 0);
    info = unz_file_info64{};
    info.flag = small.flag;
    info.compression_method = small.compression_method;
    info.dosDate = small.dosDate;
    info.crc = small.crc;
    info.compressed_size = small.compressed_size;
    info.uncompressed_size = small.uncompressed_size;
    info.size_filename = small.size_filename;
    info.external_fa = small.external_fa;
    info.tmu_date = small.tmu_date;
    return rc;
}

using R = CZip::EResultCode;


// The archive's path. One that does not fit its field is not stored at all
// (OpenArchive then answers 2): cut, it would name another file, which the
// archive would be written over.
void CopyName(char* dst, const char* src) {
    if (!src || std::strlen(src) >= MAX_NAME_LENGTH) src = "";
    std::strcpy(dst, src);
}

// An archive of nothing but its end record (and comment): 0 entries.
bool IsEmptyArchiveFile(const char* path) {
    if (platform::StatPath(path).size > 22 + 0xFFFF) return false;
    std::string bytes;
    if (!platform::ReadWholeFile(path, bytes) || bytes.size() < 22 || bytes.size() > 22 + 0xFFFF) return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (p[0] != 'P' || p[1] != 'K' || p[2] != 5 || p[3] != 6) return false;
    for (int i = 4; i < 20; ++i) {
        if (p[i] != 0) return false;  // disks, counts, sizes, offset all zero
    }
    const size_t comment = p[20] | (p[21] << 8);
    return bytes.size() == 22 + comment;
}

bool EndsWithSlash(const std::string& s) { return !s.empty() && (s.back() == '/' || s.back() == '\\'); }

void FillDate(tm_zip& date, int64_t epochSec) {
    platform::CalendarTime t = platform::LocalFromEpochMs(epochSec * 1000);
    date.tm_sec = static_cast<uInt>(t.second);
    date.tm_min = static_cast<uInt>(t.minute);
    date.tm_hour = static_cast<uInt>(t.hour);
    date.tm_mday = static_cast<uInt>(t.day);
    date.tm_mon = static_cast<uInt>(t.month - 1);
    date.tm_year = static_cast<uInt>(t.year);
}

// A component that Windows would not keep as it is: a device name (CON,
// NUL, COM1, "aux.txt"), or a name ending in a dot or a blank, which
// Windows drops. Refused on every system, so an archive extracts the same
// everywhere.
bool WindowsAltersName(const char* part, size_t length) {
    if (length == 0) return false;
    const char last = part[length - 1];
    if ((last == '.' || last == ' ') && !(length == 1 && last == '.')) return true;
    size_t stem = 0;
    while (stem < length && part[stem] != '.') ++stem;
    char up[5] = {};
    if (stem < 3 || stem > 4) return false;
    for (size_t i = 0; i < stem; ++i) up[i] = static_cast<char>(part[i] >= 'a' && part[i] <= 'z' ? part[i] - 32 : part[i]);
    for (const char* device : {"CON", "PRN", "AUX", "NUL"}) {
        if (std::strcmp(up, device) == 0) return true;
    }
    return stem == 4 && (std::strncmp(up, "COM", 3) == 0 || std::strncmp(up, "LPT", 3) == 0) && up[3] >= '1' &&
           up[3] <= '9';
}

// An entry name that may be written below a target: relative, no drive
// letter, no ".." component (either separator counts), no ':' (a stream
// of a file on Windows), no component that Windows would alter.
bool SafeEntryName(const char* name) {
    if (!name || !*name) return false;
    if (name[0] == '/' || name[0] == '\\') return false;
    if (std::strchr(name, ':')) return false;
    const char* part = name;
    for (const char* p = name;; ++p) {
        if (*p == '/' || *p == '\\' || *p == '\0') {
            if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
            if (WindowsAltersName(part, static_cast<size_t>(p - part))) return false;
            if (*p == '\0') break;
            part = p + 1;
        }
    }
    return true;
}

// Names with bytes outside ASCII that form valid UTF-8 get the zip
// format's UTF-8 flag; other names are stored as they are, unflagged.
bool IsNonAsciiUtf8(const std::string& name) {
    bool nonAscii = false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(name.data());
    const unsigned char* end = p + name.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        nonAscii = true;
        int more;
        uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            cp = c & 0x07;
        } else {
            return false;  // a continuation byte first, an overlong lead, or past U+10FFFF
        }
        if (end - p <= more) return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        if ((more == 2 && cp < 0x800) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;  // overlong, out of range, or a surrogate
        p += more + 1;
    }
    return nonAscii;
}

std::string Slashed(const char* name) {
    std::string s(name);
    for (char& c : s) {
        if (c == '\\') c = '/';
    }
    return s;
}

} // namespace

// ------------------------------------------------------------ construction

CZipArchive::CZipArchive() : m_binding(nullptr) {
    Init();
}

CZipArchive::CZipArchive(const char* name, EArchiveOpenMode mode) : m_binding(nullptr) {
    Init();
    CopyName(m_archiveName, name);
    m_mode = mode;
}

CZipArchive::~CZipArchive() {
    CloseArchive();
    ForceCloseArchive();
    delete m_binding;
    detail::UnloadZlib(m_library);
}

void CZipArchive::Init() {
    m_ready = 0;
    m_library = nullptr;
    m_archiveName[0] = '\0';
    m_archive = nullptr;
    m_writing = 0;
    m_reading = 0;
    m_sourceDirectory[0] = '\0';
    m_archiveFolder[0] = '\0';
    m_objectCount = 0;
    m_objects = nullptr;
    m_mode = OPEN_MODE_NOT_SET;
    m_entryBytes = 0;
    m_emptyArchive = 0;
    m_readCrc = 0;
    m_readBytes = 0;
    m_readEnded = 0;

    m_binding = new (std::nothrow) Binding;
    m_library = detail::LoadZlib();
    if (!m_binding || !m_library) return;
    Binding& b = *m_binding;
    // Bound in order; the first missing entry point stops the binding.
    const bool all = detail::Bind(m_library, "zipOpen", b.zipOpen) && detail::Bind(m_library, "unzOpen", b.unzOpen) &&
                     detail::Bind(m_library, "zipClose", b.zipClose) && detail::Bind(m_library, "unzClose", b.unzClose) &&
                     detail::Bind(m_library, "unzGetCurrentFileInfo", b.unzGetCurrentFileInfo) &&
                     detail::Bind(m_library, "unzOpenCurrentFile", b.unzOpenCurrentFile) &&
                     detail::Bind(m_library, "unzReadCurrentFile", b.unzReadCurrentFile) &&
                     detail::Bind(m_library, "unzCloseCurrentFile", b.unzCloseCurrentFile) &&
                     detail::Bind(m_library, "zipOpenNewFileInZip", b.zipOpenNewFileInZip) &&
                     detail::Bind(m_library, "zipWriteInFileInZip", b.zipWriteInFileInZip) &&
                     detail::Bind(m_library, "zipCloseFileInZip", b.zipCloseFileInZip) &&
                     detail::Bind(m_library, "unzGetGlobalInfo", b.unzGetGlobalInfo) &&
                     detail::Bind(m_library, "unzGoToFirstFile", b.unzGoToFirstFile) &&
                     detail::Bind(m_library, "unzGoToNextFile", b.unzGoToNextFile) &&
                     detail::Bind(m_library, "unzLocateFile", b.unzLocateFile);
    m_ready = all ? 1 : 0;
    if (m_ready) {
        detail::Bind(m_library, "zipOpenNewFileInZip4_64", b.zipOpenNewFileInZip4_64);
        detail::Bind(m_library, "crc32", b.crc32);
        b.deflateReady = b.deflate.Bind(m_library);
        detail::Bind(m_library, "unzGetCurrentFileInfo64", b.unzGetCurrentFileInfo64);
    }
}


// ------------------------------------------------------------- accessors

void CZipArchive::SetArchiveFileName(const char* name) {
    ForceCloseArchive();
    CopyName(m_archiveName, name);
}

void CZipArchive::SetArchiveOpenMode(EArchiveOpenMode mode) {
    ForceCloseArchive();
    m_mode = mode;
}

const char* CZipArchive::ArchiveFileName() const { return m_archiveName; }
CZipArchive::EArchiveOpenMode CZipArchive::ArchiveOpenMode() const { return m_mode; }
uint32_t CZipArchive::ArchiveObjectsCount() const { return m_objectCount; }

const CZipObjectInfo* CZipArchive::ArchiveObjectByIndex(uint32_t index) const {
    if (index >= m_objectCount || !m_objects) return &m_emptyObject;
    return m_objects[index];
}

void CZipArchive::FreeObjects() {
    for (uint32_t i = 0; i < m_objectCount; ++i) delete m_objects[i];
    std::free(m_objects);
    m_objects = nullptr;
    m_objectCount = 0;
}

CZipObjectInfo::EObjectType CZipArchive::ZipObjectInfo(uint32_t attributes, const char* name) {
    const bool slash = name && *name && name[std::strlen(name) - 1] == '/';
    if ((attributes & 0x80000000u) || (attributes & 0x20u) || (attributes & 0x07u) || attributes == 0)
        return slash ? CZipObjectInfo::OBJECT_TYPE_DIRECTORY : CZipObjectInfo::OBJECT_TYPE_FILE;
    if ((attributes & 0x10u) || (attributes & 0x40000000u)) return CZipObjectInfo::OBJECT_TYPE_DIRECTORY;
    if (slash) return CZipObjectInfo::OBJECT_TYPE_DIRECTORY;
    // Permissions without a file type in the Unix half (as some archivers
    // write for data added from memory) describe a plain file.
    if ((attributes & 0xFFFF0000u) != 0 && (attributes & 0xF0000000u) == 0) return CZipObjectInfo::OBJECT_TYPE_FILE;
    return CZipObjectInfo::OBJECT_TYPE_UNKNOWN;
}

// ------------------------------------------------------------ open, close

uint8_t CZipArchive::OpenArchive() {
    if (!m_archiveName[0] || m_mode == OPEN_MODE_NOT_SET) return R::RESULT_INVALID_ARGUMENT;
    if (!m_ready) return R::RESULT_NO_LIBRARY;
    if (m_archive) return R::RESULT_WRONG_STATE;
    // Only a regular file is an archive, or becomes one: minizip's open of a
    // FIFO would wait for its other end for ever, and a device or folder is
    // never written over.
    const platform::PathInfo at = platform::StatPath(m_archiveName);
    if ((at.exists && !at.isRegular) || (!at.exists && platform::LstatPath(m_archiveName).exists))
        return R::RESULT_ARCHIVE_OPEN;
    const Binding& b = *m_binding;
    switch (m_mode) {
    case OPEN_MODE_CREATE:
        if (b.deflateReady) {
            std::unique_ptr<detail::ZipWriter> writer(new (std::nothrow) detail::ZipWriter(b.deflate));
            if (!writer) return R::RESULT_NO_MEMORY;
            if (!writer->Create(m_archiveName)) return R::RESULT_ARCHIVE_OPEN;
            m_binding->writer = std::move(writer);
            m_archive = m_binding->writer.get();
            return R::RESULT_SUCCESS;
        }
        m_archive = b.zipOpen(m_archiveName, APPEND_STATUS_CREATE);
        return m_archive ? R::RESULT_SUCCESS : R::RESULT_ARCHIVE_OPEN;
    case OPEN_MODE_ADD:
        m_archive = b.zipOpen(m_archiveName, APPEND_STATUS_ADDINZIP);
        return m_archive ? R::RESULT_SUCCESS : R::RESULT_ARCHIVE_OPEN;
    case OPEN_MODE_READ:
        break;
    default:
        return R::RESULT_INVALID_ARGUMENT;
    }
    m_archive = b.unzOpen(m_archiveName);
    if (!m_archive) {
        // minizip cannot open an archive whose end record is all it holds;
        // such an archive is valid and simply empty.
        if (!IsEmptyArchiveFile(m_archiveName)) return R::RESULT_ARCHIVE_OPEN;
        m_archive = &m_emptyArchive;
        m_emptyArchive = 1;
        return R::RESULT_SUCCESS;
    }

    uint8_t code = R::RESULT_SUCCESS;
    unz_global_info global{};
    if (b.unzGetGlobalInfo(m_archive, &global) != UNZ_OK) {
        code = R::RESULT_GLOBAL_INFO;
    } else if (global.number_entry > 0) {
        // The list grows with the entries actually found, so a count that
        // the archive overstates allocates nothing in advance.
        uint32_t capacity = 0;
        int rc = b.unzGoToFirstFile(m_archive);
        while (rc == UNZ_OK && code == R::RESULT_SUCCESS) {
            unz_file_info64 info{};
            char name[MAX_NAME_LENGTH];
            if (CurrentEntryInfo(b.unzGetCurrentFileInfo64, b.unzGetCurrentFileInfo, m_archive, info, name,
                                 sizeof name) != UNZ_OK) {
                code = R::RESULT_ENTRY_INFO;
                break;
            }
            if (info.size_filename >= sizeof name) {  // would be listed under a cut name
                code = R::RESULT_ENTRY_INFO;
                break;
            }
            CZipObjectInfo::EObjectType type = ZipObjectInfo(static_cast<uint32_t>(info.external_fa), name);
            if (type == CZipObjectInfo::OBJECT_TYPE_UNKNOWN) {
                code = R::RESULT_ENTRY_INFO;
                break;
            }
            if (m_objectCount == capacity) {
                uint32_t grow = capacity ? capacity * 2 : 64;
                auto* list = static_cast<CZipObjectInfo**>(std::realloc(m_objects, sizeof(CZipObjectInfo*) * grow));
                if (!list) {
                    code = R::RESULT_NO_MEMORY;
                    break;
                }
                m_objects = list;
                capacity = grow;
            }
            uint32_t size = info.uncompressed_size > kZip32Limit ? 0xFFFFFFFFu : static_cast<uint32_t>(info.uncompressed_size);
            CZipObjectInfo* obj = new (std::nothrow) CZipObjectInfo(name, type, size);
            if (!obj) {
                code = R::RESULT_NO_MEMORY;
                break;
            }
            m_objects[m_objectCount++] = obj;
            rc = b.unzGoToNextFile(m_archive);
        }
        if (code == R::RESULT_SUCCESS && rc != UNZ_END_OF_LIST_OF_FILE) code = R::RESULT_ENTRY_NOT_FOUND;
    }
    if (code != R::RESULT_SUCCESS) {
        FreeObjects();
        b.unzClose(m_archive);
        m_archive = nullptr;
    }
    return code;
}

uint8_t CZipArchive::CloseArchive() {
    if (!m_ready) return R::RESULT_NO_LIBRARY;
    if (!m_archive) return R::RESULT_WRONG_STATE;
    Binding& b = *m_binding;
    if (b.writer) {
        uint8_t code = R::RESULT_SUCCESS;
        if (m_writing) {
            if (b.writer->End() != R::RESULT_SUCCESS) code = R::RESULT_ENTRY_CLOSE_WRITE;
            m_writing = 0;
        }
        const uint8_t closed = b.writer->Close();
        b.writer.reset();
        m_archive = nullptr;
        if (code == R::RESULT_SUCCESS && closed != R::RESULT_SUCCESS) code = R::RESULT_ARCHIVE_CLOSE;
        return code;
    }
    if (m_mode == OPEN_MODE_CREATE || m_mode == OPEN_MODE_ADD) {
        // zipCloseFileInZip ends the entry whatever it answers, and zipClose
        // frees the handle whatever it answers: the handle is cleared at
        // once, so that nothing can close it a second time. After an entry
        // that failed to close, the archive is still closed, with the
        // entries written before it.
        uint8_t code = R::RESULT_SUCCESS;
        if (m_writing) {
            if (b.zipCloseFileInZip(m_archive) != ZIP_OK) code = R::RESULT_ENTRY_CLOSE_WRITE;
            m_writing = 0;
        }
        void* archive = m_archive;
        m_archive = nullptr;
        if (b.zipClose(archive, nullptr) != ZIP_OK && code == R::RESULT_SUCCESS) code = R::RESULT_ARCHIVE_CLOSE;
        return code;
    }
    if (m_mode == OPEN_MODE_READ) {
        if (m_emptyArchive) {
            m_emptyArchive = 0;
            m_archive = nullptr;
            return R::RESULT_SUCCESS;
        }
        if (m_reading) {
            // The entry is ended whatever the answer; a failure leaves the
            // archive open, and a second close completes it.
            m_reading = 0;
            if (b.unzCloseCurrentFile(m_archive) != UNZ_OK) return R::RESULT_ENTRY_CLOSE_READ;
        }
        // unzClose frees the handle whatever it answers.
        void* archive = m_archive;
        m_archive = nullptr;
        FreeObjects();
        return b.unzClose(archive) == UNZ_OK ? R::RESULT_SUCCESS : R::RESULT_ARCHIVE_CLOSE;
    }
    return R::RESULT_ARCHIVE_CLOSE;
}

void CZipArchive::ForceCloseArchive() {
    CloseArchive();
    if (m_binding && m_binding->writer) {
        m_binding->writer.reset();  // the file is closed as it stands
        m_archive = nullptr;
    }
    if (m_archive && m_ready && !m_emptyArchive) {
        // CloseArchive stopped before releasing the handle (an entry open
        // for reading that failed to close, or an invalid mode): release
        // it here, so that nothing stays open behind a cleared pointer.
        if (m_mode == OPEN_MODE_READ) {
            m_binding->unzClose(m_archive);
        } else if (m_mode == OPEN_MODE_CREATE || m_mode == OPEN_MODE_ADD) {
            m_binding->zipClose(m_archive, nullptr);
        }
    }
    m_writing = 0;
    m_reading = 0;
    m_emptyArchive = 0;
    FreeObjects();
    m_archive = nullptr;
}

// ---------------------------------------------------------------- writing

uint8_t CZipArchive::CreateObject(ECreatingObject kind, const char* name, const char* source,
                                  CZip::ECompressionMethod method) {
    if ((kind != CREATING_DIRECTORY && kind != CREATING_FILE) || !name || !*name) return R::RESULT_INVALID_ARGUMENT;
    if (!m_ready) return R::RESULT_NO_LIBRARY;
    if (!m_archive || (m_mode != OPEN_MODE_CREATE && m_mode != OPEN_MODE_ADD)) return R::RESULT_WRONG_STATE;
    // A name that does not fit would be stored cut, as another entry.
    if (std::strlen(name) >= MAX_NAME_LENGTH - 1) return R::RESULT_INVALID_ARGUMENT;
    std::string entry = Slashed(name);
    const Binding& b = *m_binding;

    zip_fileinfo zi{};
    uint64_t size = 0;
    std::string src;
    if (source) {
        src = source;
        if (kind == CREATING_DIRECTORY) {
            if (EndsWithSlash(src)) src.pop_back();
        } else if (EndsWithSlash(src)) {
            return R::RESULT_INVALID_ARGUMENT;
        }
        platform::PathInfo st = platform::StatPath(src.c_str());
        if (!st.exists) return R::RESULT_SOURCE_MISSING;
        size = st.size;
        uint32_t winAttr = st.isDirectory ? 0x10u : 0x20u;
        if (!st.writable) winAttr |= 0x01u;
        zi.external_fa = (static_cast<uLong>(st.mode) << 16) | (winAttr & 0x37u);
        FillDate(zi.tmz_date, st.modifiedEpochSec);
    } else {
        zi.external_fa = kind == CREATING_DIRECTORY ? 0x10u : 0x20u;
        FillDate(zi.tmz_date, platform::NowEpochMs() / 1000);
    }
    zi.dosDate = 0;
    zi.internal_fa = 0;

    std::string stored = entry;
    if (kind == CREATING_DIRECTORY && stored.back() != '/') stored += '/';
    if (m_binding->writer) {
        // Arcvo's own writer: the source is read at positions, by every
        // core, up to the size it has now.
        detail::ZipWriter& w = *m_binding->writer;
        platform::PositionedFile file;
        if (source && kind == CREATING_FILE) {
            if (!file.OpenRead(src)) return R::RESULT_SOURCE_OPEN;  // only a regular file, never waiting
        }
        detail::WriterEntry e;
        e.name = stored;
        e.dosTime = detail::DosTime(static_cast<int>(zi.tmz_date.tm_year), static_cast<int>(zi.tmz_date.tm_mon) + 1,
                                    static_cast<int>(zi.tmz_date.tm_mday), static_cast<int>(zi.tmz_date.tm_hour),
                                    static_cast<int>(zi.tmz_date.tm_min), static_cast<int>(zi.tmz_date.tm_sec));
        e.externalAttributes = static_cast<uint32_t>(zi.external_fa);
        e.flags = IsNonAsciiUtf8(stored) ? kUtf8NameFlag : 0;
        e.directory = kind == CREATING_DIRECTORY;
        e.level = detail::LevelOf(method);
        e.zip64 = file.IsOpen() && size >= kZip64From;
        if (w.Begin(e) != R::RESULT_SUCCESS) return R::RESULT_ENTRY_START;
        if (kind == CREATING_DIRECTORY) {
            return w.End() == R::RESULT_SUCCESS ? R::RESULT_SUCCESS : R::RESULT_ENTRY_CLOSE_WRITE;
        }
        if (!file.IsOpen()) {
            m_writing = 1;
            m_entryBytes = 0;
            return R::RESULT_SUCCESS;
        }
        const uint8_t code = w.WriteFile(file, size);
        if (w.End() != R::RESULT_SUCCESS) return R::RESULT_ENTRY_CLOSE_WRITE;
        return code;
    }

    // The source is opened before its entry is started, so that a source
    // that cannot be read leaves no empty entry of its name behind.
    std::FILE* in = nullptr;
    if (source && kind == CREATING_FILE) {
        // Only regular files: opening a FIFO would wait for a writer, and a
        // device may never end.
        if (!platform::StatPath(src.c_str()).isRegular) return R::RESULT_SOURCE_OPEN;
        in = platform::OpenFile(src, "rb");
        if (!in) return R::RESULT_SOURCE_OPEN;
    }

    const int compression = kind == CREATING_DIRECTORY ? 0 : Z_DEFLATED;
    // Large sources get Zip64 headers, so that sizes and offsets past 4 GiB
    // are recorded rather than wrapped; without the entry point that writes
    // them such a file is refused before anything is written.
    const bool zip64 = in && size >= kZip64From;
    int rc;
    if (b.zipOpenNewFileInZip4_64) {
        rc = b.zipOpenNewFileInZip4_64(m_archive, stored.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, compression,
                                       detail::LevelOf(method), 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                       nullptr, 0, 0, IsNonAsciiUtf8(stored) ? kUtf8NameFlag : 0, zip64 ? 1 : 0);
    } else if (zip64) {
        rc = ZIP_PARAMERROR;
    } else {
        rc = b.zipOpenNewFileInZip(m_archive, stored.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, compression,
                                   detail::LevelOf(method));
    }
    if (rc != ZIP_OK) {
        if (in) std::fclose(in);
        return R::RESULT_ENTRY_START;
    }

    if (kind == CREATING_DIRECTORY) {
        return b.zipCloseFileInZip(m_archive) == ZIP_OK ? R::RESULT_SUCCESS : R::RESULT_ENTRY_CLOSE_WRITE;
    }
    if (!in) {
        m_writing = 1;
        m_entryBytes = 0;
        return R::RESULT_SUCCESS;
    }

    uint8_t code = R::RESULT_SUCCESS;
    if (size > 0) {
        size_t chunk = size < kChunk ? static_cast<size_t>(size) : kChunk;
        char* buffer = static_cast<char*>(std::malloc(chunk));
        if (!buffer) {
            code = R::RESULT_NO_MEMORY;
        } else {
            uint64_t total = 0;
            for (;;) {
                size_t n = std::fread(buffer, 1, chunk, in);
                if (n > 0) {
                    total += n;
                    if (!zip64 && total > kPlainEntryMax) {  // the file grew while being read
                        code = R::RESULT_ENTRY_WRITE;
                        break;
                    }
                    if (b.zipWriteInFileInZip(m_archive, buffer, static_cast<unsigned>(n)) != ZIP_OK) {
                        code = R::RESULT_ENTRY_WRITE;
                        break;
                    }
                }
                if (n < chunk) {
                    if (std::ferror(in)) code = R::RESULT_SOURCE_READ;
                    break;
                }
            }
            std::free(buffer);
        }
    }
    std::fclose(in);
    if (b.zipCloseFileInZip(m_archive) != ZIP_OK) return R::RESULT_ENTRY_CLOSE_WRITE;
    return code;
}

uint8_t CZipArchive::AddFile(const char* source, CZip::ECompressionMethod method, const char* folder) {
    if (!source || !*source) return R::RESULT_INVALID_ARGUMENT;
    if (!m_ready) return R::RESULT_NO_LIBRARY;
    if (!m_archive) return R::RESULT_WRONG_STATE;
    if ((m_mode != OPEN_MODE_CREATE && m_mode != OPEN_MODE_ADD) || m_writing) return R::RESULT_WRONG_STATE;
    char fileName[MAX_NAME_LENGTH];
    CVString::FileNameFromFilePath(source, fileName, sizeof fileName);
    if (!fileName[0]) return R::RESULT_INVALID_ARGUMENT;
    std::string entry;
    if (folder && *folder) {
        entry = Slashed(folder);
        if (entry.back() != '/') entry += '/';
        entry += fileName;
    } else {
        entry = fileName;
    }
    return CreateObject(CREATING_FILE, entry.c_str(), source, method);
}

uint8_t CZipArchive::AddDirectory(const char* source, CZip::ECompressionMethod method, const char* folder) {
    if (!source || !*source) return R::RESULT_INVALID_ARGUMENT;
    if (!m_ready) return R::RESULT_NO_LIBRARY;
    if (!m_archive) return R::RESULT_WRONG_STATE;
    if ((m_mode != OPEN_MODE_CREATE && m_mode != OPEN_MODE_ADD) || m_writing) return R::RESULT_WRONG_STATE;
    std::memset(m_sourceDirectory, 0, sizeof m_sourceDirectory);
    std::memset(m_archiveFolder, 0, sizeof m_archiveFolder);
    CVString::AddLastSlashToPath(source, m_sourceDirectory, sizeof m_sourceDirectory);
    if (folder && *folder) CVString::AddLastSlashToPath(folder, m_archiveFolder, sizeof m_archiveFolder);
    CVString::FixPathSlashes(m_archiveFolder);
    return AddDirectoryToZip(m_sourceDirectory, m_archiveFolder, method);
}

uint8_t CZipArchive::AddDirectoryToZip(const char* directory, const char* folder, CZip::ECompressionMethod method) {
    CDirectory dir(directory);
    if (!dir.Read(nullptr, CDirectory::READ_ALL)) return R::RESULT_SOURCE_MISSING;
    for (unsigned int i = 0; i < dir.Count(); ++i) {
        const CDirectoryNode& node = dir.DirectoryNodeByIndex(i);
        const std::string name = node.DirectoryNodeName();
        uint8_t code;
        if (node.DirectoryNodeType() == CDirectoryNode::NODE_TYPE_DIRECTORY) {
            const std::string entry = std::string(folder) + name + "/";
            const std::string path = std::string(directory) + name + "/";
            code = CreateObject(CREATING_DIRECTORY, entry.c_str(), path.c_str(), method);
            if (code == R::RESULT_SUCCESS) code = AddDirectoryToZip(path.c_str(), entry.c_str(), method);
        } else if (node.DirectoryNodeType() == CDirectoryNode::NODE_TYPE_FILE) {
            const std::string entry = std::string(folder) + name;
            const std::string path = std::string(directory) + name;
            code = CreateObject(CREATING_FILE, entry.c_str(), path.c_str(), method);
        } else {
            code = R::RESULT_INVALID_ARGUMENT;
        }
        if (code != R::RESULT_SUCCESS) return code;
    }
    return R::RESULT_SUCCESS;
}

uint8_t CZipArchive::CreateDir(const char* name) {
    return CreateObject(CREATING_DIRECTORY, name, nullptr, CZip::COMPRESSION_STORE);
}

uint8_t CZipArchive::CreateFile(const char* name, CZip::ECompressionMethod method) {
    return CreateObject(CREATING_FILE, name, nullptr, method);
}

uint8_t CZipArchive::AddData(const void* data, uint32_t length) {
    if (!data || length == 0) return R::RESULT_INVALID_ARGUMENT;
    if (!m_ready) return R::RESULT_NO_LIBRARY;
    if (!m_writing || !m_archive) return R::RESULT_WRONG_STATE;
    // An entry started by CreateFile has no Zip64 headers (its size is not
    // known in advance): it stops short of 4 GiB and stays valid.
    if (m_entryBytes + length > kPlainEntryMax) return R::RESULT_ENTRY_WRITE;
    if (m_binding->writer) {
        if (m_binding->writer->Write(data, length) != R::RESULT_SUCCESS) return R::RESULT_ENTRY_WRITE;
        m_entryBytes += length;
        return R::RESULT_SUCCESS;
    }
    if (m_binding->zipWriteInFileInZip(m_archive, data, length) != ZIP_OK) return R::RESULT_ENTRY_WRITE;
    m_entryBytes += length;
    return R::RESULT_SUCCESS;
}

// ---------------------------------------------------------------- reading

uint8_t CZipArchive::OpenFile(const char* name) {
    if (!name || !*name) return R::RESULT_INVALID_ARGUMENT;
    if (!m_ready) return R::RESULT_NO_LIBRARY;
    if (!m_archive || m_mode != OPEN_MODE_READ || m_reading) return R::RESULT_WRONG_STATE;
    if (m_emptyArchive) return R::RESULT_ENTRY_NOT_FOUND;
    if (m_binding->unzLocateFile(m_archive, name, 1) != UNZ_OK) return R::RESULT_ENTRY_NOT_FOUND;
    if (m_binding->unzOpenCurrentFile(m_archive) != UNZ_OK) return R::RESULT_ENTRY_OPEN;
    m_reading = 1;
    m_readCrc = 0;
    m_readBytes = 0;
    m_readEnded = 0;
    return R::RESULT_SUCCESS;
}

uint8_t CZipArchive::GetData(void* buffer, uint32_t size, uint32_t* read) {
    if (read) *read = 0;
    if (!buffer || size == 0 || !read) return R::RESULT_INVALID_ARGUMENT;
    if (!m_ready) return R::RESULT_NO_LIBRARY;
    if (!m_reading || !m_archive) return R::RESULT_WRONG_STATE;
    unsigned want = size > 0x7FFFFFFFu ? 0x7FFFFFFFu : size;
    int n = m_binding->unzReadCurrentFile(m_archive, buffer, want);
    if (n < 0) return R::RESULT_ENTRY_READ;
    if (n == 0) m_readEnded = 1;
    if (n > 0 && m_binding->crc32) {
        m_readCrc = static_cast<uint32_t>(
            m_binding->crc32(m_readCrc, static_cast<const Bytef*>(buffer), static_cast<uInt>(n)));
        m_readBytes += static_cast<uint64_t>(n);
    }
    *read = static_cast<uint32_t>(n);
    return R::RESULT_SUCCESS;
}

// Whether the bytes read from the current entry are the ones its header
// describes. The inflater checks the CRC only once the declared size has
// been read, so an entry declaring more than its data holds would
// otherwise pass.
bool CZipArchive::ReadMatchesEntry(uint32_t crc, uint64_t bytes) const {
    unz_file_info64 info{};
    if (CurrentEntryInfo(m_binding->unzGetCurrentFileInfo64, m_binding->unzGetCurrentFileInfo, m_archive, info, nullptr, 0) !=
        UNZ_OK)
        return false;
    return crc == static_cast<uint32_t>(info.crc) && bytes == static_cast<uint64_t>(info.uncompressed_size);
}

uint8_t CZipArchive::CloseFile() {
    if (!m_ready) return R::RESULT_NO_LIBRARY;
    if (m_writing) {
        if (m_binding->writer) {
            if (m_binding->writer->End() != R::RESULT_SUCCESS) return R::RESULT_ENTRY_CLOSE_WRITE;
        } else if (m_binding->zipCloseFileInZip(m_archive) != ZIP_OK) {
            return R::RESULT_ENTRY_CLOSE_WRITE;
        }
        m_writing = 0;
    } else if (!m_reading) {
        return R::RESULT_WRONG_STATE;
    }
    if (m_reading) {
        // An entry read to its end is checked against its header.
        const bool intact = !m_readEnded || !m_binding->crc32 || ReadMatchesEntry(m_readCrc, m_readBytes);
        const int rc = m_binding->unzCloseCurrentFile(m_archive);
        m_reading = 0;
        if (rc != UNZ_OK || !intact) return R::RESULT_ENTRY_CLOSE_READ;
    }
    return R::RESULT_SUCCESS;
}

uint8_t CZipArchive::ExtractCurrent(const char* target, const char* name, const void* entryInfo) {
    const Binding& b = *m_binding;
    const unz_file_info64& info = *static_cast<const unz_file_info64*>(entryInfo);
    const uint32_t attributes = static_cast<uint32_t>(info.external_fa);
    const std::string rel = Slashed(name);
    const std::string base(target);
    CZipObjectInfo::EObjectType type = ZipObjectInfo(attributes, name);
    if (type == CZipObjectInfo::OBJECT_TYPE_UNKNOWN) return R::RESULT_ENTRY_INFO;
    if (platform::HasLinkBelow(base, rel)) return R::RESULT_ENTRY_INFO;

    if (type == CZipObjectInfo::OBJECT_TYPE_DIRECTORY) {
        return CDirectory::MakeDirSequence(base.c_str(), rel.c_str()) ? R::RESULT_SUCCESS : R::RESULT_TARGET_DIRECTORY;
    }
    char dirPart[MAX_NAME_LENGTH];
    CVString::PathFromFilePath(rel.c_str(), dirPart, sizeof dirPart);
    if (!CDirectory::MakeDirSequence(base.c_str(), dirPart)) return R::RESULT_TARGET_DIRECTORY;
    if (b.unzOpenCurrentFile(m_archive) != UNZ_OK) return R::RESULT_ENTRY_OPEN;

    // The content goes to a new file beside its place and is renamed into
    // it once complete and checked: whatever stands there (another name of
    // a hard link, a FIFO) is replaced, never opened or written through.
    const std::string path = base + rel;
    std::string temp;
    std::FILE* out = platform::CreateFileBeside(path, temp);
    if (!out) {
        b.unzCloseCurrentFile(m_archive);
        return R::RESULT_EXTRACT_WRITE;
    }
    uint8_t code = R::RESULT_SUCCESS;
    // The declared size only sizes the buffer; the copy runs until the
    // data actually end, and the CRC and size of what was inflated are
    // checked against the header.
    const uint64_t declared = static_cast<uint64_t>(info.uncompressed_size);
    size_t bufSize = declared < kMinExtractBuffer ? kMinExtractBuffer : declared > kChunk ? kChunk : declared;
    char* buffer = static_cast<char*>(std::malloc(bufSize));
    if (!buffer) code = R::RESULT_NO_MEMORY;
    uLong crc = 0;
    uint64_t total = 0;
    while (code == R::RESULT_SUCCESS) {
        int n = b.unzReadCurrentFile(m_archive, buffer, static_cast<unsigned>(bufSize));
        if (n < 0) {
            code = R::RESULT_ENTRY_READ;
            break;
        }
        if (n == 0) break;
        crc = b.crc32(crc, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(n));
        total += static_cast<uint64_t>(n);
        if (std::fwrite(buffer, 1, static_cast<size_t>(n), out) != static_cast<size_t>(n))
            code = R::RESULT_EXTRACT_WRITE;
    }
    std::free(buffer);
    if (std::fclose(out) != 0 && code == R::RESULT_SUCCESS) code = R::RESULT_EXTRACT_WRITE;
    const int closeRc = b.unzCloseCurrentFile(m_archive);
    if (code == R::RESULT_SUCCESS && (closeRc != UNZ_OK || crc != info.crc || total != declared))
        code = R::RESULT_ENTRY_CLOSE_READ;
    if (code == R::RESULT_SUCCESS) {
        const tm_unz& d = info.tmu_date;
        platform::CalendarTime t;
        t.year = static_cast<int>(d.tm_year >= 1901 ? d.tm_year : d.tm_year + 1900);
        t.month = static_cast<int>(d.tm_mon) + 1;
        t.day = static_cast<int>(d.tm_mday);
        t.hour = static_cast<int>(d.tm_hour);
        t.minute = static_cast<int>(d.tm_min);
        t.second = static_cast<int>(d.tm_sec);
        platform::SetFileTimes(temp.c_str(), platform::EpochMsFromLocal(t) / 1000);
        platform::SetWritable(temp.c_str(), (attributes & 0x01u) == 0);
        if (!platform::RenameOver(temp, path)) code = R::RESULT_EXTRACT_WRITE;  // a folder stands there
    }
    if (code != R::RESULT_SUCCESS) platform::RemoveFile(temp.c_str());
    return code;
}

uint8_t CZipArchive::Extract(const char* target, const char* prefix) {
    if (!target || !*target) return R::RESULT_INVALID_ARGUMENT;
    if (!m_ready) return R::RESULT_NO_LIBRARY;
    if (!m_archive || m_mode != OPEN_MODE_READ || m_reading) return R::RESULT_WRONG_STATE;
    const Binding& b = *m_binding;
    if (!b.crc32) return R::RESULT_NO_LIBRARY;  // what is inflated could not be checked

    if (m_emptyArchive) return R::RESULT_SUCCESS;
    // Paths are never cut: a target (with its final slash) or a target
    // joined with an entry name that does not fit its 260-character field
    // is refused before anything is written.
    if (std::strlen(target) + (EndsWithSlash(target) ? 0 : 1) >= MAX_NAME_LENGTH)
        return R::RESULT_INVALID_ARGUMENT;
    char base[MAX_NAME_LENGTH];
    CVString::AddLastSlashToPath(target, base, sizeof base);
    CVString::FixPathSlashes(base);
    const size_t baseLength = std::strlen(base);
    std::string pre = prefix ? Slashed(prefix) : std::string();

    unz_global_info global{};
    if (b.unzGetGlobalInfo(m_archive, &global) != UNZ_OK) return R::RESULT_GLOBAL_INFO;
    if (global.number_entry == 0) return R::RESULT_SUCCESS;

    // Two walks: the first refuses the archive if any selected name is
    // unsafe or too long for the target, so that nothing of such an archive
    // is written; the second extracts.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1 && !CDirectory::IsDirectoryExists(base) &&
            !CDirectory::MakeDirSequence(base[0] == '/' ? "/" : "", base))
            return R::RESULT_TARGET_DIRECTORY;  // the target itself is created when missing
        int rc = b.unzGoToFirstFile(m_archive);
        while (rc == UNZ_OK) {
            unz_file_info64 info{};
            char name[MAX_NAME_LENGTH];
            if (CurrentEntryInfo(b.unzGetCurrentFileInfo64, b.unzGetCurrentFileInfo, m_archive, info, name, sizeof name) !=
                UNZ_OK)
                return R::RESULT_ENTRY_INFO;
            if (info.size_filename >= sizeof name) return R::RESULT_ENTRY_INFO;  // never write under a cut name
            if (pre.empty() || std::strncmp(name, pre.c_str(), pre.size()) == 0) {
                if (pass == 0) {
                    if (!SafeEntryName(name)) return R::RESULT_ENTRY_INFO;
                    if (baseLength + std::strlen(name) >= MAX_NAME_LENGTH) return R::RESULT_INVALID_ARGUMENT;
                } else {
                    uint8_t code = ExtractCurrent(base, name, &info);
                    if (code != R::RESULT_SUCCESS) return code;
                }
            }
            rc = b.unzGoToNextFile(m_archive);
        }
        if (rc != UNZ_END_OF_LIST_OF_FILE) return R::RESULT_ENTRY_NOT_FOUND;
    }
    return R::RESULT_SUCCESS;
}

} // namespace Arcvo
