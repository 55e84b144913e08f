// Where the station keeps its recordings: a file the client writes (an
// AVI, an archive) never goes into a camera's database folder, where it
// could take the place of a month file or a video the station's index
// points into.
#pragma once

#include <string>
#include <vector>

// True when the file at path would lie in one of the folders or below it:
// the folder it goes into, and the file itself where it exists (a link to
// a station file included), are compared with every link resolved. Empty
// folder names and folders that do not exist are passed over.
bool InStationFolder(const std::string& path, const std::vector<std::string>& folders);
