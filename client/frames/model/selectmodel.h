// What the parameter selection dialog shows and asks, without a window: the
// owner of the list it adds to, the property lines, the header and the
// entries of the tree.
#pragma once

#include <string>
#include <vector>

#include "data/catalogue.h"
#include "frames/model/framedraft.h"

// The owner of the list the dialog adds to: the frame editor, the export
// dialog or the configuration dialog.
class IParameterListOwner {
public:
    virtual ~IParameterListOwner() = default;
    virtual bool Contains(const std::string& reference) = 0;
    virtual AddResult Add(const std::string& label, const std::string& reference) = 0;
};

// The eight property lines of a record (empty texts without one).
std::vector<std::string> PropertyLines(const ParamRecord* record);
std::string SelectionHeader(int listKind, const std::string& frameName, int band);
// The message for an owner's answer, or empty.
const char* AddResultMessage(AddResult code);
// Catalogue indexes the tree shows for a camera: its database's entries,
// for a trend band (list kind 0) only those shown in trends.
std::vector<int> TreeEntries(const ParamCatalogue& catalogue, int camera, int listKind);
