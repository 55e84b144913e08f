#include "widgets/windows.h"

#include <memory>

#include <wx/anybutton.h>
#include <wx/combobox.h>
#include <wx/control.h>
#include <wx/dc.h>
#include <wx/dialog.h>
#include <wx/toplevel.h>

#include "widgets/keyinput.h"

#ifdef __WXGTK__
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#endif

void PlaceDialog(wxDialog& dialog) {
    dialog.Centre(wxBOTH);
    // The size it was centred with last once on the screen.
    auto centredAt = std::make_shared<wxSize>(wxDefaultSize);
    // Centred for the size it has, when it has one: while a window manager
    // frames it the toolkit passes through the frame's size alone, with
    // an empty inside.
    auto centre = [&dialog, centredAt] {
        const wxSize inside = dialog.GetClientSize();
        if (inside.x <= 0 || inside.y <= 0) return;
        dialog.Centre(wxBOTH);
        *centredAt = dialog.GetSize();
    };
    // Centred again once it is on the screen: the toolkit may have moved
    // it to the corner meanwhile (it did so with the first dialog shown
    // after a frame window had been closed under a window manager).
    dialog.Bind(wxEVT_SHOW, [&dialog, centre](wxShowEvent& e) {
        e.Skip();
        if (e.IsShown()) dialog.CallAfter(centre);
    });
    // And again whenever its size changes on the screen: a window grows or
    // shrinks from its top-left corner, and the toolkit sizes a dialog anew
    // when it learns the frame a window manager draws round it (centred
    // while it had the frame's size alone, it then lay with its corner in
    // the middle of the window below). The dialogs have no sizing border
    // and never size themselves once shown: a new size is the toolkit's.
    dialog.Bind(wxEVT_SIZE, [&dialog, centredAt, centre](wxSizeEvent& e) {
        e.Skip();
        if (dialog.IsShown() && e.GetSize() != *centredAt) dialog.CallAfter(centre);
    });
}

void CloseOnEscape(wxDialog& dialog) {
    dialog.Bind(wxEVT_CHAR_HOOK, [&dialog](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_ESCAPE && e.GetModifiers() == wxMOD_NONE) dialog.Close();
        else e.Skip();
    });
}

void ConfirmOnEnter(wxDialog& dialog, std::function<void()> confirm, std::function<bool()> passOn) {
    dialog.Bind(wxEVT_CHAR_HOOK, [confirm = std::move(confirm), passOn = std::move(passOn)](wxKeyEvent& e) {
        const int key = e.GetKeyCode();
        if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && e.GetModifiers() == wxMOD_NONE && !(passOn && passOn()))
            confirm();
        else
            e.Skip();
    });
}

void ConfirmOnEnterIn(wxDialog& dialog, std::vector<wxWindow*> fields, std::function<void()> confirm) {
    ConfirmOnEnter(dialog, std::move(confirm), [fields = std::move(fields)] {
        for (wxWindow* field : fields)
            if (FocusedInItsWindow(*field)) return false;
        return true;
    });
}

namespace {

// The list holds the windows in the order they were made, so the innermost
// modal dialog ends on top; an open message box, the toolkit's own window
// and the innermost of all, goes above them (without a window manager
// nothing else keeps it above its dialog).
void RaiseModalDialogs() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal() && d->IsShown()) d->Raise();
#ifdef __WXGTK__
    GList* tops = gtk_window_list_toplevels();
    for (GList* t = tops; t; t = t->next)
        if (GTK_IS_MESSAGE_DIALOG(t->data) && gtk_widget_get_visible(GTK_WIDGET(t->data)))
            gtk_window_present(GTK_WINDOW(t->data));
    g_list_free(tops);
#endif
}

#ifdef __WXGTK__
// GTK's own signal: the toolkit sends no activation to a window that a
// modal dialog has disabled.
void WhenActive(GObject* object, GParamSpec*, gpointer data) {
    if (!gtk_window_is_active(GTK_WINDOW(object))) return;
    // Once the activation is done; a dialog closed meanwhile is left alone.
    static_cast<wxTopLevelWindow*>(data)->CallAfter([] { RaiseModalDialogs(); });
}
#endif

} // namespace

