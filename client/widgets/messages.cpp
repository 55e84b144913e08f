#include "widgets/messages.h"

#include <wx/msgdlg.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include "widgets/text.h"

#ifdef __WXGTK__
namespace {

// Room beside the caption in a window manager's title bar: the window's
// icon and its three buttons, with their spacing, and a margin.
constexpr int kTitleBarRoom = 150;

// GTK sizes a message box by its text alone, and a short text under a long
// caption left the title bar room for "Cre... hive" only: the box is made
// wide enough for its caption when it is realized, before it is placed.
gboolean WidenForCaption(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
    if (count < 1) return TRUE;
    GObject* object = static_cast<GObject*>(g_value_get_object(&values[0]));
    if (!object || !GTK_IS_MESSAGE_DIALOG(object)) return TRUE;
    GtkWidget* box = GTK_WIDGET(object);
    const gchar* title = gtk_window_get_title(GTK_WINDOW(box));
    if (!title || !*title) return TRUE;
    PangoLayout* layout = gtk_widget_create_pango_layout(box, title);
    PangoContext* context = pango_layout_get_context(layout);
    PangoFontDescription* bold = pango_font_description_copy(pango_context_get_font_description(context));
    // Title bars draw it bold and larger than the text of the box.
    pango_font_description_set_weight(bold, PANGO_WEIGHT_BOLD);
    pango_font_description_set_size(bold, pango_font_description_get_size(bold) * 5 / 4);
    pango_layout_set_font_description(layout, bold);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    pango_font_description_free(bold);
    g_object_unref(layout);
    int requested = -1;
    gtk_widget_get_size_request(box, &requested, nullptr);
    if (width + kTitleBarRoom > requested) gtk_widget_set_size_request(box, width + kTitleBarRoom, -1);
    return TRUE;
}

} // namespace
#endif

int ShowMessage(const std::string& text, const std::string& caption, long style, wxWindow* parent) {
#ifdef __WXGTK__
    const guint realize = g_signal_lookup("realize", GTK_TYPE_WIDGET);
    const gulong hook = g_signal_add_emission_hook(realize, 0, WidenForCaption, nullptr, nullptr);
    const int answer = wxMessageBox(ToUi(text), ToUi(caption), style, parent);
    g_signal_remove_emission_hook(realize, hook);
    return answer;
#else
    return wxMessageBox(ToUi(text), ToUi(caption), style, parent);
#endif
}
