#include "desktop.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include "app/model/appstate.h"
#include "app/mainwnd.h"
#include "guards.h"
#include "gui_support.h"
#include "platform/platform.h"
#include "tables/tableswnd.h"
#include "tempdir.h"
#include "trends/trends.h"
#include "widgets/windows.h"

// Last: Xlib's macros (None, Status, ...) would clash with names above.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xatom.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace desk {

namespace {

Display* XDisplay() { return gdk_x11_get_default_xdisplay(); }

int64_t NowMs() { return platform::MonotonicMicros() / 1000; }

// The window a property of w names, or None.
Window WindowProperty(Window w, Atom property) {
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window found = None;
    GdkDisplay* gd = gdk_display_get_default();
    gdk_x11_display_error_trap_push(gd);  // w may be gone
    if (XGetWindowProperty(XDisplay(), w, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
            Success &&
        count == 1 && data)
        found = *reinterpret_cast<Window*>(data);
    gdk_x11_display_error_trap_pop_ignored(gd);
    if (data) XFree(data);
    return found;
}

Window XWindowOf(GtkWidget* widget) {
    GdkWindow* g = widget ? gtk_widget_get_window(widget) : nullptr;
    return g ? GDK_WINDOW_XID(g) : None;
}

Window XWindowOf(wxWindow* w) { return w ? XWindowOf(w->GetHandle()) : None; }

// The window's ancestor that is a child of the root: the window itself
// without a window manager, the frame the window manager put around it
// with one.
Window TopOf(Window w) {
    Display* d = XDisplay();
    const Window rootWindow = DefaultRootWindow(d);
    GdkDisplay* gd = gdk_display_get_default();
    gdk_x11_display_error_trap_push(gd);
    while (w != None) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(d, w, &root, &parent, &children, &n)) {
            w = None;
            break;
        }
        if (children) XFree(children);
        if (parent == rootWindow) break;
        w = parent;
    }
    gdk_x11_display_error_trap_pop_ignored(gd);
    return w;
}

// The children of the root, lowest first.
std::vector<Window> StackingOrder() {
    Display* d = XDisplay();
    XSync(d, False);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    std::vector<Window> out;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) out.assign(children, children + n);
    if (children) XFree(children);
    return out;
}

bool Viewable(Window w) {
    XWindowAttributes a;
    GdkDisplay* gd = gdk_display_get_default();
    gdk_x11_display_error_trap_push(gd);
    const bool ok = XGetWindowAttributes(XDisplay(), w, &a) && a.map_state == IsViewable;
    gdk_x11_display_error_trap_pop_ignored(gd);
    return ok;
}

// The tops (see TopOf) of the program's windows on the screen that a
// person sees as windows: not the popup menus and tooltips.
std::vector<Window> ProgramTops() {
    std::vector<Window> out;
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l; l = l->next) {
        GtkWidget* win = GTK_WIDGET(l->data);
        if (!gtk_widget_get_mapped(win) || gtk_window_get_window_type(GTK_WINDOW(win)) != GTK_WINDOW_TOPLEVEL)
            continue;
        const Window top = TopOf(XWindowOf(win));
        if (top != None && Viewable(top)) out.push_back(top);
    }
    g_list_free(tops);
    return out;
}

int StackIndex(const std::vector<Window>& order, Window w) {
    const auto it = std::find(order.begin(), order.end(), w);
    return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

// When each open popup menu was first seen: a menu ignores a release of
// the button within half a second of its opening.
std::map<GtkWidget*, int64_t>& MenusSeen() {
    static std::map<GtkWidget*, int64_t> seen;
    return seen;
}

GtkWidget* OpenMenuWidget() {
    GtkWidget* found = nullptr;
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l; l = l->next) {
        GtkWidget* win = GTK_WIDGET(l->data);
        GtkWidget* child = GTK_IS_BIN(win) ? gtk_bin_get_child(GTK_BIN(win)) : nullptr;
        if (gtk_widget_get_mapped(win) && child && GTK_IS_MENU(child)) found = child;
    }
    g_list_free(tops);
    return found;
}

