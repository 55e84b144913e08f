/*
 * Builds the texts and entry lists the parameter selection dialog shows from catalogue records
 * alone, so they can be computed without a window. PropertyLines turns one record into its eight
 * property lines through the two private text tables, SelectionHeader names the list being added
 * to, and TreeEntries filters the catalogue by camera and list kind.
 */
#include "frames/model/selectmodel.h"

namespace {

const char* ViewText(int view) {
    switch (view) {
    case 0: return "table";
    case 1: return "trend";
    case 2: return "table, trend";
    default: return "";
    }
}

const char* StatusText(int status) {
    switch (status) {
    case 0: return "not used";
    case 1: return "parameter for archive";
    default: return "";
    }
}

} // namespace

std::vector<std::string> PropertyLines(const ParamRecord* r) {
    // Without a record, eight empty strings, so a caller that sets one label per line clears them
    // all.
    if (!r) return std::vector<std::string>(8);
    return {
        std::string("Name:                       ") + r->name,
        std::string("Description:              ") + r->description,
        std::string("ProgID:                    ") + r->progId,
        std::string("Range:                     [") + r->lowBound + " - " + r->highBound + "]",
        std::string("Units:                        ") + r->units,
        std::string("View:                        ") + ViewText(r->view),
        std::string("Accuracy:                ") + r->accuracy,
        std::string("Status:                     ") + StatusText(r->status),
    };
}

std::string SelectionHeader(int listKind, const std::string& frameName, int band) {
    // List kind 0 is a trend band, shown one-based (band 0 gives "band #1"); any other kind shows
    // "table".
    const std::string what = listKind == 0 ? "band #" + std::to_string(band + 1) : std::string("table");
    return "Frame: < " + frameName + " > , " + what;
}

const char* AddResultMessage(AddResult code) {
    switch (code) {
    case AddResult::AlreadyInFrame: return "Parameters already in frame";
    case AddResult::TooManyParameters: return "Parameters count is too many";
    case AddResult::TooManyScales: return "Can not add a parameter. Scales count is too many.";
    // Added and any other code give an empty message, which callers take as nothing to show.
    default: return "";
    }
}

std::vector<int> TreeEntries(const ParamCatalogue& catalogue, int camera, int listKind) {
    std::vector<int> out;
    for (int i = 0; i < catalogue.count; ++i) {
        const ParamRecord& r = catalogue.records[i];
        // Only records whose database number equals the camera index are listed.
        if (r.database != camera) continue;
        // For a trend band, records with view 0 (table only) are left out; views 1 and 2 include
        // trends.
        if (listKind == 0 && r.view == 0) continue;
        out.push_back(i);
    }
    return out;
}
