// CExport: the dialog "Export database". The operator chooses an interval,
// a sampling step and parameters; a worker writes "Export.xls" into the
// program folder and opens it in the spreadsheet program.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/datetime.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/model/job.h"
#include "data/session.h"
#include "frames/model/selectmodel.h"
#include "tables/model/export.h"
#include "widgets/dialogcount.h"
#include "widgets/context.h"
#include "widgets/uipost.h"

class CExport : public wxDialog, public IParameterListOwner {
public:
    // Several controls share an identifier; their handlers are bound by
    // event kind as well.
    enum {
        ID_LIST = 0, ID_SAMPLING = 1, ID_MANUAL_TEXT = 1, ID_ADD = 1, ID_GAUGE = 1, ID_MANUAL = 1000,
        ID_CLOSE = 1001, ID_EXPORT = 1002, ID_SET_START = 2000, ID_SET_END = 2001,
    };
    // The frame name under which the parameter selection adds to the export list.
    static constexpr const char* kListName = "Microsoft Excel";

    // The context's export list is emptied here. start, end: the interval,
    // when one was chosen before (the trend's selection), with the epoch ms
    // of its ends where known (0 none): an end in the second pass of a
    // repeated hour is exported from there while it is not set again.
    CExport(wxWindow* parent, const WindowContext& context, const wxDateTime& start = wxDateTime(),
            const wxDateTime& end = wxDateTime(), int64_t startEpochMs = 0, int64_t endEpochMs = 0);

    // IParameterListOwner: 1 (already there) or 0 (appended).
    bool Contains(const std::string& key) override;
    AddResult Add(const std::string& label, const std::string& key) override;

    void OpenParameterDialog();
    void RemoveEntry(int index);
    void SetManual(bool on);
    void SetStart(const wxDateTime& t);
    void SetEnd(const wxDateTime& t);
    // The "Set" buttons: the date/time dialog, then the start or the end.
    void ChooseTime(bool end);
    // "Export": checks the input and starts the worker.
    void StartExport();
    // "Close" and the close box: stops a running export between two lines
    // (the lines written so far stay) and ends the dialog.
    void CloseDialog();
    bool Exporting() const { return m_job.Running() || m_busy; }

    // Opens the written file; tests replace it.
    std::function<bool(const std::string&)> openFile = OpenExportFile;

    wxChoice* Sampling() { return m_sampling; }
    wxCheckBox* Manual() { return m_manual; }
    wxTextCtrl* ManualText() { return m_manualText; }
    wxStaticText* StartText() { return m_startText; }
    wxStaticText* EndText() { return m_endText; }
    wxListBox* List() { return m_list; }
    wxButton* AddButton() { return m_add; }
    wxButton* ExportButton() { return m_export; }
    wxGauge* Gauge() { return m_gauge; }

private:
    void Finished(ExportResult result, bool opened);
    void OnClose(wxCloseEvent&);

    WindowContext m_context;
    DataSession& m_session;
    std::vector<std::string>& m_keys;
    std::string m_folder;
    DialogCountGuard m_count;
    wxDateTime m_start, m_end;
    int64_t m_startKnown, m_endKnown;  // epoch ms given with the interval, 0 none
    wxChoice* m_sampling;
    wxCheckBox* m_manual;
    wxTextCtrl* m_manualText;
    wxStaticText *m_startText, *m_endText;
    wxListBox* m_list;
    wxButton *m_add, *m_export;
    wxGauge* m_gauge;
    bool m_busy = false;  // from the start of an export until its end is shown
    UiPoster m_poster;
    PostedProgress m_progress;
    JobThread m_job;  // last: destroyed first, so the worker ends before what it reports to
};