void KeepModalDialogInFront(wxTopLevelWindow& window) {
#ifdef __WXGTK__
    g_signal_connect(window.GetHandle(), "notify::is-active", G_CALLBACK(WhenActive), &window);
#else
    window.Bind(wxEVT_ACTIVATE, [&window](wxActivateEvent& e) {
        e.Skip();
        if (e.GetActive()) window.CallAfter([] { RaiseModalDialogs(); });
    });
#endif
}

void CloseOnAltF4(wxTopLevelWindow& window) {
    window.Bind(wxEVT_CHAR_HOOK, [&window](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_F4 && e.GetModifiers() == wxMOD_ALT) window.Close();
        else e.Skip();
    });
}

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

void DrawFocusFrame(wxDC& dc, const wxRect& rect) {
    if (rect.width < 2 || rect.height < 2) return;
    dc.SetPen(*wxBLACK_PEN);
    ForEachFocusDot(rect.x, rect.y, rect.GetRight(), rect.GetBottom(), [&dc](int x, int y) { dc.DrawPoint(x, y); });
}

namespace {

// True when the window, or a control inside it, is a control that takes
// Enter itself and lies on the way to the keyboard focus of its window.
bool FocusPathTakesEnter(wxWindow& window) {
    for (wxWindow* child : window.GetChildren()) {
        if (child->IsTopLevel() || !FocusedInItsWindow(*child)) continue;
        if (dynamic_cast<TakesEnter*>(child) || dynamic_cast<wxAnyButton*>(child)) return true;
        if (FocusPathTakesEnter(*child)) return true;
    }
    return false;
}

} // namespace

bool EnterForFocusedControl(wxWindow& window, const wxKeyEvent& key) {
    if (KeyOf(key) != Key::Enter || key.GetModifiers() != wxMOD_NONE) return false;
    return FocusPathTakesEnter(window);
}

namespace {

// True when no control of the window the control is in has the keyboard
// focus: the keys pressed there reach none of its handlers.
bool NothingFocusedIn(wxWindow& control) {
#ifdef __WXGTK__
    wxWindow* top = wxGetTopLevelParent(&control);
    return top && top->GetHandle() && !gtk_window_get_focus(GTK_WINDOW(top->GetHandle()));
#else
    wxWindow* focus = wxWindow::FindFocus();
    return !focus || wxGetTopLevelParent(focus) != wxGetTopLevelParent(&control);
#endif
}

} // namespace

void DisableKeepingFocus(wxWindow& control, wxWindow& next) {
    // A disabled control passes the focus to no other: the dialog would take
    // no key until the operator clicks into it.
    if (FocusedInItsWindow(control)) next.SetFocus();
    control.Enable(false);
}

DisabledWhileBusy::DisabledWhileBusy(std::initializer_list<wxWindow*> controls) : m_controls(controls) {
    for (wxWindow* c : m_controls) {
        if (!m_focused && FocusedInItsWindow(*c)) m_focused = c;
        c->Enable(false);
    }
}

DisabledWhileBusy::~DisabledWhileBusy() {
    for (wxWindow* c : m_controls) c->Enable(true);
    if (m_focused) m_focused->SetFocus();
}

namespace {

// Gives the control the keyboard focus of its window without bringing the
// window forward (the toolkit's SetFocus presents a window that is not the
// active one, and then raised it over a list another choice had opened).
void GiveFocusInItsWindow(wxWindow& control) {
#ifdef __WXGTK__
    GtkWidget* widget = control.GetHandle();
    GtkWidget* text = widget && GTK_IS_BIN(widget) ? gtk_bin_get_child(GTK_BIN(widget)) : nullptr;
    if (text && GTK_IS_ENTRY(text)) widget = text;
    if (widget) gtk_widget_grab_focus(widget);
#else
    control.SetFocus();
#endif
}

} // namespace

