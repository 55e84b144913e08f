#include "widgets/windows.h"

#include <wx/dialog.h>
#include <wx/toplevel.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

void PlaceDialog(wxDialog& dialog) { dialog.Centre(wxBOTH); }

void CloseOnEscape(wxDialog& dialog) {
    dialog.Bind(wxEVT_CHAR_HOOK, [&dialog](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_ESCAPE && e.GetModifiers() == wxMOD_NONE) dialog.Close();
        else e.Skip();
    });
}

namespace {

// True when the control is its window's focused control, also while the
// window itself is not the active one (a click gives a control the focus
// of its window, and without a window manager the window stays inactive).
bool FocusedInItsWindow(wxWindow& control) {
#ifdef __WXGTK__
    wxWindow* top = wxGetTopLevelParent(&control);
    GtkWidget* focus = top && top->GetHandle() ? gtk_window_get_focus(GTK_WINDOW(top->GetHandle())) : nullptr;
    GtkWidget* mine = control.GetHandle();
    return focus && mine && (focus == mine || gtk_widget_is_ancestor(focus, mine));
#else
    return wxWindow::FindFocus() == &control;
#endif
}

} // namespace

void DisableKeepingFocus(wxWindow& control, wxWindow& next) {
    // A disabled control passes the focus to no other: the dialog would take
    // no key until the operator clicks into it.
    if (FocusedInItsWindow(control)) next.SetFocus();
    control.Enable(false);
}

void BringToFront(wxTopLevelWindow& window) {
    window.Show();
    if (window.IsIconized()) window.Iconize(false);
    // Presents the window: raised and activated, through the window manager
    // when one runs, directly otherwise.
    window.Raise();
}

bool DismissPopupMenu() {
    bool closed = false;
#ifdef __WXGTK__
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l; l = l->next) {
        GtkWidget* win = GTK_WIDGET(l->data);
        if (!gtk_widget_get_visible(win) || !GTK_IS_BIN(win)) continue;
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(win));
        if (child && GTK_IS_MENU(child)) {
            gtk_menu_shell_cancel(GTK_MENU_SHELL(child));
            closed = true;
        }
    }
    g_list_free(tops);
#endif
    return closed;
}
