#include "app/analysis/ui/TAPrintDialog.h"

CTAPrintDialog::CTAPrintDialog(wxWindow* parent, int mode) : m_pParent(parent), m_nMode(mode)
{
    m_data.EnableSelection(true);
    m_data.EnablePageNumbers(true);
    m_data.SetSelection(false);
}

bool CTAPrintDialog::Print(wxPrintout& printout, const std::function<void(const wxPrintDialogData*)>& useData)
{
    wxPrinter printer(&m_data);
    useData(&printer.GetPrintDialogData());
    const bool printed = printer.Print(m_pParent, &printout, true);
    useData(nullptr);
    m_data = printer.GetPrintDialogData();
    return printed;
}