void KeysToWindowAfterList(wxComboBox& combo) {
#ifdef __WXGTK__
    // The button lies in a box beside the text part, inside the combo box.
    struct Walk {
        static void Child(GtkWidget* child, gpointer) {
            if (GTK_IS_TOGGLE_BUTTON(child)) gtk_widget_set_can_focus(child, FALSE);
            else if (GTK_IS_CONTAINER(child) && !GTK_IS_ENTRY(child))
                gtk_container_forall(GTK_CONTAINER(child), &Walk::Child, nullptr);
        }
    };
    if (GtkWidget* box = combo.GetHandle()) Walk::Child(box, nullptr);
#endif
    combo.Bind(wxEVT_COMBOBOX_CLOSEUP, [&combo](wxCommandEvent& e) {
        e.Skip();
        // Once the choice has been handled: refilling a list there can take
        // the focus from the window altogether, and then no key reaches it.
        combo.CallAfter([&combo] {
            if (FocusedInItsWindow(combo) || NothingFocusedIn(combo)) GiveFocusInItsWindow(combo);
        });
    });
}

void ShowLabel(wxControl& control, const wxString& label) {
    if (control.GetLabel() != label) control.SetLabel(label);
}

void BringToFront(wxTopLevelWindow& window) {
    window.Show();
    if (window.IsIconized()) window.Iconize(false);
    // Presents the window: raised and activated, through the window manager
    // when one runs, directly otherwise.
    window.Raise();
}

bool WindowManagerRuns() {
#ifdef __WXGTK__
    GdkDisplay* gd = gdk_display_get_default();
    if (!gd || !GDK_IS_X11_DISPLAY(gd)) return true;
    // Only the window manager selects the redirection of the root window's
    // children: it is how it manages them.
    Display* d = GDK_DISPLAY_XDISPLAY(gd);
    XWindowAttributes root{};
    return !XGetWindowAttributes(d, DefaultRootWindow(d), &root) ||
           (root.all_event_masks & SubstructureRedirectMask) != 0;
#else
    return true;
#endif
}

#ifdef __WXGTK__
namespace {

// Once, when the window is mapped: asks for the focus with the server's
// time of now, where no window manager would give it.
gboolean OnFirstMapped(GtkWidget* widget, GdkEvent*, gpointer) {
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(&OnFirstMapped), nullptr);
    GdkWindow* g = gtk_widget_get_window(widget);
    if (!g || !GDK_IS_X11_WINDOW(g) || WindowManagerRuns()) return FALSE;
    gtk_window_present_with_time(GTK_WINDOW(widget), gdk_x11_get_server_time(g));
    return FALSE;
}

} // namespace
#endif

void TakeFocusWhenShownWithoutWindowManager(wxTopLevelWindow& window) {
#ifdef __WXGTK__
    if (GtkWidget* w = window.GetHandle()) g_signal_connect(w, "map-event", G_CALLBACK(&OnFirstMapped), nullptr);
#else
    (void)window;
#endif
}

#ifdef __WXGTK__
namespace {
bool XFocusInside(GtkWindow* window);
} // namespace

// The emission hooks and the window waiting for the focus, handed to the
// hooks and the idle call as their data.
struct FocusReturn::State {
    gulong hiddenHook = 0, focusHook = 0, mappedHook = 0;
    guint idle = 0;                // the pending request, 0 when none
    GtkWindow* owner = nullptr;    // the window to take the focus back (weak)

