// The plain function interface over CZipArchive, with its last-error byte.
#include "Arcvo.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/files.h"

using Arcvo::CZip;
using Arcvo::CZipArchive;
using Arcvo::CZipObjectInfo;
using R = Arcvo::CZip::EResultCode;

namespace {

// The one process-wide last result of the plain functions.
uint8_t& LastError() {
    // One byte shared by every plain function and every handle. Each function clears it on entry
    // and Set stores its result, so GetLastArchiveError tells only about the latest call.
    static uint8_t code = 0;
    return code;
}

// Functions returning Set(...) as uint8_t answer 1 on success and 0 on failure; the result code
// itself stays readable through GetLastArchiveError.
bool Set(uint8_t code) {
    LastError() = code;
    return code == 0;
}

CZipArchive* ArchiveOf(ArchiveHandle handle) { return static_cast<CZipArchive*>(handle); }

} // namespace

extern "C" {

// A handle is returned even when the open fails, for example with code 2 for an unknown kind,
// which leaves the mode unset. The caller still passes it to CloseArchive.
ArchiveHandle OpenArchive(const char* path, int kind) {
    LastError() = R::RESULT_SUCCESS;
    if (!path || !*path) {
        Set(R::RESULT_INVALID_ARGUMENT);
        return nullptr;
    }
    CZipArchive::EArchiveOpenMode mode = CZipArchive::OPEN_MODE_NOT_SET;
    switch (kind) {
    case 0: mode = CZipArchive::OPEN_MODE_CREATE; break;
    case 1: mode = CZipArchive::OPEN_MODE_ADD; break;
    case 2: mode = CZipArchive::OPEN_MODE_READ; break;
    default: break;
    }
    CZipArchive* archive = new (std::nothrow) CZipArchive(path, mode);
    if (!archive) {
        Set(R::RESULT_NO_MEMORY);
        return nullptr;
    }
    Set(archive->OpenArchive());
    return archive;
}

uint8_t AddFileOrDirectoryToArchive(ArchiveHandle handle, const char* path) {
    LastError() = R::RESULT_SUCCESS;
    if (!handle || !path || !*path) return Set(R::RESULT_INVALID_ARGUMENT);
    // A path longer than its 260-character field is refused: cut, it would
    // name another file or folder.
    std::string onDisk(path);
    // A path of 260 characters or more is refused here rather than cut.
    if (onDisk.size() >= Arcvo::MAX_NAME_LENGTH) return Set(R::RESULT_INVALID_ARGUMENT);
    // Only one trailing separator is dropped, so "dir/" is looked up as "dir". Backslashes then
    // become slashes.
    if (onDisk.back() == '/' || onDisk.back() == '\\') onDisk.pop_back();
    for (char& c : onDisk) {
        if (c == '\\') c = '/';
    }
    platform::PathInfo st = platform::StatPath(onDisk.c_str());
    if (!st.exists) return Set(R::RESULT_SOURCE_MISSING);
    // No folder is given, so the entries sit at the archive's root, under the path's last
    // component.
    if (st.isDirectory) return Set(ArchiveOf(handle)->AddDirectory(onDisk.c_str(), CZip::COMPRESSION_FAST, nullptr));
    return Set(ArchiveOf(handle)->AddFile(onDisk.c_str(), CZip::COMPRESSION_FAST, nullptr));
}

uint8_t GetFilesListInArchive(ArchiveHandle handle, ArchiveFilesList** list) {
    LastError() = R::RESULT_SUCCESS;
    if (!handle || !list) return Set(R::RESULT_INVALID_ARGUMENT);
    // *list is set before any check, so the caller gets null only when this first allocation
    // fails. A list that fails midway is still handed out, with later names null, and must still
    // go to FreeFilesListInArchive.
    ArchiveFilesList* l = static_cast<ArchiveFilesList*>(std::calloc(1, sizeof(ArchiveFilesList)));
    *list = l;
    if (!l) return Set(R::RESULT_NO_MEMORY);
    CZipArchive* archive = ArchiveOf(handle);
    l->count = archive->ArchiveObjectsCount();
    if (l->count == 0) return Set(R::RESULT_SUCCESS);
    l->items = static_cast<ArchiveFileItem*>(std::calloc(l->count, sizeof(ArchiveFileItem)));
    if (!l->items) {
        l->count = 0;
        return Set(R::RESULT_NO_MEMORY);
    }
    for (uint32_t i = 0; i < l->count; ++i) {
        const CZipObjectInfo* info = archive->ArchiveObjectByIndex(i);
        char* name = static_cast<char*>(std::calloc(1, Arcvo::MAX_NAME_LENGTH));
        if (!name) return Set(R::RESULT_NO_MEMORY);
        std::strncpy(name, info->ObjectName(), Arcvo::MAX_NAME_LENGTH - 1);
        l->items[i].name = name;
        // Only directories give 0; every other type counts as a file.
        l->items[i].isFile = info->ObjectType() == CZipObjectInfo::OBJECT_TYPE_DIRECTORY ? 0 : 1;
    }
    return Set(R::RESULT_SUCCESS);
}

void FreeFilesListInArchive(ArchiveFilesList* list) {
    LastError() = R::RESULT_SUCCESS;
    if (!list) return;
    if (list->items) {
        for (uint32_t i = 0; i < list->count; ++i) std::free(list->items[i].name);
        std::free(list->items);
    }
    std::free(list);
}

uint8_t ExtractFileOrDirectoryFromArchive(ArchiveHandle handle, const char* prefix, const char* target) {
    LastError() = R::RESULT_SUCCESS;
    if (!handle || !target || !*target) return Set(R::RESULT_INVALID_ARGUMENT);
    // A null prefix selects every entry.
    return Set(ArchiveOf(handle)->Extract(target, prefix));
}

uint8_t CloseArchive(ArchiveHandle handle) {
    LastError() = R::RESULT_SUCCESS;
    if (!handle) {
        Set(R::RESULT_INVALID_ARGUMENT);
        return 0;
    }
    CZipArchive* archive = ArchiveOf(handle);
    // The archive is deleted whatever CloseArchive answers, so the handle is invalid afterwards.
    // The answer is 1 or 0, not a result code.
    bool ok = Set(archive->CloseArchive());
    delete archive;
    return ok ? 1 : 0;
}

uint8_t GetLastArchiveError(void) { return LastError(); }

// Always 1; a library that failed to load shows up instead as code 3 from the other calls.
uint8_t IsZIPLibraryLoad(void) { return 1; }

} // extern "C"