// Ends what a script left open, innermost first: menus, message boxes,
// modal dialogs. False when nothing was open.
bool CloseWhatIsOpen() {
    if (DismissPopupMenu()) return true;
    bool closed = false;
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l; l = l->next) {
        GtkWidget* win = GTK_WIDGET(l->data);
        if (GTK_IS_MESSAGE_DIALOG(win) && gtk_widget_get_visible(win)) {
            gtk_dialog_response(GTK_DIALOG(win), GTK_RESPONSE_CANCEL);
            closed = true;
        }
    }
    g_list_free(tops);
    if (closed) return true;
    for (auto it = wxTopLevelWindows.rbegin(); it != wxTopLevelWindows.rend(); ++it) {
        auto* d = dynamic_cast<wxDialog*>(*it);
        if (d && d->IsModal()) {
            d->EndModal(wxID_CANCEL);
            return true;
        }
    }
    return false;
}

// What is open on the screen, for a failure's message.
std::string Describe() {
    std::string out;
    for (wxWindow* w : wxTopLevelWindows) {
        auto* t = dynamic_cast<wxTopLevelWindow*>(w);
        if (!t || !t->IsShownOnScreen()) continue;
        auto* d = dynamic_cast<wxDialog*>(w);
        out += std::string(out.empty() ? "" : ", ") + (d && d->IsModal() ? "modal " : "") + "\"" +
               t->GetTitle().utf8_string() + "\"" + (InFront(t) ? " in front" : "") + (HasFocus(t) ? " focused" : "");
    }
    {
        // Where the X input focus is when no window above has it.
        Window focus = None;
        int revert = 0;
        XGetInputFocus(XDisplay(), &focus, &revert);
        if (focus == None) out += ", no X focus";
        else if (focus == PointerRoot) out += ", the X focus follows the pointer";
        else if (focus == DefaultRootWindow(XDisplay())) out += ", the X focus on the root window";
    }
    if (wxWindow* f = wxWindow::FindFocus())
        out += std::string(", keys go to ") + f->GetClassInfo()->GetClassName() + " \"" + f->GetLabel().utf8_string() + "\"";
    const MessageBox box = OpenMessageBox();
    if (box.open) out += ", message box \"" + box.text + "\"";
    const std::vector<PopupMenuItem> items = OpenPopupMenuItems();
    if (!items.empty()) {
        // Its items where they lie, and the pointer: a click meant for an
        // item that missed shows here.
        out += ", a popup menu:";
        for (const PopupMenuItem& e : items)
            out += " \"" + e.label + "\"" + (e.enabled ? "" : " greyed") + " at " + std::to_string(e.screen.x) + "," +
                   std::to_string(e.screen.y) + " " + std::to_string(e.screen.width) + "x" +
                   std::to_string(e.screen.height) + ";";
        const wxPoint pointer = wxGetMousePosition();
        out += " the pointer at " + std::to_string(pointer.x) + "," + std::to_string(pointer.y);
        // A window stacked over the menu takes the clicks meant for it.
        GtkWidget* menu = OpenMenuWidget();
        GdkWindow* gw = menu ? gtk_widget_get_window(gtk_widget_get_toplevel(menu)) : nullptr;
        if (gw) {
            const std::vector<Window> order = StackingOrder();
            if (StackIndex(order, gdk_x11_window_get_xid(gw)) + 1 < static_cast<int>(order.size()))
                out += ", a window stacked over the menu";
        }
    }
    return out.empty() ? "no window on the screen" : "on the screen: " + out;
}

// Two one-shot timers taking turns: each tick arms the other before it
// acts, so the script goes on while an action waits in a modal loop (a
// timer does not fire again while its own handler runs). A tick that
// returns arms the other again from then: however long the tick took, the
// loop gets its time for what ranks below timers (drawing above all).
class Ticker {
public:
    explicit Ticker(std::function<void()> tick) : m_tick(std::move(tick)) {
        for (int i = 0; i < 2; ++i)
            m_timers[i].Bind(wxEVT_TIMER, [this, i](wxTimerEvent&) {
                if (m_stopped) return;
                wxTimer& next = m_timers[1 - i];
                next.StartOnce(kPeriodMs);
                m_tick();
                // Not when it has fired meanwhile (in a loop the tick
                // opened): it has armed this one, which carries on.
                if (!m_stopped && next.IsRunning()) next.StartOnce(kPeriodMs);
            });
    }
    void Start() { m_timers[0].StartOnce(kPeriodMs); }
    void Stop() {
        m_stopped = true;
        for (wxTimer& t : m_timers) t.Stop();
    }

private:
    static constexpr int kPeriodMs = 10;
    std::function<void()> m_tick;
    wxTimer m_timers[2];
    bool m_stopped = false;
};

} // namespace

