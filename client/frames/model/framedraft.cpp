/*
 * Implements FrameDraft's editing rules and save checks. A draft holds either a table list or a
 * set of bands, and its kind says which is in use. currentBand and selectedEntry choose the list
 * ShownList exposes and where Add inserts. Every edit sets changed, and only Store clears it. A
 * save runs CheckName, then CheckContent, then Store copies the lists into a FrameRecord of the
 * table.
 */
#include "frames/model/framedraft.h"

#include <algorithm>

const char* SaveCheckMessage(SaveCheck check) {
    switch (check) {
    // Ok maps to empty text; messages are shown only for failures.
    case SaveCheck::Ok: return "";
    case SaveCheck::NoName: return "Enter frame name";
    case SaveCheck::TooManyFrames: return "Frames count is too money";
    case SaveCheck::NoParameters: return "No parameters";
    case SaveCheck::NoBands: return "Band's not exist";
    case SaveCheck::TooManyScales: return "Scales count is more then 4";
    case SaveCheck::EmptyBand: return "No parameters in band";
    case SaveCheck::TooManyInBand: return "Parameters count is more then 20";
    }
    return "";
}

const std::vector<std::string>& FrameDraft::ShownList() const {
    // The static empty list lets the function return a reference when no band is shown.
    static const std::vector<std::string> kNone;
    if (kind == FRAME_TABLE) return table;
    if (currentBand < 0 || currentBand >= static_cast<int>(bands.size())) return kNone;
    return bands[static_cast<size_t>(currentBand)];
}

void FrameDraft::Load(const FrameRecord& record) {
    selectedEntry = -1;
    // A table load touches only table; bands and currentBand keep their values.
    if (kind == FRAME_TABLE) {
        table = record.tableParams;
        return;
    }
    bands.clear();
    // A record claiming more than kMaxBands bands is cut to kMaxBands.
    for (int j = 0; j < record.bandCount && j < kMaxBands; ++j) bands.push_back(record.bands[j].params);
    // Three loaded bands make band 2 current; with none, no band is current.
    currentBand = bands.empty() ? -1 : static_cast<int>(bands.size()) - 1;
}

void FrameDraft::ClearLists() {
    table.clear();
    bands.clear();
    currentBand = -1;
    selectedEntry = -1;
}

bool FrameDraft::AddBand() {
    if (static_cast<int>(bands.size()) >= kMaxBands) return false;
    bands.emplace_back();
    SelectBand(static_cast<int>(bands.size()) - 1);
    changed = true;
    return true;
}

void FrameDraft::RemoveBand(int band) {
    if (band < 0 || band >= static_cast<int>(bands.size())) return;
    bands.erase(bands.begin() + band);
    // After a removal, the last band becomes current, not the neighbour of the removed one.
    SelectBand(bands.empty() ? -1 : static_cast<int>(bands.size()) - 1);
    changed = true;
}

void FrameDraft::SelectBand(int band) {
    // Any out-of-range value, -1 included, means no band. The entry selection belonged to the old
    // list, so it is dropped.
    currentBand = band >= 0 && band < static_cast<int>(bands.size()) ? band : -1;
    selectedEntry = -1;
}

bool FrameDraft::Contains(const std::string& reference) const {
    // A trend searches every band, so a reference can appear in only one band of a frame.
    if (kind == FRAME_TABLE) return std::find(table.begin(), table.end(), reference) != table.end();
    for (const auto& b : bands)
        if (std::find(b.begin(), b.end(), reference) != b.end()) return true;
    return false;
}

size_t FrameDraft::InsertPosition() const {
    const size_t size = ShownList().size();
    if (selectedEntry < 0) return size;
    // With three entries, selectedEntry 1 gives 2, and selectedEntry 5 gives 3, the end.
    return std::min(size, static_cast<size_t>(selectedEntry) + 1);
}

