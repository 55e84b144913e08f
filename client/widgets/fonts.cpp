#include "widgets/fonts.h"

#include <string>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace {

#ifdef __WXGTK__
// The theme's paddings and minimum heights are those of a desktop with
// large controls: a button of 46 x 23 or a combo box of 90 x 20 would show
// a cut label or none. These give the classic metrics: a 1-pixel frame,
// 1 or 2 pixels of padding, no minimum size beyond the content.
const char kCompactControls[] =
    "button { padding: 1px 2px; min-height: 0; min-width: 0; }\n"
    "combobox button.combo { padding: 0 2px; min-height: 0; min-width: 0; }\n"
    "combobox arrow { min-width: 12px; min-height: 12px; }\n"
    "combobox cellview { min-height: 0; }\n"
    "entry { padding: 0 3px; min-height: 0; }\n"
    "checkbutton, radiobutton { padding: 0; min-height: 0; }\n"
    "check, radio { min-width: 12px; min-height: 12px; }\n";
#endif

} // namespace

const char* FontFaceName(FontFace face) { return face == FontFace::Roman ? "Liberation Serif" : "Liberation Sans"; }

wxFont UiFont(int points, bool bold, FontFace face) {
    return wxFont(wxFontInfo(points)
                      .Family(face == FontFace::Roman ? wxFONTFAMILY_ROMAN : wxFONTFAMILY_SWISS)
                      .FaceName(FontFaceName(face))
                      .Bold(bold));
}

void InitUiDefaults() {
#ifdef __WXGTK__
    static bool done = false;
    if (done) return;
    done = true;
    const std::string font = std::string(FontFaceName(FontFace::Default)) + " " + std::to_string(kUiPoints);
    GtkSettings* settings = gtk_settings_get_default();
    if (settings) {
        // GTK 3 hides the images of menu items unless this is set.
        g_object_set(settings, "gtk-font-name", font.c_str(), "gtk-menu-images", TRUE, nullptr);
    }
    GdkScreen* screen = gdk_screen_get_default();
    if (screen) {
        GtkCssProvider* css = gtk_css_provider_new();
        gtk_css_provider_load_from_data(css, kCompactControls, -1, nullptr);
        gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(css),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_unref(css);
    }
#endif
}