bool WindowManagerRuns() {
    const Atom check = XInternAtom(XDisplay(), "_NET_SUPPORTING_WM_CHECK", False);
    const Window w = WindowProperty(DefaultRootWindow(XDisplay()), check);
    return w != None && WindowProperty(w, check) == w;
}

Script& Script::Do(std::function<void()> act) {
    Step s;
    s.act = std::move(act);
    m_steps.push_back(std::move(s));
    return *this;
}

Script& Script::Until(std::string what, std::function<bool()> holds, int timeoutMs) {
    Step s;
    s.what = std::move(what);
    s.holds = std::move(holds);
    s.timeoutMs = timeoutMs;
    m_steps.push_back(std::move(s));
    return *this;
}

Script& Script::Retry(std::string what, std::function<void()> act, std::function<bool()> done, int retryMs) {
    return Until(std::move(what), [act, done, retryMs, last = int64_t(-1)]() mutable {
        if (last >= 0 && done()) return true;
        if (last < 0 || NowMs() - last >= retryMs) {
            act();
            last = NowMs();
        }
        return false;
    });
}

Script& Script::TypeInto(std::function<wxWindow*()> field, std::string text) {
    Do([field] { ClickOn(field()); });
    // Keys overtake a click that a window manager holds on to first.
    Until("the field clicked into has the focus", [field] { return Focused(field()); });
    Do([text] {
        Key('A', wxMOD_CONTROL);
        Type(text);
    });
    // What the operator typed can be read: the field's line is whole.
    Until("the field shows its line whole", [field] {
        const std::vector<std::string> cut = guitest::LabelsThatDoNotFit(field());
        return cut.empty();
    });
    return *this;
}

bool Script::Run() {
    wxGUIEventLoop loop;
    size_t next = 0;
    int64_t deadline = -1;  // of the wait in progress
    bool failed = false, ending = false;
    int64_t endBy = 0;
    // While a wait is asked: a wait that acts (Retry, a click that lets the
    // toolkit see the pointer move) may run the event loop a moment, and the
    // ticks meanwhile leave the steps alone, unless the wait is held up in a
    // loop of its own (a dialog its click opened).
    int64_t askingSince = -1;
    Ticker* self = nullptr;
    Ticker ticker([&] {
        if (askingSince >= 0 && NowMs() - askingSince < 1000) return;
        if (ending) {
            if (CloseWhatIsOpen()) return;
            // Every loop a step opened has ended: the script's own ends.
            if (wxEventLoopBase::GetActive() == &loop || NowMs() > endBy) {
                self->Stop();
                if (loop.IsRunning()) loop.Exit();
            }
            return;
        }
        while (next < m_steps.size()) {
            Step& s = m_steps[next];
            if (s.act) {
                // The next tick goes on, also while the act waits in a
                // loop of its own.
                ++next;
                deadline = -1;
                s.act();
                return;
            }
            if (deadline < 0) deadline = NowMs() + s.timeoutMs;
            const size_t asked = next;
            askingSince = NowMs();
            const bool held = s.holds();
            askingSince = -1;
            if (next != asked) return;  // the steps went on meanwhile
            if (held) {
                ++next;
                deadline = -1;
                continue;
            }
            if (NowMs() > deadline) {
                // The last wait that held, for where the script had got to.
                std::string after;
                for (size_t i = next; i-- > 0;)
                    if (!m_steps[i].act) {
                        after = " after \"" + m_steps[i].what + "\"";
                        break;
                    }
                ADD_FAILURE() << "waited " << s.timeoutMs << " ms in vain at step " << next + 1 << after << ": " << s.what << " (" << Describe() << ")";
                failed = true;
                break;
            }
            return;
        }
        ending = true;
        endBy = NowMs() + 10000;
    });
    self = &ticker;
    ticker.Start();
    loop.Run();
    ticker.Stop();
    return !failed && next == m_steps.size();
}

bool WaitUntil(const std::function<bool()>& holds, int timeoutMs) { return guitest::WaitUntil(holds, timeoutMs); }

