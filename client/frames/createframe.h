// CCreateFrame: the frame editor. It shows a FrameDraft and writes it into
// the frame table and Frames.ini on "Save frame".
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>

#include "data/catalogue.h"
#include "frames/model/framedraft.h"
#include "frames/model/frametable.h"
#include "frames/selectparams.h"
#include "widgets/context.h"
#include "widgets/dialogcount.h"

// A save or removal that could not reach Frames.ini: the operator must
// know that the frames are not kept past the end of the program.
constexpr char kFramesNotSaved[] = "Frames.ini cannot be written: this change is not saved.";

class CCreateFrame : public wxDialog, public IParameterListOwner {
public:
    enum {
        ID_BANDS = 0, ID_PARAMS = 1, ID_ADD_BAND = 2, ID_REMOVE_BAND = 3, ID_VIEW = 4, ID_ADD_PARAM = 7,
        ID_REMOVE_PARAM = 8, ID_REMOVE_ALL = 9, ID_NAME = 10, ID_SAVE = 1002, ID_REMOVE_FRAME = 1003, ID_CLOSE = 1001,
    };

    // Edits the named frame of the context's frame table over the
    // session's catalogue as it is now.
    CCreateFrame(wxWindow* parent, const WindowContext& context, const std::string& frameName);

    // IParameterListOwner: the whole frame (every band, or the table list).
    bool Contains(const std::string& reference) override { return m_draft.Contains(reference); }
    AddResult Add(const std::string& label, const std::string& reference) override { return AddParameter(label, reference); }
    AddResult AddParameter(const std::string& label, const std::string& reference);

    void RefillNames(const std::string& name);
    // Reads Frames.ini again when another client has saved it meanwhile,
    // and then lists its names with the typed name left in the combo.
    void TakeFramesSavedElsewhere(const std::string& typed);
    void LoadFrame();
    void ShowBand();
    void SelectKind(int kind);
    void AddBand();
    void RemoveBand();
    void OpenParameterDialog();
    void RemoveParameter(int entry);
    void RemoveAll();
    // autoSave: the save of Close, which replaces without asking.
    bool SaveFrame(bool autoSave);
    void RemoveFrame();
    // The close steps; true when the dialog ended.
    bool CloseFrame();

    const FrameDraft& Draft() const { return m_draft; }
    bool Changed() const { return m_draft.changed; }
    int CurrentBand() const { return m_draft.currentBand; }
    wxComboBox* Name() { return m_name; }
    wxRadioBox* View() { return m_view; }
    wxListBox* Bands() { return m_bandList; }
    wxListBox* Params() { return m_paramList; }
    wxStaticBoxSizer* BandsGroup() { return m_bandsGroup; }

private:
    // Lists the names of the frames of the editor's kind; the index of
    // the last of them that is name, or -1.
    int ListNames(const std::string& name);
    std::string Label(const std::string& ref) const;
    void Error(const char* text);
    // The list boxes from the draft.
    void ShowBands();
    void ShowParams();
    std::string NameText() const;

    WindowContext m_context;
    FrameTable& m_frames;
    std::shared_ptr<const ParamCatalogue> m_catalogue;
    DialogCountGuard m_count;
    std::string m_folder;
    FrameDraft m_draft;
    wxComboBox* m_name;
    wxRadioBox* m_view;
    wxListBox *m_bandList, *m_paramList;
    wxStaticBoxSizer* m_bandsGroup;
};
