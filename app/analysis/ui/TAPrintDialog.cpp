#include "app/analysis/ui/TAPrintDialog.h"

#ifdef __WXGTK__
#include <gtk/gtk.h>
#include <wx/gtk/print.h>
#endif

namespace {

#ifdef __WXGTK__
// GTK's print dialog, as it is shown: its "Selection" choice offered and
// available.
gboolean offerTimingSelection(GSignalInvocationHint*, guint count, const GValue* values, gpointer)
{
    if (count < 1)
        return TRUE;
    GObject* widget = G_OBJECT(g_value_get_object(&values[0]));
    const GType dialogType = g_type_from_name("GtkPrintUnixDialog");
    if (widget && dialogType && g_type_is_a(G_OBJECT_TYPE(widget), dialogType))
        g_object_set(widget, "support-selection", TRUE, "has-selection", TRUE, nullptr);
    return TRUE;
}

// The print job's range as the dialog left it.
bool timingJobPrintsSelection(const wxPrintData& data)
{
    auto* native = wxDynamicCast(data.GetNativeData(), wxGtkPrintNativeData);
    GtkPrintOperation* job = native ? native->GetPrintJob() : nullptr;
    GtkPrintSettings* settings = job ? gtk_print_operation_get_print_settings(job) : nullptr;
    return settings && gtk_print_settings_get_print_pages(settings) == GTK_PRINT_PAGES_SELECTION;
}
#endif

} // namespace

CTAPrintDialog::CTAPrintDialog(wxWindow* parent, int mode) : m_pParent(parent), m_nMode(mode)
{
    m_data.EnableSelection(true);
    m_data.EnablePageNumbers(true);
    m_data.SetSelection(false);
}

bool CTAPrintDialog::IsSelection()
{
#ifdef __WXGTK__
    // The job shares the dialog data's printer settings while it runs.
    if (timingJobPrintsSelection(m_data.GetPrintData()))
        m_bSelection = true;
#endif
    return m_bSelection || m_data.GetSelection();
}

bool CTAPrintDialog::Print(wxPrintout& printout)
{
    m_bSelection = false;
    wxPrinter printer(&m_data);
#ifdef __WXGTK__
    // Only while this dialog is up: every widget shown meanwhile passes by.
    const guint show = g_signal_lookup("show", GTK_TYPE_WIDGET);
    const gulong hook = g_signal_add_emission_hook(show, 0, offerTimingSelection, nullptr, nullptr);
#endif
    const bool printed = printer.Print(m_pParent, &printout, true);
#ifdef __WXGTK__
    g_signal_remove_emission_hook(show, hook);
#endif
    m_data = printer.GetPrintDialogData();
    return printed;
}