// Input goes through the XTest extension of the display, as a person's
// does through the devices.
namespace {

void Flush() { XFlush(XDisplay()); }

void Button(int button, bool down) {
    XTestFakeButtonEvent(XDisplay(), static_cast<unsigned>(button), down ? True : False, CurrentTime);
}

void KeySym(unsigned long sym, bool down) {
    const KeyCode code = XKeysymToKeycode(XDisplay(), sym);
    if (code != 0) XTestFakeKeyEvent(XDisplay(), code, down ? True : False, CurrentTime);
}

// The key of a wx key code: the special keys the tests use, else the
// character itself.
unsigned long SymOf(int keyCode) {
    switch (keyCode) {
    case WXK_RETURN: return XK_Return;
    case WXK_ESCAPE: return XK_Escape;
    case WXK_TAB: return XK_Tab;
    case WXK_BACK: return XK_BackSpace;
    case WXK_DELETE: return XK_Delete;
    case WXK_LEFT: return XK_Left;
    case WXK_RIGHT: return XK_Right;
    case WXK_UP: return XK_Up;
    case WXK_DOWN: return XK_Down;
    case WXK_PAGEUP: return XK_Prior;
    case WXK_PAGEDOWN: return XK_Next;
    case WXK_HOME: return XK_Home;
    case WXK_END: return XK_End;
    case WXK_MENU: return XK_Menu;
    case WXK_F4: return XK_F4;
    case WXK_F10: return XK_F10;
    case WXK_NUMPAD_SUBTRACT: return XK_KP_Subtract;
    case WXK_NUMPAD_ADD: return XK_KP_Add;
    default: return static_cast<unsigned long>(keyCode >= 'A' && keyCode <= 'Z' ? keyCode - 'A' + 'a' : keyCode);
    }
}

// Presses or releases the modifier keys of wxMOD_ bits.
void Modifiers(int modifiers, bool down) {
    if (modifiers & wxMOD_CONTROL) KeySym(XK_Control_L, down);
    if (modifiers & wxMOD_ALT) KeySym(XK_Alt_L, down);
    if (modifiers & wxMOD_SHIFT) KeySym(XK_Shift_L, down);
}

} // namespace

void MoveTo(const wxPoint& screen) {
    XTestFakeMotionEvent(XDisplay(), -1, screen.x, screen.y, CurrentTime);
    XSync(XDisplay(), False);
    // The program sees the pointer arrive before anything is pressed there
    // (a window manager between them may act on the arrival first).
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_USER_INPUT);
}

void Click(const wxPoint& screen, int button) {
    MoveTo(screen);
    const int xbutton = button == wxMOUSE_BTN_RIGHT ? 3 : button == wxMOUSE_BTN_MIDDLE ? 2 : 1;
    Button(xbutton, true);
    Button(xbutton, false);
    Flush();
}

wxPoint On(wxWindow* window, wxPoint client) {
    if (client == wxDefaultPosition) {
        const wxSize size = window->GetClientSize();
        client = wxPoint(size.x / 2, size.y / 2);
    }
    return window->ClientToScreen(client);
}

void ClickOn(wxWindow* window, wxPoint client) { Click(On(window, client)); }

void RightClickOn(wxWindow* window, wxPoint client) { Click(On(window, client), wxMOUSE_BTN_RIGHT); }

void Drag(wxWindow* window, wxPoint from, wxPoint to) {
    MoveTo(On(window, from));
    Button(1, true);
    const int steps = 8;
    for (int i = 1; i <= steps; ++i)
        MoveTo(On(window, wxPoint(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps)));
    Button(1, false);
    Flush();
}

void Type(const std::string& text) {
    Display* d = XDisplay();
    for (char c : text) {
        const unsigned long sym = c == '\n' ? XK_Return : static_cast<unsigned char>(c);
        const KeyCode code = XKeysymToKeycode(d, sym);
        if (code == 0) {
            ADD_FAILURE() << "no key types '" << c << "'";
            continue;
        }
        // A character on the key's second level needs the shift key.
        const bool shift = XkbKeycodeToKeysym(d, code, 0, 0) != sym;
        if (shift) KeySym(XK_Shift_L, true);
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        if (shift) KeySym(XK_Shift_L, false);
    }
    Flush();
}

void Key(int keyCode, int modifiers) {
    Modifiers(modifiers, true);
    KeySym(SymOf(keyCode), true);
    KeySym(SymOf(keyCode), false);
    Modifiers(modifiers, false);
    Flush();
}

