// The program canvas's paste: the clipboard's items read through the item
// clipboard's checked reader, judged and placed by exrpaste, then shown.
#include "app/exerciser/ExrProgramPaste.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/exerciser/ui/ExrProgramPane.h"
#include "app/viewer/ItemClipboard.h"
#include "platform/Clipboard.h"
#include "platform/MessageBox.h"

#include <wx/dataobj.h>
#include <wx/dnd.h>
#include <wx/docview.h>
#include <wx/utils.h>

bool CExrProgramWnd::CanPasteItems()
{
    return itemclipboard::CanPaste(platform::GetClipboard());
}

namespace {

// Rows dragged from a trace window (the item format) dropped on the canvas:
// on its top edge they go to the program's head, anywhere below it after the
// current transfer, as the paste places them.
class CItemDropTarget : public wxDropTarget
{
public:
    // The drop target takes ownership of the data object, whose format is the one Paste reads from
    // the clipboard.
    explicit CItemDropTarget(CExrProgramWnd& canvas)
        : wxDropTarget(new wxCustomDataObject(wxDataFormat(itemclipboard::kFormatName))), m_canvas(canvas)
    {
    }
    wxDragResult OnDragOver(wxCoord, wxCoord, wxDragResult) override { return wxDragCopy; }
    wxDragResult OnData(wxCoord, wxCoord y, wxDragResult) override
    {
        // GetData brings the dropped bytes into the data object, so it has to succeed before they
        // are read.
        if (!GetData())
            return wxDragNone;
        const auto* data = static_cast<wxCustomDataObject*>(GetDataObject());
        const auto* bytes = static_cast<const BYTE*>(data->GetData());
        platform::ClipboardBytes copy;
        if (bytes)
            copy.assign(bytes, bytes + data->GetSize());
        m_canvas.DropItems(std::move(copy), y);
        return wxDragCopy;
    }

private:
    CExrProgramWnd& m_canvas;
};

} // namespace

void CExrProgramWnd::AcceptItemDrops()
{
    // The window owns the target once it is set; a second call keeps the first one.
    if (!GetDropTarget())
        SetDropTarget(new CItemDropTarget(*this));
}

void CExrProgramWnd::DropItems(std::vector<BYTE> data, int y)
{
    // The paste may show its warning: not inside the toolkit's drop.
    const BOOL after = y <= 0 ? FALSE : TRUE;
    // The bytes move into the deferred call, since the caller's buffer is gone when it runs. A y
    // of 0 gives after FALSE, a y of 5 gives TRUE.
    CallAfter([this, data = std::move(data), after] { PasteItems(&data, after); });
}

void CExrProgramWnd::Paste(BOOL after)
{
    if (!m_pProgramPane || !GetProgramList())
        return;
    std::optional<platform::ClipboardBytes> data;
    {
        wxBusyCursor busy;
        // The clipboard is read once and let go before anything is shown.
        data = platform::GetClipboard().GetData(itemclipboard::kFormatName);
    }
    PasteItems(data ? &*data : nullptr, after);
}

void CExrProgramWnd::PasteItems(const platform::ClipboardBytes* data, BOOL after)
{
    CExrProgramPane* pane = m_pProgramPane;
    CTransferList* list = GetProgramList();
    // A deferred drop can arrive after the pane or the program has gone, so both are tested again
    // here.
    if (!pane || !list)
        return;
    EndEditing();
    std::vector<itemclipboard::SReadItem> items;
    {
        wxBusyCursor busy;
        m_selection.Clear();
        // No data leaves items empty; the paste below still runs, with no records, and the rows
        // are filled again.
        if (data) {
            itemclipboard::SReadResult read = itemclipboard::ReadItems(*data);
            if (!read.ok) {
                // This return comes before ClearRows, so a failed read costs the selection but
                // leaves program and rows as they were.
                platform::ShowMessageBox(read.error.c_str(), exrpaste::kWarningTitle, MB_OK | MB_ICONWARNING);
                return;
            }
            items = std::move(read.items);
        }
    }
    std::vector<exrpaste::SRecord> records;
    records.reserve(items.size());
    // The records borrow raw pointers from items, so items must stay alive and unchanged until
    // exrpaste::Paste has returned.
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
    DWORD ownCode = m_builder.GetSpeedCode();
    CAnalPrjSettings* settings = pane->GetProjectSettings();
    // With project settings the paste works on the project's own code; without them it gets a
    // local copy that ends with this method.
    target.speedCode = settings ? &settings->m_dwSpeedItemCode : &ownCode;
    exrpaste::SResult result;
    {
        wxBusyCursor busy;
        // Rows are dropped before the list changes under them and filled again below, whether or
        // not anything was added.
        pane->ClearRows();
        result = exrpaste::Paste(target, records, m_current, after != FALSE);
    }
    if (result.added > 0) {
        if (wxDocument* doc = GetDocument())
            doc->Modify(true);
        pane->EnableUndoRedo();
    }
    pane->FillRows(TRUE, FALSE);
    // A negative scrollTo means there is nothing to show; 3 brings transfer 3 into view at its
    // split 0.
    if (result.scrollTo >= 0) {
        CTracePosition position = exreditor::ProgramPosition(result.scrollTo);
        position.SetSplitIndex(0);
        pane->ShowPosition(position, 0);
    }
    if (result.refused)
        platform::ShowMessageBox(result.Message().c_str(), exrpaste::kWarningTitle, MB_OK);
}
