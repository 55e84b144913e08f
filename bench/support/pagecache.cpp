/*
 * Puts a benchmark station's files into a known page-cache state and reports how this process maps
 * them. SetPageCache walks root and, for each file, either flushes and drops its cached pages or,
 * in the "written" mode, rewrites it through WriteAnew. PrintHugeMapped then reads
 * /proc/self/smaps and sums the resident and PMD-mapped kB of the mappings whose path contains
 * root.
 */
#include "pagecache.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace benchsupport {

namespace {

// Only the exact value "written" selects rewriting. If the variable is unset or has any other
// value, the files are dropped from the cache instead.
bool WrittenMode() {
    const char* mode = std::getenv("TRAKVUE_BENCH_PAGE_CACHE");
    return mode && std::string(mode) == "written";
}

// The file written anew beside itself in 4 KiB writes, then renamed over it.
void WriteAnew(const std::string& path) {
    const std::string fresh = path + ".anew";
    const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // If either open fails, ok is false, so nothing is copied and the function aborts.
    bool ok = in >= 0 && out >= 0;
    std::vector<char> block(4096);
    for (ssize_t n = 0; ok && (n = ::read(in, block.data(), block.size())) > 0;)
        ok = ::write(out, block.data(), static_cast<size_t>(n)) == n;
    if (in >= 0) ::close(in);
    if (out >= 0) {
        ok = ::fsync(out) == 0 && ok;
        ::close(out);
    }
    // Any failure aborts the benchmark run, including a read error, a short write or a failed
    // fsync.
    if (!ok || std::rename(fresh.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "could not write %s anew\n", path.c_str());
        std::abort();
    }
}

} // namespace

void SetPageCache(const std::string& root) {
    std::vector<std::string> files;
    std::error_code ec;
    // The list is complete before any file is touched, so the .anew files that WriteAnew creates
    // are never visited.
    for (const auto& e : std::filesystem::recursive_directory_iterator(root, ec))
        if (e.is_regular_file(ec)) files.push_back(e.path().string());
    for (const std::string& path : files) {
        if (WrittenMode()) {
            WriteAnew(path);
            continue;
        }
        // Dirty pages are flushed first because POSIX_FADV_DONTNEED does not drop pages that are
        // still waiting to be written. An offset of 0 with a length of 0 covers the whole file.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

void PrintHugeMapped(const std::string& root) {
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool ours = false;
    long long mapped = 0, huge = 0;
    while (std::getline(smaps, line)) {
        // A mapping's first line: "start-end perms offset dev inode path".
        const size_t dash = line.find('-');
        // A header line has hex digits up to its first dash and no space before that dash. Each
        // header decides whether the field lines below it are counted.
        if (dash != std::string::npos && dash > 0 && line.find(' ') > dash &&
            line.find_first_not_of("0123456789abcdef") == dash) {
            ours = line.find(" " + root) != std::string::npos;
            continue;
        }
        long long kb = 0;
        // Both fields are in kB. Dividing by 1024 when printing gives MiB, truncated.
        if (ours && std::sscanf(line.c_str(), "Rss: %lld kB", &kb) == 1) mapped += kb;
        if (ours && std::sscanf(line.c_str(), "FilePmdMapped: %lld kB", &kb) == 1) huge += kb;
    }
    std::printf("Station %s (%s): %lld MiB of its files resident in this process's mappings, %lld MiB of them in "
                "2 MiB pages\n",
                root.c_str(), WrittenMode() ? "files written anew in 4 KiB writes" : "files read from disk", mapped / 1024,
                huge / 1024);
}

} // namespace benchsupport
