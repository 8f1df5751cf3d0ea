// The Ostrelva program.
#include "app/shell/GuiApp.h"

wxIMPLEMENT_APP(COstrelvaWxApp);
