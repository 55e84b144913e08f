// Opens, lists, reads and extracts mutated archives. The target already
// holds FIFOs and a hard link under names the seeds use, and two more
// extractions go to long targets: one too long for its slash, one with
// room for short names only. Nothing may hang, be written through the
// link, or land beside a target.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Arcvo.h"
#include "ZorbUtils.h"

namespace {

const char kOutside[] = "outside";

std::string WorkDir() {
    static std::string dir = [] {
        char tmpl[] = "/tmp/trakvue-fuzz-zip-XXXXXX";
        const char* d = mkdtemp(tmpl);
        return std::string(d ? d : "/tmp");
    }();
    return dir;
}

void WriteFile(const std::string& path, const void* data, size_t size) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

std::string ReadFile(const std::string& path) {
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[64];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

// A folder path of exactly length characters below parent.
std::string TargetOfLength(const std::string& parent, size_t length) {
    return parent + "/" + std::string(length - parent.size() - 1, 't');
}

// The names in a folder other than allowed; aborts when there is one.
void OnlyHolds(const std::string& dir, const std::string& allowed) {
    ZorbUtils::CDirectory d(dir.c_str());
    d.Read();
    for (unsigned int i = 0; i < d.Count(); ++i) {
        if (allowed != d.DirectoryNodeByIndex(i).DirectoryNodeName()) __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string dir = WorkDir();
    const std::string zip = dir + "/in.zip";
    const std::string out = dir + "/out";
    const std::string outside = dir + "/outside.txt";
    WriteFile(zip, data, size);
    WriteFile(outside, kOutside, sizeof kOutside - 1);
    mkdir(out.c_str(), 0755);
    mkdir((out + "/d").c_str(), 0755);
    mkfifo((out + "/a.txt").c_str(), 0600);
    mkfifo((out + "/ok.txt").c_str(), 0600);
    mkfifo((out + "/d/b").c_str(), 0600);
    link(outside.c_str(), (out + "/big.bin").c_str());
    link(outside.c_str(), (out + "/short.bin").c_str());
    const std::string longParent = dir + "/long";
    const std::string roomParent = dir + "/room";
    mkdir(longParent.c_str(), 0755);
    mkdir(roomParent.c_str(), 0755);
    const std::string tooLong = TargetOfLength(longParent, 259);
    const std::string room = TargetOfLength(roomParent, 245);
    {
        Arcvo::CZipArchive a(zip.c_str(), Arcvo::CZipArchive::OPEN_MODE_READ);
        if (a.OpenArchive() == 0) {
            for (uint32_t i = 0; i < a.ArchiveObjectsCount() && i < 16; ++i) {
                const char* name = a.ArchiveObjectByIndex(i)->ObjectName();
                if (a.OpenFile(name) == 0) {
                    char buf[4096];
                    uint32_t n = 0;
                    size_t total = 0;
                    while (a.GetData(buf, sizeof buf, &n) == 0 && n > 0 && total < (1u << 24)) total += n;
                    a.CloseFile();
                }
            }
            a.Extract(out.c_str(), nullptr);
            if (a.Extract(tooLong.c_str(), nullptr) == 0 && a.ArchiveObjectsCount() > 0) __builtin_trap();
            a.Extract(room.c_str(), nullptr);
        }
    }
    if (ReadFile(outside) != kOutside) __builtin_trap();  // written through the hard link
    OnlyHolds(longParent, "");
    OnlyHolds(roomParent, room.substr(roomParent.size() + 1));
    if (!ZorbUtils::CDirectory::DeleteDirWithContent(room.c_str()) && ZorbUtils::CDirectory::IsDirectoryExists(room.c_str()))
        __builtin_trap();
    // What extraction left in place of a FIFO is a regular file or a
    // folder; the FIFOs left are removed by name, as the walk does not
    // take them.
    for (const char* fifo : {"/a.txt", "/ok.txt", "/d/b"}) {
        struct stat st;
        if (lstat((out + fifo).c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) unlink((out + fifo).c_str());
    }
    if (!ZorbUtils::CDirectory::DeleteDirWithContent(out.c_str())) {
        // Links and other entries that extraction never makes can only
        // come from the fixture itself.
        __builtin_trap();
    }
    return 0;
}
