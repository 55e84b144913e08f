/*
 * Builds the context handed to each window and dialog: pointers into the application state, values
 * read once at call time, and two callbacks that reach back into the state whenever they are
 * called, so the state must outlive every context made from it.
 */
#include "app/windowcontext.h"

#include <wx/display.h>
#include <wx/utils.h>

#include "app/model/appstate.h"
#include "tables/exportdlg.h"
#include "widgets/datetime.h"
#include "widgets/text.h"

WindowContext WindowContextOf(AppState& state) {
    WindowContext c;
    c.session = &state.Session();
    c.frames = &state.Frames();
    c.exportList = &state.ExportList();
    c.openDialogs = &state.OpenDialogs();
    c.openFrames = &state.OpenFrames();
    c.debugLog = &state.DebugLogFile();
    c.programFolder = state.ProgramFolder();
    // The first display's client area is read once here; a later change of the display is not seen
    // by this context.
    const wxRect work = wxDisplay(0u).GetClientArea();
    c.workWidth = work.width;
    c.workHeight = work.height;
    c.themes = state.ThemeActive() != 0;
    c.stationName = FromUi(wxGetHostName());
    // The folders are read from the configuration at each call, not when the context is built.
    c.databaseFolders = [&state] {
        std::vector<std::string> folders;
        for (int camera = 0; camera < kDatabases; ++camera) folders.push_back(state.Config().Path(camera));
        return folders;
    };
    c.exportInterval = [&state](wxWindow* parent, const Instant& start, const Instant& end, int64_t startEpochMs,
                                int64_t endEpochMs) {
        // The export dialog gets a fresh context built from the same state and blocks until it is
        // closed.
        CExport dlg(parent, WindowContextOf(state), ToDateTime(start), ToDateTime(end), startEpochMs, endEpochMs);
        dlg.ShowModal();
    };
    return c;
}
