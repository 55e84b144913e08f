// FrameDraft: the frame the editor is working on, with the editor's rules.
// No window: the dialog only mirrors it, and the trend window reads the
// same limits.
#pragma once

#include <string>
#include <vector>

#include "data/catalogue.h"
#include "frames/model/frametable.h"

// Limits of a frame as the editor enforces them.
constexpr int kMaxBandParamsOnAdd = 10;   // a band that holds 10 takes no more
constexpr int kMaxBandParamsOnSave = 20;  // a band read from the file may hold up to 20
constexpr int kMaxBandScales = 4;

// The answer of a list owner to an added parameter, as the parameter
// selection dialog reports it.
enum class AddResult : int {
    Added = 0,
    AlreadyInFrame = 1,
    TooManyParameters = 2,
    TooManyScales = 3,
    NoBand = 4,
};

// The first failing check of a save, in the order they are made.
enum class SaveCheck {
    Ok,
    NoName,          // "Enter frame name"
    TooManyFrames,   // "Frames count is too money"
    NoParameters,    // table frame without parameters
    NoBands,         // trend frame without bands
    TooManyScales,   // a band with more than 4 scales
    EmptyBand,       // a band without parameters
    TooManyInBand,   // a band with more than 20 parameters
};

// The message box text of a failed check (caption "Error create frame").
const char* SaveCheckMessage(SaveCheck check);

class FrameDraft {
public:
    int kind = FRAME_TREND;
    std::vector<std::string> table;               // the list of a table frame
    std::vector<std::vector<std::string>> bands;  // the bands of a trend frame, at most 15
    int currentBand = -1;                         // band whose list is shown, -1 none
    int selectedEntry = -1;                       // selected entry of the shown list, -1 none
    bool changed = false;

    // The list the parameter list shows: the table list, or the current
    // band's (empty when no band is selected).
    const std::vector<std::string>& ShownList() const;

    // Loads the lists of a stored frame for the draft's kind; the changed
    // flag is left as it is. Selects the last band.
    void Load(const FrameRecord& record);
    // Empties the lists of the draft's kind (no frame name).
    void ClearLists();

    // false when 15 bands exist already.
    bool AddBand();
    void RemoveBand(int band);
    void SelectBand(int band);

    bool Contains(const std::string& reference) const;
    // Inserts after the selected entry, or at the end.
    AddResult Add(const ParamCatalogue& catalogue, const std::string& reference);
    // Where Add inserts.
    size_t InsertPosition() const;
    bool RemoveParameter(int entry);
    void RemoveAll();

    // The checks that come before the replace question.
    static SaveCheck CheckName(const std::string& name, const FrameTable& frames);
    // The checks of the lists, band by band: scales, emptiness, count.
    SaveCheck CheckContent(const ParamCatalogue& catalogue) const;
    // Writes the draft into the table under the name: a stored frame of that
    // name is replaced (keeping its time range and source), otherwise a new
    // record is appended. Returns its index; clears the changed flag.
    int Store(const std::string& name, FrameTable& frames);
};
