#include "app/viewer/TraceLevels.h"

#include "app/model/DisplaySettings.h"
#include "app/model/TracePosition.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/tracedoc/TraceNavigator.h"
#include "app/tracedoc/TransfersDoc.h"

namespace tracelevels {

const std::array<SLevelCommandRow, 3>& LevelCommandTable()
{
    // Hiding a level hides every level above it; showing one shows every
    // level below it.
    static const std::array<SLevelCommandRow, 3> table = {{
        {kShowHideTransfers, 0x8, kSplits, kTransactions, kTransfers},
        {kShowHideSplits, 0x4, kTransactions, kTransactions, kSplits},
        {kShowHideTransactions, 0x2, kPackets, kPackets, kTransactions},
    }};
    return table;
}

const SLevelCommandRow* FindLevelCommand(int command)
{
    for (const SLevelCommandRow& row : LevelCommandTable()) {
        if (row.command == command)
            return &row;
    }
    return nullptr;
}

BOOL IsLevelMask(DWORD mask)
{
    return mask == kPackets || mask == kTransactions || mask == kSplits || mask == kTransfers ? TRUE : FALSE;
}

BOOL IsCommandLevelShown(int command, BYTE mask)
{
    const SLevelCommandRow* row = FindLevelCommand(command);
    return row && (mask & row->levelBit) ? TRUE : FALSE;
}

BYTE NextLevelMask(int command, BYTE mask, BOOL notHighSpeed)
{
    const SLevelCommandRow* row = FindLevelCommand(command);
    if (!row)
        return mask;
    if (!(mask & row->levelBit))
        return row->whenHidden;
    return notHighSpeed ? row->whenShownNotHighSpeed : row->whenShown;
}

const std::array<SLevelButton, 3>& LevelButtonTable()
{
    static const std::array<SLevelButton, 3> table = {{
        {kShowHideTransactions, 0x2, 545, 548, 2576},
        {kShowHideSplits, 0x4, 546, 547, 2575},
        {kShowHideTransfers, 0x8, 625, 626, 2584},
    }};
    return table;
}

std::array<SLevelButtonState, 3> LevelButtonStates(BYTE mask, BOOL notHighSpeed, BOOL forSetUp)
{
    std::array<SLevelButtonState, 3> states{};
    for (size_t i = 0; i < states.size(); ++i) {
        const SLevelButton& button = LevelButtonTable()[i];
        const bool shown = (mask & button.levelBit) != 0;
        int enabled = shown ? 1 : 0;
        if (button.button == kShowHideSplits && shown && notHighSpeed && !forSetUp)
            enabled = -1;
        states[i] = {button.button, shown ? button.iconShown : button.iconHidden, button.dependent, enabled};
    }
    return states;
}

const std::array<SExpandCloseRow, 5>& ExpandCloseTable()
{
    static const std::array<SExpandCloseRow, 5> table = {{
        {kExpandCloseTransfers, 1 << kTraceKindTransfer, 1, 0x80},
        {kExpandCloseSplits, 1 << kTraceKindSplit, 1, 0x40},
        {kExpandCloseTransactions, 1 << kTraceKindTransaction, 1, 0x20},
        {kExpandCloseDataFields, 1 << kTraceKindPacket, 1, 0x10},
        {kExpandCloseInterpretedData,
         (1 << kTraceKindTransfer) | (1 << kTraceKindSplit) | (1 << kTraceKindTransaction), 2, 0x08},
    }};
    return table;
}

const SExpandCloseRow& FindExpandClose(ExpandClose operation)
{
    for (const SExpandCloseRow& row : ExpandCloseTable()) {
        if (row.operation == operation)
            return row;
    }
    return ExpandCloseTable()[0];
}

} // namespace tracelevels

CTraceLevelSwitch::CTraceLevelSwitch(CTransfersDoc& document, CDisplaySettings& settings,
                                     CDisplaySettings* appSettings)
    : m_doc(document), m_settings(settings), m_pAppSettings(appSettings)
{
}

BOOL CTraceLevelSwitch::IsNotHighSpeed() const
{
    return m_doc.GetNavigator().GetAnalyzerSpeed() != 0 ? TRUE : FALSE;
}

BYTE CTraceLevelSwitch::Apply(int command)
{
    using namespace tracelevels;
    CTraceNavigator& navigator = m_doc.GetNavigator();
    CTraceEngine& engine = m_doc.GetEngine();
    const BYTE old = navigator.GetLevelMask();
    if (!FindLevelCommand(command))
        return old;
    const BYTE mask = NextLevelMask(command, old, IsNotHighSpeed());
    if (!IsCommandLevelShown(command, mask)) {
        // Only a change marks the document modified.
        if (m_doc.GetShowNonControlTransfers())
            m_doc.SetShowNonControlTransfers(FALSE);
        engine.SetZuvViewEnabled(FALSE);
    }
    ApplyMask(mask);
    return mask;
}

void CTraceLevelSwitch::ApplyMask(BYTE mask)
{
    using namespace tracelevels;
    if (!IsLevelMask(mask))
        return;
    CTraceEngine& engine = m_doc.GetEngine();
    m_settings.m_nVisibleLevels = mask;
    if (m_pAppSettings)
        m_pAppSettings->m_nVisibleLevels = mask;
    switch (mask) {
    case kSplits:
        engine.PrepareSplitLists();
        break;
    case kTransactions:
        engine.PrepareTransactionLists();
        break;
    case kPackets:
        engine.PreparePacketLists();
        break;
    default:
        break;
    }
    m_doc.GetNavigator().SetLevelMask(mask);
    // The navigator writes the mask into the settings it was given; keep
    // the viewer's own copy as well.
    m_settings.m_nVisibleLevels = mask;
}

void CTraceLevelSwitch::ApplyExpandClose(tracelevels::ExpandClose operation, BYTE viewFlags)
{
    const tracelevels::SExpandCloseRow& row = tracelevels::FindExpandClose(operation);
    CTraceEngine& engine = m_doc.GetEngine();
    for (int kind = kTraceKindTransfer; kind <= kTraceKindPacket; ++kind) {
        if (row.kinds & (1 << kind))
            engine.ApplyToPositionLists(kind, row.markBit, FALSE);
    }
    engine.SetLevelFlagsByte(viewFlags);
}
