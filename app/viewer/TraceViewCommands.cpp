#include "app/viewer/TraceViewCommands.h"

#include "app/capture/SplitsFilterData.h"
#include "platform/MessageBox.h"

#include <cstdlib>

namespace viewer {

namespace {

using A = TraceAction;
using S = STraceViewState;

SCommandUi enabledIf(bool on)
{
    SCommandUi ui;
    ui.enabled = on;
    return ui;
}
SCommandUi checkedIf(bool on)
{
    SCommandUi ui;
    ui.checked = on ? 1 : 0;
    return ui;
}
SCommandUi image(ImageBar bar, bool first, int whenSet, int otherwise)
{
    SCommandUi ui;
    ui.bar = bar;
    ui.image = first ? whenSet : otherwise;
    return ui;
}
SCommandUi always(const S&)
{
    return SCommandUi{};
}
SCommandUi never(const S&)
{
    return enabledIf(false);
}

// Level buttons and their View > Levels items.
SCommandUi transfersButton(const S& s)
{
    return image(ImageBar::Filter, s.levelMask == 15, 3, 12);
}
SCommandUi transfersItem(const S& s)
{
    SCommandUi ui = transfersButton(s);
    ui.checked = s.levelMask < 15 ? 1 : 0;
    return ui;
}
SCommandUi splitsButton(const S& s)
{
    SCommandUi ui = image(ImageBar::Filter, s.levelMask >= 7, 4, 13);
    ui.enabled = !s.notHighSpeed;
    return ui;
}
SCommandUi splitsItem(const S& s)
{
    SCommandUi ui = splitsButton(s);
    ui.checked = s.levelMask < 7 ? 1 : 0;
    return ui;
}
SCommandUi transactionsButton(const S& s)
{
    return image(ImageBar::Filter, s.levelMask >= 3, 5, 14);
}
SCommandUi transactionsItem(const S& s)
{
    SCommandUi ui = transactionsButton(s);
    ui.checked = s.levelMask < 3 ? 1 : 0;
    return ui;
}

// The quick filters: offered while filtering is on and the trace holds
// what they hide.
SCommandUi quickFilter(bool present, const S& s, bool hidden, int imageHidden, int imageShown, bool item)
{
    SCommandUi ui = image(ImageBar::Filter, hidden, imageHidden, imageShown);
    ui.enabled = present && s.filteringEnabled;
    if (item)
        ui.checked = hidden ? 1 : 0;
    return ui;
}

constexpr STraceViewCommand kCommands[] = {
    {57634, "Copy Selection", A::CopySelection,
     [](const S& s) { return enabledIf(s.hasPane && s.xCursorSet && !s.xCursorHidden); }},
    {1003, "Export To Text", A::ExportToText, always},
    {57642, "&Select All", A::SelectAll, nullptr},
    {33220, "&Statistical Report", A::StatisticalReport, [](const S& s) { return checkedIf(s.reportPaneShown); }},
    {33221, "&Data Report", A::DataReport, always},
    {33204, "&Data Report", A::DataReport, nullptr},
    {33250, "Full View", A::FullViewButton, [](const S& s) { return enabledIf(s.fullView); }},
    {33240, "&Search\tCtrl+R", A::Search, nullptr},
    {33286, "Search (CTRL+R)", A::Search, nullptr},
    {33241, "&Next Search\tF3", A::SearchNext, [](const S& s) { return enabledIf(s.nextSearchEnabled); }},
    {33287, "Search Next (F3)", A::SearchNext, [](const S& s) { return enabledIf(s.nextSearchEnabled); }},
    {33242, "Pre&vious Search\tF4", A::SearchPrevious,
     [](const S& s) { return enabledIf(s.previousSearchEnabled); }},
    {33288, "Search Previous (F4)", A::SearchPrevious,
     [](const S& s) { return enabledIf(s.previousSearchEnabled); }},
    {33282, "Search For Bookmark", A::SearchForBookmark, always},
    {33285, "Search For Data Pattern", A::SearchForDataPattern, always},
    {33290, "Expand\\Close Data Fields", A::ExpandDataFields, nullptr},
    {33295, "Expand\\Close Data Fields", A::ExpandDataFields,
     [](const S& s) { return image(ImageBar::Expand, s.expandFlags & 0x10, 0, 1); }},
    {33292, "Expand\\Close Transactions", A::ExpandTransactions, nullptr},
    {33297, "Expand\\Close Transactions", A::ExpandTransactions,
     [](const S& s) { return image(ImageBar::Expand, s.expandFlags & 0x20, 2, 3); }},
    {33291, "Expand\\Close Splits", A::ExpandSplits, nullptr},
    {33296, "Expand\\Close Splits", A::ExpandSplits,
     [](const S& s) { return image(ImageBar::Expand, s.expandFlags & 0x40, 4, 5); }},
    {33294, "Expand\\Close Transfers", A::ExpandTransfers, nullptr},
    {33310, "Expand\\Close Transfers", A::ExpandTransfers,
     [](const S& s) { return image(ImageBar::Expand, s.expandFlags & 0x80, 6, 7); }},
    {33302, "Note To SMP", A::NoteToSmp, nullptr},
    {33306, "Show\\Hide Wave Form (Ctrl+W)", A::ToggleWaveForm,
     [](const S& s) { return checkedIf(s.waveFormShown); }},
    {33307, "Zoom In", A::ZoomIn, [](const S& s) { return enabledIf(std::abs(s.fontHeight) < kZoomInLimit); }},
    {33308, "Zoom Out", A::ZoomOut, [](const S& s) { return enabledIf(std::abs(s.fontHeight) > kZoomOutLimit); }},
    {33327, "Filtering Dialog\tCtrl+F", A::FilteringDialog, [](const S& s) { return enabledIf(s.filteringEnabled); }},
    {33376, "Filtering Dialog\tCtrl+F", A::FilteringDialog, [](const S& s) { return enabledIf(s.filteringEnabled); }},
    {33311, "Show\\Hide All Transfers", A::ShowHideTransfers, transfersButton},
    {33378, "Hide Transfer Level", A::ShowHideTransfers, transfersItem},
    {33312, "Show\\Hide Splits", A::ShowHideSplits, splitsButton},
    {33379, "Hide Split Level", A::ShowHideSplits, splitsItem},
    {33313, "Show\\Hide Transactions", A::ShowHideTransactions, transactionsButton},
    {33380, "Hide Transaction Level", A::ShowHideTransactions, transactionsItem},
    {33328, "Filter All  SOF Packets", A::FilterSofs,
     [](const S& s) { return quickFilter(s.sofsPresent, s, s.sofsHidden, 15, 6, false); }},
    {33381, "Filter All  SOF Packets", A::FilterSofs,
     [](const S& s) { return quickFilter(s.sofsPresent, s, s.sofsHidden, 15, 6, true); }},
    {33329, "Filter all Nak Transactions", A::FilterNaks,
     [](const S& s) { return quickFilter(s.nakedPresent, s, s.nakedHidden, 16, 7, false); }},
    {33382, "Filter All Naked Transactions", A::FilterNaks,
     [](const S& s) { return quickFilter(s.nakedPresent, s, s.nakedHidden, 16, 7, true); }},
    {33330, "Filter All Keep Alive Events", A::FilterKeepAlives,
     [](const S& s) { return quickFilter(s.keepAlivesPresent, s, s.keepAlivesHidden, 17, 8, false); }},
    {33383, "Filter All Keep Alive Events", A::FilterKeepAlives,
     [](const S& s) { return quickFilter(s.keepAlivesPresent, s, s.keepAlivesHidden, 17, 8, true); }},
    {33338, "Filter by Device Address", A::FilterByDevice, [](const S& s) { return enabledIf(s.filteringEnabled); }},
    {33353, "Full Screen", A::FullScreen, nullptr},
    {33363, "Restore View", A::FullScreen, nullptr},
    {33357, "Enable\\Disable Filtering", A::ToggleFiltering,
     [](const S& s) { return image(ImageBar::Filter, s.filteringEnabled, 1, 18); }},
    {33377, "Disable Filtering", A::ToggleFiltering, [](const S& s) { return checkedIf(!s.filteringEnabled); }},
    {33403, "Save Filtered Data As...", A::SaveFilteredData, always},
    {33410, "Open\\Close Interpret Data", A::InterpretData,
     [](const S& s) {
         SCommandUi ui = image(ImageBar::Expand, s.expandFlags & 0x08, 8, 9);
         ui.enabled = s.levelMask >= 3;
         return ui;
     }},
    {33448, "To X- Cursor", A::GoToXCursor, [](const S& s) { return enabledIf(s.xCursorSet); }},
    {33449, "To Y- Cursor", A::GoToYCursor, [](const S& s) { return enabledIf(s.yCursorSet); }},
    {33450, "To Trigger Cursor", A::GoToTriggerCursor, [](const S& s) { return enabledIf(s.triggerCursorSet); }},
    {33451, "To Object Number", A::GoToObject, [](const S& s) { return enabledIf(s.canGoToObject); }},
    {33495, "Endpoint and High Level Interpretation Assignment Dialog", A::AssignmentDialog, always},
    {33501, "Show\\Hide Headers", A::HeadersMenu, nullptr},
    {33503, "Show All Headers", A::ShowAllHeaders, nullptr},
    {33504, "Hide All Headers", A::HideAllHeaders, nullptr},
    {33505, "Hide Repeated Headers", A::HideRepeatedHeaders, nullptr},
    {33512, "Show\\Hide Idle Time", A::ToggleIdleTime,
     [](const S& s) { return image(ImageBar::Filter, s.idleTimeShown, 19, 10); }},
    {33646, "Show\\Hide None Ctrl Transfers", A::NonControlTransfers,
     [](const S& s) { return image(ImageBar::Filter, s.nonControlShown, 2, 11); }},
    // Offered once an NRZI exporter is in the program.
    {33604, "Save As NRZI", A::SaveAsNrzi, [](const S& s) { return enabledIf(s.hasNrziExporter); }},
    {33609, "File Information", A::FileInformation, nullptr},
    {33690, "Save As &RAM Format", A::SaveAsRamFormat, [](const S& s) { return enabledIf(s.canSaveRamFormat); }},
    {33219, "Di&splay", A::DisplaySetting, nullptr},
    {57607, "&Print...\tCtrl+P", A::Print, always},
    {57608, "Print", A::PrintDirect, nullptr},
    {57609, "Print Pre&view", A::PrintPreview, always},
    {33222, "&Import Program From .SMP File", A::Disabled, never},
    {57635, "&Cut", A::Disabled, never},
    {57637, "&Paste", A::Disabled, never},
};

} // namespace

std::span<const STraceViewCommand> TraceViewCommands()
{
    return kCommands;
}

const STraceViewCommand* FindTraceViewCommand(int id)
{
    for (const STraceViewCommand& command : kCommands)
        if (command.id == id)
            return &command;
    return nullptr;
}

SCommandUi UpdateTraceViewCommand(int id, const STraceViewState& state)
{
    const STraceViewCommand* command = FindTraceViewCommand(id);
    if (!command || !command->update)
        return SCommandUi{};
    return command->update(state);
}

bool ToggleSofFilter(CSplitsFilterData& filter)
{
    if (filter.GetHideSOFs() && filter.GetHideNonDataPackets()) {
        platform::ShowMessageBox(SFilterToggleTexts::kSofsStayHidden);
        return false;
    }
    filter.SetHideSOFs(filter.GetHideSOFs() ? 0 : 1);
    return true;
}

void ToggleNakFilter(CSplitsFilterData& filter)
{
    filter.SetHideNAKedTransactions(filter.GetHideNAKedTransactions() ? 0 : 1);
}

void ToggleKeepAliveFilter(CSplitsFilterData& filter)
{
    filter.SetHideKeepAlives(filter.GetHideKeepAlives() ? 0 : 1);
}

} // namespace viewer