    void SetOwner(GtkWindow* w) {
        if (owner) g_object_remove_weak_pointer(G_OBJECT(owner), reinterpret_cast<gpointer*>(&owner));
        owner = w;
        if (owner) g_object_add_weak_pointer(G_OBJECT(owner), reinterpret_cast<gpointer*>(&owner));
    }
    void PresentSoon() {
        if (!idle) idle = g_idle_add(&State::OnIdle, this);
    }
    static gboolean OnIdle(gpointer data) {
        auto* s = static_cast<State*>(data);
        s->idle = 0;
        s->Present();
        return G_SOURCE_REMOVE;
    }
    void Present() {
        if (!owner || !gtk_widget_get_mapped(GTK_WIDGET(owner))) return;
        // Without a window manager the toolkit's idea of the active window
        // lags: a dialog closed at once after it took the focus leaves the
        // owner marked active while the focus has gone to the root with the
        // dialog. The X focus itself decides there.
        if (WindowManagerRuns() ? gtk_window_is_active(owner) : XFocusInside(owner)) return;
        // Asked with the time of now: a window manager that has just given
        // the focus to another window refuses a request dated before that
        // (the time of the key that closed the dialog).
        GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(owner));
        guint32 now = GDK_CURRENT_TIME;
        if (g && GDK_IS_X11_WINDOW(g)) now = gdk_x11_get_server_time(g);
        gtk_window_present_with_time(owner, now);
    }
};

namespace {

// True when `window` is `of` or a window `of` is transient for, at any depth.
bool OwnerOf(GtkWindow* window, GtkWindow* of) {
    for (GtkWindow* w = of; w; w = gtk_window_get_transient_for(w))
        if (w == window) return true;
    return false;
}

GtkWindow* WindowOf(guint count, const GValue* values) {
    if (count < 1) return nullptr;
    GObject* object = static_cast<GObject*>(g_value_get_object(&values[0]));
    return object && GTK_IS_WINDOW(object) ? GTK_WINDOW(object) : nullptr;
}

// True when the X input focus lies on a window that `match` holds for, or
// inside one (the focus window and its ancestors are looked at). A focus
// that follows the pointer (no window manager has set it) counts as
// `pointerRoot`.
template <class Match> bool XFocusWithin(Match match, bool pointerRoot) {
    GdkDisplay* gd = gdk_display_get_default();
    if (!gd || !GDK_IS_X11_DISPLAY(gd)) return false;
    Display* d = GDK_DISPLAY_XDISPLAY(gd);
    Window focus = None;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    if (focus == PointerRoot) return pointerRoot;
    bool found = false;
    gdk_x11_display_error_trap_push(gd);
    for (Window w = focus; w != None;) {
        if ((found = match(gd, w))) break;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(d, w, &root, &parent, &children, &n)) break;
        if (children) XFree(children);
        w = parent == root ? None : parent;
    }
    gdk_x11_display_error_trap_pop_ignored(gd);
    return found;
}

// True when the X input focus is on the window or a window inside it. It
// is there from the moment the focus is set, before the toolkit has seen
// the focus arrive (gtk_window_is_active).
bool XFocusInside(GtkWindow* window) {
    GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(window));
    if (!g || !GDK_IS_X11_WINDOW(g)) return false;
    return XFocusOnOrInside(gdk_x11_window_get_xid(g));
}

// True where no window manager runs and no window has the X focus: it
// went back to the root with the window that had it (a dialog the toolkit
// has unmapped by the time its hiding is announced, before it had seen the
// focus arrive), and no key reaches a window until a program sets it again.
bool XFocusLost() {
    GdkDisplay* gd = gdk_display_get_default();
    if (!gd || !GDK_IS_X11_DISPLAY(gd) || WindowManagerRuns()) return false;
    Display* d = GDK_DISPLAY_XDISPLAY(gd);
    Window focus = None;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    return focus == None || focus == DefaultRootWindow(d);
}

// On the hiding of every window: a dialog or message box that has the
// focus hands it back to the shown window it is transient for (also when
// it closes before the toolkit has seen the focus arrive: a key pressed
// at once after it opened closed it). The request
// goes out once the hiding is done, and again when the window manager then
// gives the focus to one of the owner's own owners (xfwm4 does so some time
// after the window has gone).
gboolean OnWindowHidden(GSignalInvocationHint*, guint count, const GValue* values, gpointer data) {
    GtkWindow* window = WindowOf(count, values);
    if (!window) return TRUE;
    GtkWindow* owner = gtk_window_get_transient_for(window);
    if (!owner || gtk_window_get_window_type(window) != GTK_WINDOW_TOPLEVEL ||
        !(gtk_window_is_active(window) || XFocusInside(window) || XFocusLost()) ||
        !gtk_widget_get_mapped(GTK_WIDGET(owner)))
        return TRUE;
    auto* s = static_cast<FocusReturn::State*>(data);
    s->SetOwner(owner);
    s->PresentSoon();
    return TRUE;
}