AddResult FrameDraft::Add(const ParamCatalogue& catalogue, const std::string& reference) {
    const size_t at = InsertPosition();
    if (kind == FRAME_TABLE) {
        if (Contains(reference)) return AddResult::AlreadyInFrame;
        table.insert(table.begin() + static_cast<long>(at), reference);
    } else {
        if (currentBand < 0) return AddResult::NoBand;
        std::vector<std::string>& band = bands[static_cast<size_t>(currentBand)];
        // The scales are counted on a copy with the new reference, so a rejected add leaves the
        // band untouched.
        std::vector<std::string> with = band;
        with.push_back(reference);
        // When several hold, the last one named wins.
        AddResult code = AddResult::Added;
        if (CountScales(catalogue, with) > kMaxBandScales) code = AddResult::TooManyScales;
        // Adding stops at 10 entries, while saving allows 20. A band read with 15 entries saves,
        // but takes no more.
        if (static_cast<int>(band.size()) >= kMaxBandParamsOnAdd) code = AddResult::TooManyParameters;
        // A duplicate in a full band therefore reports AlreadyInFrame.
        if (Contains(reference)) code = AddResult::AlreadyInFrame;
        if (code != AddResult::Added) return code;
        band.insert(band.begin() + static_cast<long>(at), reference);
    }
    changed = true;
    return AddResult::Added;
}

bool FrameDraft::RemoveParameter(int entry) {
    if (kind == FRAME_TREND && currentBand < 0) return false;
    // currentBand comes only from SelectBand or Load, which keep it inside bands, so the index is
    // valid once it is non-negative.
    std::vector<std::string>& list = kind == FRAME_TABLE ? table : bands[static_cast<size_t>(currentBand)];
    if (entry < 0 || entry >= static_cast<int>(list.size())) return false;
    list.erase(list.begin() + entry);
    selectedEntry = -1;
    changed = true;
    return true;
}

void FrameDraft::RemoveAll() {
    if (kind == FRAME_TABLE) table.clear();
    else if (currentBand >= 0) bands[static_cast<size_t>(currentBand)].clear();
    selectedEntry = -1;
    changed = true;
}

SaveCheck FrameDraft::CheckName(const std::string& name, const FrameTable& frames) {
    if (name.empty()) return SaveCheck::NoName;
    // Before any lookup, so at 512 frames even a replacement is refused.
    if (frames.Count() >= kMaxFrames) return SaveCheck::TooManyFrames;
    return SaveCheck::Ok;
}

SaveCheck FrameDraft::CheckContent(const ParamCatalogue& catalogue) const {
    if (kind == FRAME_TABLE) return table.empty() ? SaveCheck::NoParameters : SaveCheck::Ok;
    if (bands.empty()) return SaveCheck::NoBands;
    for (const auto& band : bands) {
        // Each band is checked for scales first, then emptiness, then count; the first failing
        // band decides the result.
        if (CountScales(catalogue, band) > kMaxBandScales) return SaveCheck::TooManyScales;
        if (band.empty()) return SaveCheck::EmptyBand;
        if (static_cast<int>(band.size()) > kMaxBandParamsOnSave) return SaveCheck::TooManyInBand;
    }
    return SaveCheck::Ok;
}

int FrameDraft::Store(const std::string& name, FrameTable& frames) {
    const int existing = frames.Find(name);
    // A table draft leaves the copied record's bands as they were stored, and a trend draft leaves
    // its tableParams.
    FrameRecord r = existing >= 0 ? frames.records[static_cast<size_t>(existing)] : FrameRecord();
    r.kind = kind;
    if (kind == FRAME_TABLE) {
        r.tableParams = table;
    } else {
        r.bandCount = static_cast<int>(bands.size());
        // Bands past the new count are emptied, so lists from a longer earlier version do not
        // remain in the record.
        for (int b = 0; b < kMaxBands; ++b)
            r.bands[b].params = b < r.bandCount ? bands[static_cast<size_t>(b)] : std::vector<std::string>();
    }
    r.name = name;
    changed = false;
    if (existing >= 0) {
        frames.records[static_cast<size_t>(existing)] = r;
        return existing;
    }
    r.timeRange = FRAME_CURRENT;
    r.source = FRAME_SOURCE_NEW;
    frames.records.push_back(r);
    return frames.Count() - 1;
}