bool Focused(wxWindow* control) {
    wxWindow* top = control ? wxGetTopLevelParent(control) : nullptr;
    GtkWidget* focus = top && top->GetHandle() ? gtk_window_get_focus(GTK_WINDOW(top->GetHandle())) : nullptr;
    GtkWidget* mine = control ? control->GetHandle() : nullptr;
    return focus && mine && (focus == mine || gtk_widget_is_ancestor(focus, mine));
}

bool MenuOpen() { return OpenMenuWidget() != nullptr; }

bool MenuShows(const std::string& label) {
    for (const PopupMenuItem& item : OpenPopupMenuItems())
        if (item.label == label) return true;
    return false;
}

bool ChooseMenuItem(const std::string& label) {
    GtkWidget* menu = OpenMenuWidget();
    if (!menu) return false;
    const auto seen = MenusSeen().emplace(menu, NowMs()).first->second;
    if (NowMs() - seen < 600) return false;
    for (const PopupMenuItem& e : OpenPopupMenuItems()) {
        if (e.label != label) continue;
        if (!e.enabled) return false;
        MenusSeen().erase(menu);
        const wxPoint middle(e.screen.x + e.screen.width / 2, e.screen.y + e.screen.height / 2);
        MoveTo(middle);
        Click(middle);
        return true;
    }
    return false;
}

bool InFront(wxTopLevelWindow* window) {
    if (!window || !window->IsShownOnScreen()) return false;
    const Window mine = TopOf(XWindowOf(window));
    const std::vector<Window> order = StackingOrder();
    const int at = StackIndex(order, mine);
    if (at < 0 || !Viewable(mine)) return false;
    for (Window other : ProgramTops())
        if (other != mine && StackIndex(order, other) > at) return false;
    return true;
}

bool HasFocus(wxTopLevelWindow* window) { return window && HasFocus(XWindowOf(window)); }

bool HasFocus(unsigned long xwindow) { return XFocusOnOrInside(xwindow); }

namespace {

// True when the keys go to one of the program's windows: it has the focus,
// or the focus follows the pointer (on the root: no window manager set
// one, or the focused window is gone) and the pointer is over one of them.
bool FocusInProgram() {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(XDisplay(), &focus, &revert);
    Window under = None;
    if (focus == PointerRoot || focus == DefaultRootWindow(XDisplay())) {
        Window root = 0, child = None;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned int mask = 0;
        XQueryPointer(XDisplay(), DefaultRootWindow(XDisplay()), &root, &child, &rx, &ry, &wx, &wy, &mask);
        under = child;
    }
    bool found = false;
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l && !found; l = l->next) {
        const Window w = XWindowOf(GTK_WIDGET(l->data));
        found = HasFocus(w) || (under != None && TopOf(w) == under);
    }
    g_list_free(tops);
    return found;
}

// True when the keys reach the GTK toplevel: see TakesKeys.
bool TakesKeys(GtkWidget* toplevel) {
    if (!toplevel) return false;
    if (HasFocus(XWindowOf(toplevel))) return true;
    GtkWidget* grab = gtk_grab_get_current();
    return grab && gtk_widget_get_toplevel(grab) == toplevel && FocusInProgram();
}

GtkWidget* MessageBoxWidget() {
    GtkWidget* found = nullptr;
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l; l = l->next)
        if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_mapped(GTK_WIDGET(l->data))) found = GTK_WIDGET(l->data);
    g_list_free(tops);
    return found;
}

} // namespace

bool TakesKeys(wxTopLevelWindow* window) { return window && TakesKeys(window->GetHandle()); }

Script& Script::Press(int keyCode, std::function<wxTopLevelWindow*()> window) {
    Until("the window takes the keys", [window] { return TakesKeys(window()); });
    Do([keyCode] { Key(keyCode); });
    return *this;
}

bool MessageBoxTakesKeys() { return TakesKeys(MessageBoxWidget()); }

Script& Script::AnswerMessageBox() {
    Until("the message box takes the keys", [] { return MessageBoxTakesKeys(); });
    Do([] { Key(WXK_RETURN); });
    return *this;
}

bool StackedAbove(wxTopLevelWindow* upper, wxTopLevelWindow* lower) {
    const std::vector<Window> order = StackingOrder();
    const int u = StackIndex(order, TopOf(XWindowOf(upper)));
    const int l = StackIndex(order, TopOf(XWindowOf(lower)));
    return u >= 0 && l >= 0 && u > l;
}