// True when the keys go to a window of this program: the X input focus is
// on one of its windows, or it follows the pointer (no window manager has
// set it).
bool FocusInProgram() {
    return XFocusWithin(
        [](GdkDisplay* gd, Window w) { return gdk_x11_window_lookup_for_display(gd, w) != nullptr; }, true);
}

// On the mapping of every window: a modal dialog or message box opened
// while the program has the focus takes it. A window manager does so
// itself; without one the focus stayed on the window below, the dialog
// had the keys only through the toolkit's grab, and there Tab went no
// further than a choice list.
gboolean OnWindowMapped(GSignalInvocationHint*, guint count, const GValue* values, gpointer data) {
    GtkWindow* window = WindowOf(count, values);
    if (!window || gtk_window_get_window_type(window) != GTK_WINDOW_TOPLEVEL || !gtk_window_get_modal(window) ||
        gtk_window_is_active(window))
        return TRUE;
    if (!gtk_window_get_transient_for(window) || !FocusInProgram()) return TRUE;
    auto* s = static_cast<FocusReturn::State*>(data);
    s->SetOwner(window);
    s->PresentSoon();
    return TRUE;
}

// The modal dialog or message box that runs now: the last shown of the
// modal windows on the screen (one opened from another comes after it);
// null for none.
GtkWindow* RunningModal() {
    GtkWindow* found = nullptr;
    GList* tops = gtk_window_list_toplevels();  // oldest first
    for (GList* l = tops; l; l = l->next) {
        GtkWindow* w = GTK_WINDOW(l->data);
        if (gtk_window_get_window_type(w) == GTK_WINDOW_TOPLEVEL && gtk_window_get_modal(w) &&
            gtk_widget_get_mapped(GTK_WIDGET(w)))
            found = w;
    }
    g_list_free(tops);
    return found;
}

// On the focus coming to a window: the owner waiting for it has it, or
// another window has come up and taken it (the owner waits no longer), or
// the window manager has passed it to one of the owner's owners (the owner
// asks for it again). A window below the modal dialog that runs reads no
// key: when the window manager gives it the focus (xfwm4 does, after
// another program's window over the dialog has closed), the dialog asks
// for it, else every key was lost until a click.
gboolean OnWindowFocused(GSignalInvocationHint*, guint count, const GValue* values, gpointer data) {
    auto* s = static_cast<FocusReturn::State*>(data);
    GtkWindow* window = WindowOf(count, values);
    if (!window) return TRUE;
    if (GtkWindow* modal = RunningModal(); modal && modal != window && OwnerOf(window, modal)) {
        s->SetOwner(modal);
        s->PresentSoon();
        return TRUE;
    }
    if (!s->owner) return TRUE;
    // Without a window manager, while the focus is on the root the window
    // under the pointer gets the keys and the toolkit takes it for focused:
    // that lasts only while the pointer stays, so the owner still asks.
    if (!WindowManagerRuns() && !XFocusInside(window)) {
        s->PresentSoon();
        return TRUE;
    }
    if (window != s->owner && OwnerOf(window, s->owner)) s->PresentSoon();
    else s->SetOwner(nullptr);
    return TRUE;
}

} // namespace

bool XFocusOnOrInside(unsigned long xwindow) {
    const Window mine = xwindow;
    return mine != None && XFocusWithin([mine](GdkDisplay*, Window w) { return w == mine; }, false);
}

