#include "widgets/fonts.h"

wxFont UiFont(int points, bool bold, FontFace face) {
    return wxFont(points, face == FontFace::Roman ? wxFONTFAMILY_ROMAN : wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL,
                  bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
}
