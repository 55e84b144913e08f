/*
 * Decides whether a file path would land in, or resolve into, one of a list of folders. It
 * compares real paths, so links and relative parts cannot hide where the file actually goes.
 */
#include "data/stationfiles.h"

#include "platform/files.h"

namespace {

bool Inside(const std::string& path, const std::string& folder) {
    if (path.empty() || folder.empty()) return false;
    if (path == folder) return true;
    // The separator test keeps "/a/bc" from counting as inside "/a/b". A folder that ends in '/',
    // such as "/", already supplies the separator.
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           (folder.back() == '/' || path[folder.size()] == '/');
}

} // namespace

bool InStationFolder(const std::string& path, const std::vector<std::string>& folders) {
    const size_t slash = path.rfind('/');
    // Parents, traced: "rec.avi" gives ".", "/rec.avi" gives "/", and "/d/rec.avi" gives "/d".
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string where = platform::RealPath(parent);
    const std::string itself = platform::RealPath(path);  // empty when nothing is there yet
    for (const std::string& folder : folders) {
        if (folder.empty()) continue;
        const std::string station = platform::RealPath(folder);
        if (station.empty()) continue;
        // Inside is false for an empty path, so a file that does not exist yet is judged only by
        // its folder.
        if (Inside(where, station) || Inside(itself, station)) return true;
    }
    return false;
}
