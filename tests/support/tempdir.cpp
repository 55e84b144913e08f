/*
 * Creates a uniquely named folder under the system temporary folder for each TempDir and fills it
 * from '/'-separated relative paths. The folder is removed with everything inside when the TempDir
 * goes, and ReadFile and NamesIn read back what tests left.
 */
#include "tempdir.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "platform/dirsearch.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"

namespace testsupport {

TempDir::TempDir() {
    // The counter is shared by every TempDir of the process and is atomic, so threads never draw
    // the same number.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = platform::TempDirectory() + "trakvue-test-" +
                                      std::to_string(platform::ProcessId()) + "-" + std::to_string(counter++) + "-" +
                                      std::to_string(platform::MonotonicMicros() % 1000000);
        // Only a folder this call created is taken, never one already there; up to 100 names are
        // tried before giving up.
        if (platform::MakeDirectory(candidate.c_str()) == platform::MakeDirResult::Created) {
            m_path = candidate;
            return;
        }
    }
    throw std::runtime_error("no temporary folder");
}

TempDir::~TempDir() {
    // Whatever a test made read-only or unlistable is opened up first;
    // links are removed, never followed.
    namespace fs = std::filesystem;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(m_path, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Links are skipped so that no permission is changed on what they point to.
        if (it->is_symlink(ec)) continue;
        // Folders get full owner rights so their entries can be listed and removed, and files get
        // owner read and write.
        fs::permissions(it->path(), it->is_directory(ec) ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::add, ec);
    }
    fs::remove_all(m_path, ec);
}

std::string TempDir::MakeDir(const std::string& relative) const {
    std::string full = m_path;
    size_t start = 0;
    while (start < relative.size()) {
        // Each part is created in turn: "a/b" makes <root>/a, then <root>/a/b. A part that already
        // exists is passed over, since the result is not checked.
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        full += "/" + relative.substr(start, end - start);
        platform::MakeDirectory(full.c_str());
        start = end + 1;
    }
    return full;
}

std::string TempDir::Write(const std::string& relative, const std::string& content) const {
    size_t slash = relative.rfind('/');
    if (slash != std::string::npos) MakeDir(relative.substr(0, slash));
    std::string full = m_path + "/" + relative;
    // Binary mode writes content byte for byte, so CRLF endings stay as given.
    std::ofstream out(full, std::ios::binary);
    out << content;
    return full;
}

// A file that cannot be opened yields an empty string, which WaitFor in the shell tests takes as
// not yet written.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::set<std::string> NamesIn(const std::string& folder) {
    std::set<std::string> names;
    platform::DirSearch s;
    platform::DirEntry e;
    for (bool ok = s.First((folder + "/*").c_str(), e); ok; ok = s.Next(e)) {
        // The pattern also lists . and .., which are dropped, and the set returns the names
        // sorted.
        if (e.name != "." && e.name != "..") names.insert(e.name);
    }
    return names;
}

} // namespace testsupport
