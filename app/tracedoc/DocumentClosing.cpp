#include "app/tracedoc/DocumentClosing.h"

#include "app/tracedoc/TransfersDoc.h"

#include <wx/docview.h>

namespace docclose {

bool IsSavingInBackground(const wxDocument* doc)
{
    const auto* trace = dynamic_cast<const CTransfersDoc*>(doc);
    return trace && trace->IsWritingInBackground();
}

bool CloseUnlessSaving(wxDocManager& docs, wxDocument* doc)
{
    if (!doc)
        return true;
    if (IsSavingInBackground(doc))
        return false;
    return docs.CloseDocument(doc, true);
}

} // namespace docclose