MessageBox OpenMessageBox() {
    MessageBox box;
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l; l = l->next) {
        GtkWidget* win = GTK_WIDGET(l->data);
        if (!GTK_IS_MESSAGE_DIALOG(win) || !gtk_widget_get_mapped(win)) continue;
        box.open = true;
        gchar* text = nullptr;
        g_object_get(win, "text", &text, nullptr);
        box.text = text ? text : "";
        g_free(text);
        box.xwindow = XWindowOf(win);
        box.transientFor = gtk_window_get_transient_for(GTK_WINDOW(win));
        int x = 0, y = 0;
        gdk_window_get_origin(gtk_widget_get_window(win), &x, &y);
        box.screen = wxRect(x, y, gtk_widget_get_allocated_width(win), gtk_widget_get_allocated_height(win));
    }
    g_list_free(tops);
    return box;
}

bool MessageBoxAbove(const MessageBox& box, wxTopLevelWindow* window) {
    if (!box.open || !window) return false;
    const std::vector<Window> order = StackingOrder();
    const int b = StackIndex(order, TopOf(box.xwindow));
    const int w = StackIndex(order, TopOf(XWindowOf(window)));
    return b >= 0 && w >= 0 && b > w && box.transientFor == static_cast<void*>(window->GetHandle());
}


bool CloseBoxAt(unsigned long xwindow, wxPoint& at) {
    if (!WindowManagerRuns() || xwindow == None) return false;
    // The frame's extents: left, right, top (the title bar), bottom.
    const Atom extents = XInternAtom(XDisplay(), "_NET_FRAME_EXTENTS", False);
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(XDisplay(), xwindow, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) != Success ||
        count != 4 || !data) {
        if (data) XFree(data);
        return false;
    }
    const long* e = reinterpret_cast<const long*>(data);
    const int right = static_cast<int>(e[1]), top = static_cast<int>(e[2]);
    XFree(data);
    XWindowAttributes a;
    int x = 0, y = 0;
    Window child = None;
    if (!XGetWindowAttributes(XDisplay(), xwindow, &a) ||
        !XTranslateCoordinates(XDisplay(), xwindow, DefaultRootWindow(XDisplay()), 0, 0, &x, &y, &child))
        return false;
    // The close box is the last button of the title bar, square, at its
    // right end.
    at = wxPoint(x + a.width - 1 + right - top / 2 - 2, y - top / 2);
    return true;
}

bool CloseBoxOf(wxTopLevelWindow* window, wxPoint& at) { return window && CloseBoxAt(XWindowOf(window), at); }

