// What one trend band shows, without a window: its parameter references
// resolved in a catalogue snapshot, their colours, bounds, scales and
// discrete lanes, the values of a plot column read straight from the
// loaded samples, the readout rows and the density unit rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "data/sample.h"
#include "data/session.h"
#include "trends/model/columnreader.h"
#include "trends/model/pointtable.h"
#include "trends/model/trendlayout.h"
#include "trends/model/trendmodel.h"
#include "trends/model/valuescale.h"

struct BandEntry {
    std::string reference;
    int number = 0;                     // the reference's database number as written (1..4)
    int database = -1;                  // number - 1: the slice buffer the values come from
    const ParamRecord* record = nullptr;  // none: the entry is skipped by every drawing step
    bool discrete = false;              // a bit parameter, drawn as an on/off lane
    int curveColour = 0;                // counts the entries found in the catalogue
    int lane = -1;                      // of a discrete entry
    double low = 0, high = 0;           // the bounds its values are mapped with
};

struct BandScale {
    int entry = 0;        // the entry that brought the scale
    ScaleColumn column;   // axis, ticks, labels, places of units and name
    std::string units;    // empty: no "[units]"
    std::string name;
};

struct BandModel {
    std::shared_ptr<const ParamCatalogue> catalogue;
    std::vector<BandEntry> entries;
    int scales = 0;  // L: distinct scale keys of the analog entries
    std::vector<BandScale> scaleList;
    DiscreteLanes lanes;
};

// The bounds of a band with exactly one scale: the Range of its first
// analog entry found in the catalogue, as 32-bit floats. False when the
// band has no such entry.
bool OneScaleBounds(const ParamCatalogue& catalogue, const std::vector<std::string>& references, float& low,
                    float& high);
// Resolves the references of a band of height h; viewLow/viewHigh are the
// bounds used when the band has exactly one scale.
BandModel BuildBandModel(std::shared_ptr<const ParamCatalogue> catalogue, const std::vector<std::string>& references,
                         float viewLow, float viewHigh, int height);

// The density unit rule: for a record whose Units is "kg/m3" or "g/kg",
// the units that the ConfigUPO word of the same database in the slice
// asks for ("kg/m3" when its bit 0x20 is set, else "g/kg"). Empty when
// the rule does not apply, and also when the slice holds no current
// ConfigUPO value there (a gap says nothing about the units).
std::string DensityUnits(const ParamCatalogue& catalogue, const ParamRecord& record, Slice& slice, int database);
// Applies the density unit rule to the records of these references with
// the values of one slice. Published catalogues are never changed: new
// units go into a copy that the session publishes, which every window
// reads from then on, while workers keep the snapshot they took. True
// when any units changed.
bool ApplyDensityUnits(DataSession& session, const std::vector<std::string>& references, Slice& slice);

// One readout row: "N%d: %s= %s" of an entry found in the catalogue.
struct ReadoutRow {
    int entry = 0;
    int y = 0;
    Rgb colour{};
    std::string text;
};
// The rows of the readout for a plot column; the value is empty where the
// status is not current and for a column outside 0..1919.
std::vector<ReadoutRow> ReadoutRows(const BandModel& model, const BandLayout& layout, Slice* slice);

// The texts of a marker at a column: "n/d" where the status is not
// current; y = i x R for entry i.
std::vector<ReadoutRow> MarkerRows(const BandModel& model, const BandLayout& layout, Slice* slice);

// The envelope of the band's entries is shown by the window's choice for
// columns of columnMs: for at least one entry whose database records more
// often than a column.
bool BandEnvelopeShown(const BandModel& m, EnvelopeChoice choice, int64_t columnMs, const DataSession& session);
// Adds the entries whose envelope is shown to what the load reads.
void AddEnvelopeParameters(const BandModel& m, EnvelopeChoice choice, int64_t columnMs, const DataSession& session,
                           LoadRequest& request);
