#include "app/viewer/TraceGoTo.h"

#include "app/model/ProtocolErrorTexts.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/Vocabulary.h"
#include "platform/MessageBox.h"

namespace viewer {

namespace {

void inform(const char* text)
{
    platform::ShowMessageBox(text, nullptr, MB_OK | MB_ICONINFORMATION);
}

CTracePosition cursorOf(IGoToView& view, GoToCursor cursor)
{
    switch (cursor) {
    case GoToCursor::Trigger:
        return view.GetTriggerCursor();
    case GoToCursor::X:
        return view.GetXCursor();
    default:
        return view.GetYCursor();
    }
}

// The lowest application level mask that offers each kind.
constexpr int kOfferedFromMask[5] = {0, 0, 3, 7, 15};

constexpr const char* kReportPageNames[8] = {"Event",           "Packet",         "Transaction", "Split",
                                             "Control Transfer", "Protocol Error", "Performance", "Other"};

constexpr const char* kRequestKinds[4] = {"Standard", "Class", "Vendor", "Reserved"};

// The cells of each report page that take part in the lookup.
const std::vector<int>& cellsOfPage(int pageId)
{
    static const std::vector<int> cells[6] = {
        {0, 1}, {0, 1, 2}, {0, 1, 2, 3, 4, 5, 7}, {0, 1, 2, 3}, {0, 2, 3, 4, 5, 6, 7}, {0, 2},
    };
    static const std::vector<int> none;
    return pageId >= 0 && pageId < 6 ? cells[pageId] : none;
}

CString protocolErrorName(int level, int code)
{
    switch (level) {
    case 0:
        if (code >= 0 && code <= 31)
            return ProtocolErrorName(ErrorLevel::Packet, code);
        break;
    case 1:
        if (code >= 32 && code <= 38)
            return ProtocolErrorName(ErrorLevel::Transaction, code);
        break;
    case 2:
        if (code >= 39 && code <= 42)
            return ProtocolErrorName(ErrorLevel::Split, code);
        break;
    case 3:
        if (code >= 43 && code <= 47)
            return ProtocolErrorName(ErrorLevel::Transfer, code);
        break;
    default:
        break;
    }
    return code >= 0 && code <= 31 ? CString() : CString(SGoToTexts::kDesired);
}

CString describe(int pageId, const std::vector<int>& value)
{
    auto cell = [&](size_t i) { return i < value.size() ? value[i] : -1; };
    const int c0 = cell(0);
    switch (pageId) {
    case 0:
        return c0 >= 0 && c0 <= 3 ? CString(g_szBusEventNames[c0]) : CString(SGoToTexts::kDesired);
    case 1:
        if (c0 == 0)
            return CString();
        return c0 > 0 && c0 <= 15 ? CString(g_szPidNames[c0]) : CString(SGoToTexts::kDesired);
    case 2:
        if (c0 < 0 || c0 > 31)
            return SGoToTexts::kDesired;
        if (c0 == 0 || c0 == 2 || c0 == 21)
            return "In";
        if (c0 == 1 || c0 == 3 || c0 == 22)
            return "Out";
        if (c0 == 23)
            return "SetUp";
        return CUSBTransaction::GetTypeNameOf(c0);
    case 3:
        return c0 >= 0 && c0 <= 9 ? CString(CUSBSplit::GetTypeName(c0)) : CString(SGoToTexts::kDesired);
    case 4:
        return c0 >= 0 && c0 <= 3 ? CString(kRequestKinds[c0]) : CString(SGoToTexts::kDesired);
    case 5:
        return protocolErrorName(cell(2), c0);
    default:
        return CString();
    }
}

} // namespace

bool CanGoToCursor(IGoToView& view, GoToCursor cursor)
{
    return !cursorOf(view, cursor).IsNull();
}

void GoToCursorPosition(IGoToView& view, GoToCursor cursor)
{
    const CTracePosition pos = cursorOf(view, cursor);
    if (view.IsPositionHidden(pos, 2, 1)) {
        inform(cursor == GoToCursor::Trigger ? SGoToTexts::kTriggerFiltered
               : cursor == GoToCursor::X     ? SGoToTexts::kXFiltered
                                             : SGoToTexts::kYFiltered);
        return;
    }
    view.ShowPosition(pos);
}

std::array<int, 5> ObjectCountsForMask(int mask, const std::function<int(int kind)>& count)
{
    std::array<int, 5> counts{};
    for (int kind = 0; kind < 5; ++kind)
        if (mask >= kOfferedFromMask[kind])
            counts[static_cast<size_t>(kind)] = count(kind);
    return counts;
}

std::array<int, 5> GoToObjectCounts(IGoToView& view)
{
    return ObjectCountsForMask(view.GetAppLevelMask(), [&](int kind) { return view.GetItemCount(kind); });
}

bool CanGoToObject(IGoToView& view)
{
    for (int count : GoToObjectCounts(view))
        if (count > 0)
            return true;
    return false;
}

void GoToObject(IGoToView& view, int kind, int number, bool moveXCursor)
{
    if (kind < 0 || kind > 4)
        return;
    const CTracePosition pos = view.PositionFromNumber(kind, number, view.GetAppLevelMask());
    if (pos.IsNull() || view.IsPositionHidden(pos, 2, 1)) {
        CString text;
        text.Format(SGoToTexts::kObjectFiltered, g_szItemKinds[kind], number);
        inform(text);
        return;
    }
    view.ExpandPathTo(pos);
    if (moveXCursor)
        view.SetXCursor(pos);
    view.ShowPosition(pos);
}

const char* ReportPageName(int pageId)
{
    return pageId >= 0 && pageId < 8 ? kReportPageNames[pageId] : "";
}

SReportLookup MakeReportLookup(const SReportSelection& selection)
{
    SReportLookup lookup;
    const std::vector<int>& used = cellsOfPage(selection.pageId);
    lookup.search = !used.empty();
    // Every cell of the row by its number, -1 where it does not take part;
    // the first cell of an event row takes part only with the flag 1.
    std::vector<int> value;
    for (size_t i = 0; i < selection.row.size(); ++i) {
        const SReportCell& cell = selection.row[i];
        const bool present = selection.pageId == 0 && i == 0 ? cell.present == 1 : cell.present != 0;
        value.push_back(present ? cell.value : -1);
    }
    for (int index : used)
        lookup.cells.push_back(static_cast<size_t>(index) < value.size() ? value[static_cast<size_t>(index)] : -1);
    lookup.description = describe(selection.pageId, value);
    return lookup;
}

void GoToReportRow(IGoToView& view, const SReportSelection& selection, const ReportRowFinder& find)
{
    if (selection.page < 0 || selection.row.empty())
        return;
    const SReportLookup lookup = MakeReportLookup(selection);
    CTracePosition pos;
    pos.Reset();
    pos.SetLevelMask(static_cast<DWORD>(view.GetVisibleLevels()));
    if (lookup.search && find)
        pos = find(selection.pageId, view.GetVisibleLevels(), selection.objectNumber, lookup.cells);
    if (!pos.IsNull() && !view.IsPositionHidden(pos, 2, 0)) {
        if (view.IsFilterActive())
            pos = view.ToFilteredPosition(pos);
        if (selection.selectedCursor == 0)
            view.SetXCursor(pos);
        else if (selection.selectedCursor == 1)
            view.SetYCursor(pos);
        view.ShowPosition(pos);
        return;
    }
    CString text;
    text.Format(SGoToTexts::kReportFiltered, lookup.description.c_str(), ReportPageName(selection.pageId),
                selection.objectNumber);
    inform(text);
}

} // namespace viewer
