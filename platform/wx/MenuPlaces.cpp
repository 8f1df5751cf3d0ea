/*
 * Finds a menu by title and the index where a view can insert its own items.
 */
#include "platform/wx/MenuPlaces.h"

#include <wx/menu.h>

namespace platform::wx {

wxMenu* MenuTitled(wxMenuBar* bar, const char* title)
{
    const int at = bar ? bar->FindMenu(title) : wxNOT_FOUND;
    // The signed result is tested before the cast, since not-found is negative.
    return at == wxNOT_FOUND ? nullptr : bar->GetMenu(static_cast<size_t>(at));
}

size_t FirstSeparator(const wxMenu& menu)
{
    const wxMenuItemList& items = menu.GetMenuItems();
    for (size_t i = 0; i < items.GetCount(); ++i)
        if (items[i]->IsSeparator())
            return i;
    return items.GetCount();
}

} // namespace platform::wx