namespace {

unsigned long FindTitled(Window w, const std::string& title) {
    char* name = nullptr;
    if (XFetchName(XDisplay(), w, &name) && name) {
        const bool match = title == name;
        XFree(name);
        if (match) return w;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    unsigned long found = None;
    if (XQueryTree(XDisplay(), w, &root, &parent, &children, &n))
        for (unsigned int i = 0; i < n && found == None; ++i) found = FindTitled(children[i], title);
    if (children) XFree(children);
    return found;
}

} // namespace

unsigned long FindWindowTitled(const std::string& title) {
    GdkDisplay* gd = gdk_display_get_default();
    gdk_x11_display_error_trap_push(gd);  // windows may go while we look
    const unsigned long w = FindTitled(DefaultRootWindow(XDisplay()), title);
    gdk_x11_display_error_trap_pop_ignored(gd);
    return w != None && Viewable(w) ? w : 0;
}

wxRect PlacedOnScreen(wxTopLevelWindow* window) {
    GtkWidget* widget = window ? window->GetHandle() : nullptr;
    GdkWindow* gdk = widget && gtk_widget_get_mapped(widget) ? gtk_widget_get_window(widget) : nullptr;
    if (!gdk) return wxRect();
    int x = 0, y = 0;
    gdk_window_get_origin(gdk, &x, &y);
    return wxRect(x, y, gdk_window_get_width(gdk), gdk_window_get_height(gdk));
}

wxImage ScreenImage(wxWindow* window) {
    const wxRect r = window->GetScreenRect();
    Display* d = XDisplay();
    XSync(d, False);
    GdkDisplay* gd = gdk_display_get_default();
    gdk_x11_display_error_trap_push(gd);  // a window partly off the screen
    XImage* x = XGetImage(d, DefaultRootWindow(d), r.x, r.y, static_cast<unsigned>(r.width),
                          static_cast<unsigned>(r.height), AllPlanes, ZPixmap);
    gdk_x11_display_error_trap_pop_ignored(gd);
    if (!x) return wxImage();
    wxImage out(r.width, r.height);
    for (int yy = 0; yy < r.height; ++yy)
        for (int xx = 0; xx < r.width; ++xx) {
            const unsigned long p = XGetPixel(x, xx, yy);
            out.SetRGB(xx, yy, (p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff);
        }
    XDestroyImage(x);
    return out;
}

std::pair<int, int> ThumbDrawnAt(wxWindow* scrollBar) {
    // Along the bar's middle row the thumb is the run of pixels that differ
    // from the trough's colour, which the bar's ends show.
    const wxImage img = ScreenImage(scrollBar);
    if (!img.IsOk()) return {-1, -1};
    const int y = img.GetHeight() / 2;
    auto level = [&img, y](int x) { return img.GetRed(x, y) + img.GetGreen(x, y) + img.GetBlue(x, y); };
    const int trough = level(2);
    int first = -1, last = -1;
    for (int x = 2; x < img.GetWidth() - 2; ++x) {
        if (std::abs(level(x) - trough) < 30) continue;
        if (first < 0) first = x;
        last = x;
    }
    return {first, last};
}

int Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, bool quiet) {
    std::vector<char*> args, vars;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& v : env) vars.push_back(const_cast<char*>(v.c_str()));
    vars.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid > 0 ? pid : 0;
    // The child: ended with its parent, also when the parent is killed.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    if (quiet) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
    }
    if (env.empty()) execvp(args[0], args.data());
    else execvpe(args[0], args.data(), vars.data());
    _exit(127);
}

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Program::Guards {
    explicit Guards(const std::string& zone) : tz("TZ", zone) {}
    testsupport::TempDir folder;
    testsupport::EnvGuard tz;
    testsupport::EnvGuard registry{"TRAKVUE_REGISTRY", folder.path() + "/registry.ini"};
};

void Program::SetUp() {
    if (!guitest::HaveDisplay()) GTEST_SKIP() << "no display";
    m_guards = new Guards(zone);
    home = m_guards->folder.path() + "/";
    symlink((std::string(TRAKVUE_PROGRAM_DIR) + "/Res").c_str(), (home + "Res").c_str());
    AppState& s = guitest::FreshAppState(home, {camera1.empty() ? guitest::ClockedStation() + "/cam1" : camera1});
    SaveConfig(s.ProgramFolder(), s.Config());
    FrameTable frames;
    FrameRecord two;
    two.name = "Two bands";
    two.bandCount = 2;
    two.bands[0].params = {"N1: TP101"};
    two.bands[1].params = {"N1: TP101", "N1: PT102"};
    FrameRecord pump;
    pump.name = "Pump";
    pump.bandCount = 1;
    pump.bands[0].params = {"N1: RUN117"};
    FrameRecord levels;
    levels.name = "Levels";
    levels.kind = FRAME_TABLE;
    levels.tableParams = {"N1: TP101", "N1: PT102", "N1: LT104"};
    frames.records = {two, pump, levels};
    ASSERT_TRUE(SaveFrames(s.ProgramFolder(), frames));
    main = new MainWnd(s, "TrakvueDesktop_" + std::to_string(getpid()));
    main->Show();
    ASSERT_TRUE(WaitUntil([this] { return main->IsShownOnScreen() && main->Reconnections() > 0; }))
        << "the main window on the screen, connected";
}

void Program::TearDown() {
    if (main) {
        main->EndWithoutQuestion();
        main->Destroy();
        WaitUntil([] { return wxTopLevelWindows.empty(); }, 2000);
    }
    AppState& s = AppState::Get();
    s.Session().CloseAllDatabases();
    s.OpenFrames() = 0;
    s.OpenDialogs() = 0;
    delete m_guards;
}

void Program::Choose(Script& s, wxWindow* button, const std::string& item) {
    s.Retry("a menu opened by a click", [button] { ClickOn(button); }, [] { return MenuOpen(); });
    s.Until("\"" + item + "\" chosen from the menu", [item] { return ChooseMenuItem(item); });
}

CTrends* Program::Trends() { return main ? main->Trends() : nullptr; }

CTables* Program::Tables() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* t = dynamic_cast<CTables*>(w)) return t;
    return nullptr;
}

} // namespace desk