FocusReturn::FocusReturn() : m_state(std::make_unique<State>()) {
    m_state->hiddenHook = g_signal_add_emission_hook(g_signal_lookup("hide", GTK_TYPE_WIDGET), 0, OnWindowHidden,
                                                     m_state.get(), nullptr);
    m_state->focusHook = g_signal_add_emission_hook(g_signal_lookup("focus-in-event", GTK_TYPE_WIDGET), 0,
                                                    OnWindowFocused, m_state.get(), nullptr);
    m_state->mappedHook = g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, OnWindowMapped,
                                                     m_state.get(), nullptr);
}

FocusReturn::~FocusReturn() {
    g_signal_remove_emission_hook(g_signal_lookup("hide", GTK_TYPE_WIDGET), m_state->hiddenHook);
    g_signal_remove_emission_hook(g_signal_lookup("focus-in-event", GTK_TYPE_WIDGET), m_state->focusHook);
    g_signal_remove_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), m_state->mappedHook);
    if (m_state->idle) g_source_remove(m_state->idle);
    m_state->SetOwner(nullptr);
}
#else
struct FocusReturn::State {};
FocusReturn::FocusReturn() : m_state(std::make_unique<State>()) {}
FocusReturn::~FocusReturn() = default;
#endif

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

#ifdef __WXGTK__
namespace {

// The text of a combo box's list item: the first text column of the row
// its cell view shows.
std::string CellViewText(GtkCellView* view) {
    std::string text;
    GtkTreeModel* model = gtk_cell_view_get_model(view);
    GtkTreePath* path = gtk_cell_view_get_displayed_row(view);
    GtkTreeIter iter;
    if (model && path && gtk_tree_model_get_iter(model, &iter, path)) {
        for (int c = 0; c < gtk_tree_model_get_n_columns(model) && text.empty(); ++c) {
            if (gtk_tree_model_get_column_type(model, c) != G_TYPE_STRING) continue;
            gchar* value = nullptr;
            gtk_tree_model_get(model, &iter, c, &value, -1);
            if (value) text = value;
            g_free(value);
        }
    }
    if (path) gtk_tree_path_free(path);
    return text;
}

} // namespace
#endif

std::vector<PopupMenuItem> OpenPopupMenuItems() {
    std::vector<PopupMenuItem> out;
#ifdef __WXGTK__
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l; l = l->next) {
        GtkWidget* win = GTK_WIDGET(l->data);
        GtkWidget* menu = GTK_IS_BIN(win) ? gtk_bin_get_child(GTK_BIN(win)) : nullptr;
        if (!gtk_widget_get_visible(win) || !menu || !GTK_IS_MENU(menu)) continue;
        GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
        for (GList* i = items; i; i = i->next) {
            GtkWidget* item = GTK_WIDGET(i->data);
            if (!GTK_IS_MENU_ITEM(item) || GTK_IS_SEPARATOR_MENU_ITEM(item)) continue;
            PopupMenuItem e;
            GtkWidget* label = gtk_bin_get_child(GTK_BIN(item));
            if (label && GTK_IS_LABEL(label)) e.label = gtk_label_get_text(GTK_LABEL(label));
            else if (label && GTK_IS_CELL_VIEW(label)) e.label = CellViewText(GTK_CELL_VIEW(label));
            G_GNUC_BEGIN_IGNORE_DEPRECATIONS
            GtkWidget* image =
                GTK_IS_IMAGE_MENU_ITEM(item) ? gtk_image_menu_item_get_image(GTK_IMAGE_MENU_ITEM(item)) : nullptr;
            G_GNUC_END_IGNORE_DEPRECATIONS
            GtkAllocation a;
            if (image && gtk_widget_get_mapped(image)) {
                gtk_widget_get_allocation(image, &a);
                e.icon = wxSize(a.width, a.height);
            }
            e.enabled = gtk_widget_is_sensitive(item);
            gtk_widget_get_allocation(item, &a);
            int x = 0, y = 0;
            if (GdkWindow* g = gtk_widget_get_window(item)) gdk_window_get_origin(g, &x, &y);
            e.screen = wxRect(x + a.x, y + a.y, a.width, a.height);
            out.push_back(e);
        }
        g_list_free(items);
    }
    g_list_free(tops);
#endif
    return out;
}
