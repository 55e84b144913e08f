#include "widgets/windows.h"

#include <wx/dialog.h>
#include <wx/toplevel.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace {

bool Owns(const wxWindow& owner, const wxWindow* w) {
    for (const wxWindow* p = w->GetParent(); p; p = p->GetParent())
        if (p == &owner) return true;
    return false;
}

// Restacks without activating: the toolkit's Raise also hands the window
// the focus, which a raised dialog would then keep taking back.
void RaiseOnly(wxTopLevelWindow& w) {
#ifdef __WXGTK__
    if (GdkWindow* g = w.GetHandle() ? gtk_widget_get_window(w.GetHandle()) : nullptr) {
        gdk_window_raise(g);
        return;
    }
#endif
    w.Raise();
}

} // namespace

void PlaceDialog(wxDialog& dialog) { dialog.Centre(wxBOTH); }

void RaiseKeepingDialogsOnTop(wxTopLevelWindow& window) {
    RaiseOnly(window);
    // Owned windows stay above their owner, as the frame windows and
    // dialogs of the main window always did: in the order they were made,
    // so a dialog opened from a frame window stays above that window.
    for (wxWindow* w : wxTopLevelWindows) {
        auto* top = dynamic_cast<wxTopLevelWindow*>(w);
        if (!top || top == &window || !top->IsShown()) continue;
        auto* dialog = dynamic_cast<wxDialog*>(w);
        if (Owns(window, top) || (dialog && dialog->IsModal())) RaiseOnly(*top);
    }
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

void TakeOwnInputGroup(wxTopLevelWindow& window) {
#ifdef __WXGTK__
    if (GtkWidget* widget = window.GetHandle()) {
        GtkWindowGroup* group = gtk_window_group_new();
        gtk_window_group_add_window(group, GTK_WINDOW(widget));
        g_object_unref(group);
    }
#else
    (void)window;
#endif
}
