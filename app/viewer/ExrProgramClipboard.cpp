// The program canvas's paste: the clipboard's items read through the item
// clipboard's checked reader, judged and placed by exrpaste, then shown.
#include "app/exerciser/ExrProgramPaste.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/viewer/ExrProgramPane.h"
#include "app/viewer/ItemClipboard.h"
#include "platform/Clipboard.h"
#include "platform/MessageBox.h"

#include <wx/docview.h>
#include <wx/utils.h>

bool CExrProgramWnd::CanPasteItems()
{
    return itemclipboard::CanPaste(platform::GetClipboard());
}

// Works in three stages: read the clipboard into items, turn them into records, let exrpaste place
// them and refill the rows.
void CExrProgramWnd::Paste(BOOL after)
{
    CExrProgramPane* pane = m_pProgramPane;
    CTransferList* list = GetProgramList();
    if (!pane || !list)
        return;
    EndEditing();
    std::vector<itemclipboard::SReadItem> items;
    {
        wxBusyCursor busy;
        m_selection.Clear();
        // The clipboard is read once and let go before anything is shown.
        const std::optional<platform::ClipboardBytes> data = platform::GetClipboard().GetData(itemclipboard::kFormatName);
        // Without data in the item format, items stays empty and the paste runs on with no
        // records.
        if (data) {
            itemclipboard::SReadResult read = itemclipboard::ReadItems(*data);
            // A refused read returns before the rows are cleared, so the program's list is left as
            // it was.
            if (!read.ok) {
                platform::ShowMessageBox(read.error.c_str(), exrpaste::kWarningTitle, MB_OK | MB_ICONWARNING);
                return;
            }
            items = std::move(read.items);
        }
    }
    // The records only borrow pointers from items, so items must stay alive and unchanged until
    // exrpaste::Paste returns.
    std::vector<exrpaste::SRecord> records;
    records.reserve(items.size());
    for (const itemclipboard::SReadItem& item : items) {
        exrpaste::SRecord r;
        r.level = static_cast<int>(item.kind);
        r.packet = item.packet.get();
        r.transaction = item.transaction.get();
        r.split = item.split.get();
        r.transfer = item.transfer.get();
        records.push_back(r);
    }
    exrpaste::STarget target;
    target.list = list;
    target.builder = &m_builder;
    target.history = &m_history;
    target.programSpeed = pane->GetProgramSpeed();
    target.emulationProgram = pane->IsDeviceEmulationProgram() != FALSE;
    target.editorKind = pane->GetEditorKind();
    target.autoRefresh = m_builder.IsAutoRefresh() != FALSE;
    // Stands in when the pane has no project settings: speedCode then points at this local copy,
    // and anything written through it ends with this call.
    DWORD ownCode = m_builder.GetSpeedCode();
    CAnalPrjSettings* settings = pane->GetProjectSettings();
    target.speedCode = settings ? &settings->m_dwSpeedItemCode : &ownCode;
    exrpaste::SResult result;
    {
        wxBusyCursor busy;
        // The rows are cleared before the list changes and filled again below whatever the result,
        // so a refused paste gets its rows back too.
        pane->ClearRows();
        result = exrpaste::Paste(target, records, m_current, after != FALSE);
    }
    if (result.added > 0) {
        if (wxDocument* doc = GetDocument())
            doc->Modify(true);
        pane->EnableUndoRedo();
    }
    pane->FillRows(TRUE, FALSE);
    // A negative scrollTo means there is no place to show.
    if (result.scrollTo >= 0) {
        CTracePosition position = exreditor::ProgramPosition(result.scrollTo);
        position.SetSplitIndex(0);
        pane->ShowPosition(position, 0);
    }
    // Tested apart from added, so a paste that placed some items can still report a refusal.
    if (result.refused)
        platform::ShowMessageBox(result.Message().c_str(), exrpaste::kWarningTitle, MB_OK);
}
