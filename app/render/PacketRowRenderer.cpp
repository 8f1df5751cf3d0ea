#include "app/render/PacketRowRenderer.h"

#include "app/exerciser/ExrProgramBuilder.h"
#include "app/model/CRC.h"
#include "app/model/DataBlock.h"
#include "app/model/DataBlockList.h"
#include "app/model/DisplaySettings.h"
#include "app/model/PidFieldTable.h"
#include "app/model/ProtocolErrorTexts.h"
#include "app/sequencer/MnemonicSet.h"
#include "app/model/RowNameTables.h"
#include "app/model/USBPacket.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/render/CellImageCache.h"
#include "app/render/RowControls.h"
#include "app/render/SplitRowRenderer.h"
#include "app/render/TransactionRowRenderer.h"
#include "app/render/TransferRowRenderer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <wx/dc.h>

namespace {

// The cell cache's kind for a row's connector and idle-time marks (the
// cells' own kinds are small numbers).
constexpr BYTE kLineMarksKind = 0xFF;
constexpr int kDurationId = 21;
constexpr int kEopDurationId = 25;
constexpr int kVBusId = 28;
constexpr int kCurrentId = 29;
constexpr int kTriggerPatternId = 30;
constexpr int kPortId = 16;
constexpr int kSpeedId = 18;
constexpr int kUserDefinedType = 16;
constexpr int kNoResponseType = 19;
constexpr int kEventKeepAlive = 12;
constexpr int kEventConnect = 14;
constexpr int kEventIdle = 2;
constexpr int kEventChirpK = 26;
constexpr int kEventChirpJ = 27;

// The largest data block a packet's payload may refer to.
constexpr DWORD kMaxBlockBytes = 5120;

constexpr COLORREF kChirpKColour = 0xECA8D2;
constexpr COLORREF kChirpJColour = 0xFFB3B3;

// The header colours of the bus events that stand out.
struct EventColour
{
    int code;
    COLORREF colour;
};
constexpr EventColour kEventHeaderColours[] = {
    {kEventChirpK, kChirpKColour}, {kEventChirpJ, kChirpJColour}, {kEventConnect, 0xFFE7CE}, {11, 0xAAC6FF}};

const EventColour* findEventColour(int code, bool chirpsOnly)
{
    for (const EventColour& row : kEventHeaderColours)
        if (row.code == code && (!chirpsOnly || code == kEventChirpK || code == kEventChirpJ))
            return &row;
    return nullptr;
}

// Characters of one payload unit in a format: a byte is 2 digits in the
// decimal and hexadecimal formats, 8 in binary, 1 character in ASCII.
int unitChars(int format)
{
    if (format == 4 || format == 5)
        return 8;
    if (format == 0 || format == 2 || format == 3)
        return 2;
    return 1;
}


bool isHandshakePid(int pid)
{
    return pid == CUSBPacket::PidAck || pid == CUSBPacket::PidNyet || pid == CUSBPacket::PidNak ||
           pid == CUSBPacket::PidPre || pid == CUSBPacket::PidStall || pid == kNoResponseType;
}

const char* unitSuffix(int unit)
{
    static const char* const kUnits[] = {"(s)", "(ms)", "(us)", "(ns)", "(ps)"};
    return unit >= 0 && unit < 5 ? kUnits[unit] : "";
}

// The unit of a time in picoseconds by its size, and the value in it.
int unitOf(double ps)
{
    const double a = std::fabs(ps);
    if (a >= 1e12)
        return 0;
    if (a >= 1e9)
        return 1;
    if (a >= 1e6)
        return 2;
    if (a >= 1e3)
        return 3;
    return 4;
}

CString format(const char* fmt, double value);

// A duration in the unit its size chooses ("%.3f"), and the unit's index.
CString durationText(double seconds, int& unit);

CString format(const char* fmt, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, fmt, value);
    return CString(buffer);
}

CString formatInt(const char* fmt, int value)
{
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, fmt, value);
    return CString(buffer);
}

CString durationText(double seconds, int& unit)
{
    const double ps = seconds * 1e12;
    unit = unitOf(ps);
    return format("%.3f", ps / std::pow(10.0, 12 - 3 * unit));
}

// A hex text as bytes; an odd last digit makes a whole byte ("A" -> 0x0A).
std::vector<BYTE> hexBytes(CString hex)
{
    if (hex.GetLength() % 2)
        hex.Insert(hex.GetLength() - 1, '0');
    std::vector<BYTE> bytes;
    for (int i = 0; i + 1 < hex.GetLength(); i += 2) {
        auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::toupper(c) - 'A' + 10) & 0xF; };
        bytes.push_back(static_cast<BYTE>((digit(hex[i]) << 4) | digit(hex[i + 1])));
    }
    return bytes;
}

CString binToHex(const CString& bin)
{
    CString hex;
    const int n = bin.GetLength();
    for (int i = 0; i < n; i += 8) {
        int value = 0;
        for (int k = 0; k < 8; ++k)
            value = (value << 1) | (i + k < n && bin[i + k] == '1' ? 1 : 0);
        hex += formatInt("%02X", value);
    }
    return hex;
}

} // namespace

CPacketRowRenderer::CPacketRowRenderer()
{
    for (CCellEditor* cell : {&m_vbusCell, &m_currentCell, &m_triggerCell})
        cell->SetOwner(this);
    m_headerCell.SetIcon(IconPacketHeader);
}

CPacketRowRenderer::~CPacketRowRenderer() = default;

bool CPacketRowRenderer::traceMode() const
{
    return m_pSettings && m_pSettings->IsTraceMode();
}

bool CPacketRowRenderer::compactMode() const
{
    return m_pSettings && m_pSettings->m_nViewMode == 1;
}

int CPacketRowRenderer::charWidth() const
{
    int cx = 2;
    int cy = 2;
    if (m_pSettings)
        m_pSettings->GetCharSize(cx, cy);
    return cx;
}

// --- levels and heights -------------------------------------------------------------

int CPacketRowRenderer::GetRowLevel(CTraceRowRenderer*& renderer)
{
    renderer = this;
    return m_pPacket && !m_pPacket->IsPacket() ? LevelEvent : LevelPacket;
}

void CPacketRowRenderer::SetRowExpanded(BOOL expanded)
{
    if (!m_pPacket)
        return;
    m_pPacket->SetRowExpanded(expanded);
    if (!expanded && m_pPacket->IsRowExpanded())
        return;
    SetShowHeaders(expanded);
}

int CPacketRowRenderer::GetRowsHeight(int& lines, const CDisplaySettings* settings)
{
    const CDisplaySettings* s = settings ? settings : m_pSettings;
    const int height = s ? s->m_nRowHeight : CDisplaySettings::kMinRowHeight;
    int total = 0;
    if (lines <= 0 || !m_pPacket)
        return 0;
    // The main line as Layout sizes it: with its header line or without.
    total += (m_bShowHeaders ? height : height / 2) + 5;
    --lines;
    int more = GetRowCount() - 1;
    while (lines > 0 && more > 0) {
        total += height + 5;
        --lines;
        --more;
    }
    return total;
}

int CPacketRowRenderer::GetRowCount()
{
    return m_pPacket ? m_pPacket->GetDataRowCount(m_pSettings) : 1;
}

BOOL CPacketRowRenderer::IsFilteredOut()
{
    return m_pPacket ? CDisplaySettings::IsPacketFilteredOut(m_pPacket) : FALSE;
}

BOOL CPacketRowRenderer::IsSelected()
{
    return m_pPacket && m_pPacket->IsSelected();
}

void CPacketRowRenderer::SetSelected(BOOL selected)
{
    if (m_pPacket)
        m_pPacket->SetSelected(selected);
}

void CPacketRowRenderer::SetPatternSource(const CPacketPatternSource* source)
{
    m_pPatternSource = source;
}

void CPacketRowRenderer::SetRowState(std::uintptr_t state)
{
    CTraceRowRenderer::SetRowState(state);
    m_pPatternSource = reinterpret_cast<const CPacketPatternSource*>(state);
    if (!m_pPatternSource || !m_pPacket || !traceViewer())
        return;
    for (int i = 0; i < m_pPatternSource->GetPatternCount() && i < 8; ++i) {
        const CUSBPacket* pattern = m_pPatternSource->GetPattern(i);
        if (pattern && m_pPacket->MatchesPattern(*pattern)) {
            m_headerCell.SetValueText(m_pPatternSource->GetPatternName(i));
            return;
        }
    }
}

// --- building the cells ----------------------------------------------------------------

namespace {

// The cells of a field id among the row's further cells, whatever their
// group flags.
std::vector<CCellEditor*> cellsOf(const CPacketRowRenderer& row, int id)
{
    std::vector<CCellEditor*> cells;
    for (int i = 0; i < row.GetCellCount(); ++i)
        if (row.GetCell(i)->GetCell().GetId() == id)
            cells.push_back(row.GetCell(i));
    return cells;
}

// In a program editor whose transfer row has the program's builder: the
// cells the builder's rules lock, hide or show for the row's record (in its
// transaction, or as a lone packet).
void applyProgramCellRules(CPacketRowRenderer& row)
{
    const auto* transactionRow = dynamic_cast<const CTransactionRowRenderer*>(row.GetParentRow());
    const CSplitRowRenderer* splitRow = transactionRow ? transactionRow->GetParentRow() : nullptr;
    const auto* transferRow = splitRow ? dynamic_cast<const CTransferRowRenderer*>(splitRow->GetParentRow()) : nullptr;
    const CExrProgramBuilder* builder = transferRow ? transferRow->m_pProgramBuilder : nullptr;
    if (!builder || !row.GetPacket())
        return;
    const CUSBTransaction* transaction = transactionRow->GetTransaction();
    const CExrProgramBuilder::SCellRules rules =
        transaction && transaction->GetType() != CUSBTransaction::TypeSingle &&
                transaction->GetPacketAt(row.GetRecordIndex()) == row.GetPacket()
            ? builder->GetRowCellRules(*transaction, row.GetRecordIndex())
            : builder->GetPacketCellRules(*row.GetPacket());
    const auto each = [&](int id, const auto& apply) {
        // The payload is the data cell; the PID is also the type cell.
        for (CCellEditor* cell : cellsOf(row, id == CExrProgramBuilder::kPayloadCell ? CUSBPacket::FieldData : id))
            apply(cell->GetCell());
        if (id == CUSBPacket::FieldPid)
            apply(row.GetFieldEditor()->GetCell());
    };
    for (int id : rules.locked)
        each(id, [](CDisplayCell& cell) { cell.m_bReadOnly = TRUE; });
    for (int id : rules.hidden)
        each(id, [](CDisplayCell& cell) { cell.m_bVisible = FALSE; });
    for (int id : rules.shown)
        each(id, [](CDisplayCell& cell) { cell.m_bVisible = TRUE; });
}

} // namespace

void CPacketRowRenderer::SetPacket(CUSBPacket* packet)
{
    if (!packet || !m_pSettings)
        return;
    m_pPacket = packet;
    if (auto* parent = dynamic_cast<CPacketRowRenderer*>(m_pParentRow))
        m_nShowEndpoint = parent->GetShowEndpoint();
    buildFixedCells();
    if (packet->IsPacket())
        buildPacketCells();
    else
        buildEventCells();
    if (programEditor())
        applyProgramCellRules(*this);
    SetShowHeaders(packet->IsRowExpanded());
}

void CPacketRowRenderer::buildFixedCells()
{
    CDisplaySettings& s = settings();
    CUSBPacket& p = *m_pPacket;
    for (CCellEditor* cell : {&m_vbusCell, &m_currentCell, &m_triggerCell})
        cell->GetCell().m_bVisible = FALSE;
    // The measurement cells: VBus and current with their value and unit,
    // the trigger-pattern cell with its link text.
    auto measurement = [&](CCellEditor& cell, int id, BYTE kind, UINT icon, const CString& value, const char* unit) {
        const CDisplayCell* def = s.FindCell(id);
        if (!def)
            return;
        cell.SetCell(*def);
        cell.GetCell().m_nDrawKind = kind;
        cell.SetIcon(icon);
        cell.SetHeaderText(def->m_strHeader + unit);
        cell.SetValueText(value);
        cell.SetTipValue(*unit ? def->m_strTip + value + unit : def->m_strTip);
    };
    if (p.HasVBusVoltage())
        measurement(m_vbusCell, kVBusId, 4, IconVBus, format("%.2f", p.GetVBusVoltage()), "(v)");
    if (p.HasVBusCurrent())
        measurement(m_currentCell, kCurrentId, 6, IconCurrent, format("%.2f", p.GetVBusCurrent()), "(mA)");
    if (p.HasVBusFlag())
        measurement(m_triggerCell, kTriggerPatternId, 6, IconTriggerPattern, "Click to view Transactions", "");
    m_compactCell.GetCell().m_bVisible = FALSE;
    if (compactMode()) {
        const bool packet = p.IsPacket();
        m_compactCell.SetCell(*s.GetCompactModeCell());
        m_compactCell.GetCell().m_nDrawKind = 5;
        m_compactCell.GetCell().m_crBackground =
            (packet ? s.GetPacketHeaderCell() : s.GetEventHeaderCell())->m_crBackground;
        m_compactCell.SetIcon(packet ? IconPacketHeader : IconEventHeader);
        m_compactCell.SetSecondIcon(packet ? IconCompactPacket : IconCompactEvent);
        m_compactCell.SetTipValue(packet ? "Packet Icon" : "Event Icon");
        if (const EventColour* c = packet ? nullptr : findEventColour(p.GetEventCode(), true))
            m_compactCell.GetCell().m_crBackground = c->colour;
    }
}

void CPacketRowRenderer::buildPacketCells()
{
    CDisplaySettings& s = settings();
    CUSBPacket& p = *m_pPacket;
    const int pid = p.GetPid();
    const int speed = p.GetSpeed();

    // Header (name) cell.
    m_headerCell.SetCell(*s.GetPacketHeaderCell());
    m_headerCell.GetCell().m_nDrawKind = patternEditor() ? 0 : 1;
    if (patternEditor())
        m_headerCell.GetCell().m_nDataFormat = CDisplayCell::Name;
    m_headerCell.SetIcon(IconPacketHeader);
    m_headerCell.SetHeaderText("Packet");
    m_headerCell.GetCell().m_strHeader = "Packet";
    m_headerCell.SetValueText(p.GetName());
    m_headerCell.SetTipValue(s.GetPacketHeaderCell()->m_strTip + p.GetName());

    // Port and speed cells.
    if (const CDisplayCell* def = s.FindCell(kPortId)) {
        m_portCell.SetCell(*def);
        const CString value = p.GetPort() == 1 ? "1" : "2";
        m_portCell.SetValueText(value);
        m_portCell.SetTipValue(def->m_strTip + value);
    }
    if (const CDisplayCell* def = s.FindCell(kSpeedId)) {
        static const char* const kLetters[] = {"H", "F", "L"};
        static const char* const kNames[] = {"High", "Full", "Low"};
        const int i = std::clamp(speed, 0, 2);
        m_speedCell.SetCell(*def);
        m_speedCell.GetCell().m_bVisible = def->m_bVisible;
        m_speedCell.SetValueText(kLetters[i]);
        m_speedCell.SetTipValue(def->m_strTip + kNames[i]);
    }

    // Type cell.
    if (pid == CUSBPacket::PidPre && speed == CUSBPacket::SpeedHigh) {
        m_typeCellCopy.CopyFrom(*s.GetPacketTypeCell(s.GetPacketTypeCellCount() - 1));
        m_typeCell.SetCell(m_typeCellCopy);
        m_typeCell.SetValueText("Error");
    } else {
        if (const CDisplayCell* def = s.FindPacketTypeCell(pid))
            m_typeCellCopy.CopyFrom(*def);
        if (patternEditor())
            m_typeCellCopy.m_bReadOnly = FALSE;
        m_typeCell.SetCell(m_typeCellCopy);
        CString name;
        p.GetTypeName(name, programEditor() && s.GetEditorOption() != 1);
        if (name.IsEmpty() || pid == 17)
            name = "Un-Known";
        m_typeCell.SetValueText(name);
    }
    m_typeCell.SetIcon(IconData);
    const int typeId = m_typeCell.GetCell().GetId();
    if (traceViewer()) {
        m_typeCell.GetCell().m_nDrawKind = 0;
        if (typeId == kUserDefinedType)
            m_typeCell.SetValueText("Un-Known");
    } else if (patternEditor()) {
        m_typeCell.GetCell().m_nDrawKind = 3;
    } else if (programEditor()) {
        if (typeId == kUserDefinedType)
            m_typeCell.GetCell().m_nDrawKind = 0;
        else
            UpdateTypeChangeable();
    }
    m_typeCell.SetHeaderText("Packet Type");
    m_typeCell.SetTipValue(m_typeCell.GetCell().m_strTip);

    // Field cells.
    if (programEditor() && typeId == kUserDefinedType) {
        RemoveAllCells();
        addStartTimeCell();
        for (int id = CUSBPacket::FieldHSynch; id <= CUSBPacket::FieldCRC16; ++id)
            if (p.HasField(id) && (id != CUSBPacket::FieldEndpoint || m_nShowEndpoint)) {
                addFieldCell(id);
                if (CCellEditor* cell = GetCell(GetCellCount() - 1))
                    cell->GetCell().m_bReadOnly = FALSE;
            }
    } else if (m_pPidFieldTable) {
        m_pPidFields = m_pPidFieldTable->FindPidFields(pid, static_cast<BYTE>(speed));
        if (m_pPidFields) {
            RemoveAllCells();
            addStartTimeCell();
            const CUIntArray& fields = m_pPidFields->GetFields();
            for (int i = 0; i < static_cast<int>(fields.GetSize()); ++i) {
                const int id = static_cast<int>(fields[i]);
                if (p.HasField(id) && (id != CUSBPacket::FieldEndpoint || m_nShowEndpoint))
                    addFieldCell(id);
            }
        }
    }
    addEopCell();
    addDurationCells();
    addErrorCell();
    addMnemonicCell();

    // A "No Response" packet of a program sends nothing: its wire cells go.
    if (programEditor() && typeId == kNoResponseType) {
        for (int id : {2, 3, 1, 0, 7, 15, kEopDurationId})
            if (CCellEditor* cell = FindOwnCell(id))
                cell->GetCell().m_bVisible = FALSE;
        if (CCellEditor* eop = GetEopCell())
            eop->GetCell().m_bVisible = FALSE;
    }
}

void CPacketRowRenderer::addStartTimeCell()
{
    addPacketTimeCell(*m_pPacket);
}

CString CPacketRowRenderer::payloadSummary(int fmt) const
{
    const CDataPattern& payload = m_pPacket->GetPayload();
    if (payload.UsesDataBlock()) {
        const CDataBlockList* blocks = m_pDataBlocks ? m_pDataBlocks : m_pPacket->GetDataBlockList();
        return "[" + (blocks ? blocks->GetBlockName(payload.GetDataBlockIndex()) : CString()) + "]";
    }
    const int length = m_pPacket->GetDataTextLength(fmt);
    if (length > 0 && length < 16)
        return m_pPacket->GetDataText(fmt);
    if (fmt == 4 || fmt == 5)
        return formatInt("%d Bits", length);
    if (fmt == 7)
        return formatInt("%d Characters", length);
    return formatInt("%d Bytes", length / 2);
}

CString CPacketRowRenderer::tracePayloadText(int fmt, int order) const
{
    const CString text =
        m_pPacket->GetPayload().GetDisplayText(fmt == 1 ? 0 : fmt, order ? TRUE : FALSE, m_pPacket->GetDataBlockList());
    if (text.IsEmpty())
        return "No Data";
    const int unit = unitChars(fmt);
    const int most = (fmt == 4 || fmt == 5) ? 24 : (fmt == 7 ? 15 : 20);
    CString value;
    int i = 0;
    for (; i + unit <= text.GetLength() && i + unit <= most; i += unit)
        value += text.Mid(i, unit) + " ";
    if (text.GetLength() > i)
        value += "-->";
    return value;
}

void CPacketRowRenderer::addFieldCell(int id)
{
    CDisplaySettings& s = settings();
    const CDisplayCell* def = s.FindCell(id);
    if (!def)
        return;
    CUSBPacket& p = *m_pPacket;
    CCellEditor* cell = AddCell(m_bShowHeaders);
    cell->SetCell(*def);
    const int fmt = def->m_nDataFormat;
    CString label = def->m_strHeader;
    if (id == CUSBPacket::FieldE && p.GetPid() == CUSBPacket::PidSplit && p.GetFieldValue(CUSBPacket::FieldSC) == 1)
        label = "U";
    CString value;
    if (id == CUSBPacket::FieldData) {
        cell->GetCell().m_nDrawKind = 3;
        cell->SetIcon(traceViewer() && p.IsDataExpanded() ? IconDataExpanded : IconData);
        if (programEditor() && p.GetPayload().UsesDataBlock())
            cell->GetCell().m_bReadOnly = TRUE;
        const int length = p.GetDataTextLength(fmt);
        if (patternEditor() && p.GetPid() == CUSBPacket::PidUserDefined) {
            label = CString("Data(Bus Pattern)") + GetRadixSuffix(fmt);
            cell->GetCell().m_nDrawKind = 4;
        } else {
            label = CString("Data") + GetRadixSuffix(fmt);
            if (traceViewer()) {
                if (fmt == 4 || fmt == 5)
                    label += formatInt(",  %d Bit(s)", length);
                else if (fmt == 7)
                    label += formatInt(",  %d Character(s)", length);
                else
                    label += formatInt(",  %d Byte(s)", length / 2);
            }
        }
        value = traceMode() ? tracePayloadText(fmt, def->m_nBitOrdering) : payloadSummary(fmt);
    } else {
        label += GetRadixSuffix(fmt);
        value = p.GetFieldText(id, fmt, def->m_nBitOrdering ? TRUE : FALSE);
        if (!programEditor())
            value.Replace("X", "0");
    }
    cell->SetHeaderText(label);
    cell->SetValueText(value);
    cell->SetTipValue(def->m_strTip + value + GetFormatNote(fmt));
}

CCellEditor* CPacketRowRenderer::GetEopCell() const
{
    if (!m_pPacket || !m_pPacket->IsPacket())
        return nullptr;
    const int speed = m_pPacket->GetSpeed();
    if (speed == CUSBPacket::SpeedHigh) {
        if (CCellEditor* cell = FindCell(5, CDisplayCell::EventTypeFlag))
            return cell;
        return FindCell(13, CDisplayCell::EventTypeFlag);
    }
    return FindCell(speed == CUSBPacket::SpeedFull ? 1 : 9, CDisplayCell::EventTypeFlag);
}

void CPacketRowRenderer::addEopCell()
{
    CUSBPacket& p = *m_pPacket;
    const int pid = p.GetPid();
    const int speed = p.GetSpeed();
    const bool high = speed == CUSBPacket::SpeedHigh;
    bool wanted = false;
    if (traceViewer())
        wanted = high;
    else if (programEditor())
        wanted = m_typeCell.GetCell().GetId() != kNoResponseType &&
                 (high || (pid != CUSBPacket::PidPre && pid != kNoResponseType));
    if (!wanted)
        return;
    const CDisplayCell* def = settings().FindEventTypeCell(high ? 5 : (speed == CUSBPacket::SpeedFull ? 1 : 9));
    if (!def)
        return;
    CCellEditor* cell = AddCell(m_bShowHeaders);
    cell->SetCell(*def);
    const int fmt = def->m_nDataFormat;
    if (!high)
        cell->GetCell().m_bReadOnly = TRUE;
    cell->GetCell().m_bVisible = p.HasEOP();
    const BOOL reverse = programEditor() ? FALSE : (def->m_nBitOrdering ? TRUE : FALSE);
    const CString value = p.GetRawBytesText(fmt, reverse);
    cell->SetValueText(value);
    cell->SetHeaderText(def->m_strHeader + GetRadixSuffix(fmt));
    if (traceViewer()) {
        cell->SetIcon(IconData);
        cell->GetCell().m_nDrawKind = 3;
    }
    cell->SetTipValue("End Of Packet: " + value + GetFormatNote(fmt));
}

void CPacketRowRenderer::addDurationCells()
{
    if (!traceViewer())
        return;
    CDisplaySettings& s = settings();
    CUSBPacket& p = *m_pPacket;
    const bool inBits = s.m_nDurationUnit == 1;
    if (const CDisplayCell* def = s.FindCell(kDurationId)) {
        CCellEditor* cell = AddCell(m_bShowHeaders);
        cell->SetCell(*def);
        CString value;
        if (inBits) {
            value = format("%.2f", p.GetDurationBits());
            cell->SetHeaderText("Bit Time");
            cell->SetTipValue(def->m_strTip + value + "Bit(s)");
        } else {
            int unit = 0;
            value = durationText(p.GetDuration(), unit);
            cell->SetHeaderText(CString("Duration Time") + unitSuffix(unit));
            cell->SetTipValue(def->m_strTip + value + unitSuffix(unit));
        }
        cell->SetValueText(value);
        cell->SetTipValue(cell->GetTipValue() +
                          " :(Measured from the first bit of the SYNC pattern to the beginning of EOP)");
    }
    if (p.GetPid() != CUSBPacket::PidPre)
        if (const CDisplayCell* def = s.FindCell(kEopDurationId)) {
            CCellEditor* cell = AddCell(m_bShowHeaders);
            cell->SetCell(*def);
            p.SetEOPInBits(inBits ? TRUE : FALSE);
            const CString value = p.GetEOPText();
            if (inBits) {
                cell->SetHeaderText("EOP Bit Time");
                cell->SetTipValue(def->m_strTip + value + "Bit(s)");
            } else {
                const int unit = p.GetTimeUnit(1);
                cell->SetHeaderText(CString("EOP Duration Time") + unitSuffix(unit));
                cell->SetTipValue(def->m_strTip + value + unitSuffix(unit));
            }
            cell->SetValueText(value);
        }
}

void CPacketRowRenderer::addErrorCell()
{
    if (!traceViewer())
        return;
    WORD codes[32];
    int count = 0;
    m_pPacket->GetErrorList(codes, count);
    if (count == 0)
        return;
    CDisplayCell* def = settings().GetProtocolErrorCell();
    CCellEditor* cell = AddCell(m_bShowHeaders);
    cell->SetCell(*def);
    cell->GetCell().m_nDrawKind = 2;
    cell->SetIcon(IconProtocolError);
    const CString value = ProtocolErrorCellText(ErrorLevel::Packet, codes, count);
    if (count == 1)
        cell->GetCell().m_nLength = static_cast<BYTE>(std::min(255, value.GetLength() + 2));
    cell->SetValueText(value);
    cell->SetTipValue(def->m_strTip + value);
}

namespace {

CPacketRowRenderer::MnemonicSource& mnemonicSource()
{
    static CPacketRowRenderer::MnemonicSource source;
    return source;
}

} // namespace

void CPacketRowRenderer::SetMnemonicSource(MnemonicSource source)
{
    mnemonicSource() = std::move(source);
}

CString CPacketRowRenderer::MnemonicsText(const CMnemonicSet& set, const WORD* matches, int count)
{
    if (count == 1)
        return set.GetName(matches[0]);
    CString value = "Indexes :";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            value += ",";
        value += formatInt("%d", matches[i]);
    }
    return value;
}

void CPacketRowRenderer::addMnemonicCell()
{
    if (!traceViewer() || !mnemonicSource())
        return;
    const CMnemonicSet* set = mnemonicSource()();
    if (!set || !set->IsAnyEnabled())
        return;
    WORD matches[CMnemonicSet::kMaxCount] = {};
    const int count = set->MatchPacket(*m_pPacket, matches);
    if (count <= 0)
        return;
    const CDisplayCell* def = settings().GetMnemonicsCell();
    CCellEditor* cell = AddCell(m_bShowHeaders);
    cell->SetCell(*def);
    cell->GetCell().m_nDrawKind = 2;
    cell->SetIcon(IconMnemonics);
    const CString value = MnemonicsText(*set, matches, count);
    cell->SetValueText(value);
    cell->SetTipValue(def->m_strTip + value);
}

void CPacketRowRenderer::buildEventCells()
{
    CDisplaySettings& s = settings();
    CUSBPacket& p = *m_pPacket;
    const int code = p.GetEventCode();
    m_typeCell.SetHeaderText("Event Type");
    if (!m_pPidFieldTable)
        return;

    m_headerCell.SetCell(*s.GetEventHeaderCell());
    m_headerCell.GetCell().m_nDrawKind = 1;
    m_headerCell.SetIcon(IconEventHeader);
    m_headerCell.SetHeaderText("Event");
    m_headerCell.GetCell().m_strHeader = "Event";
    m_headerCell.SetValueText(p.GetName());
    m_headerCell.SetTipValue(s.GetEventHeaderCell()->m_strTip + p.GetName());
    if (const EventColour* c = findEventColour(code, false))
        m_headerCell.GetCell().m_crBackground = c->colour;

    // The row's own copy of the type cell, so that a Connect or HNP caption
    // never reaches the settings' cell.
    if (const CDisplayCell* def = s.FindEventTypeCell(code))
        m_typeCellCopy.CopyFrom(*def);
    const bool hnp = code == kEventIdle && p.IsHNP();
    if (code == kEventConnect) {
        m_typeCellCopy.m_strHeader = "Connect";
        m_typeCellCopy.m_strTip = "Event Type: Connect";
    } else if (hnp) {
        m_typeCellCopy.m_strHeader = "HNP";
        m_typeCellCopy.m_strTip = "Event Type: HNP";
        m_typeCellCopy.m_nLength = static_cast<BYTE>(m_typeCellCopy.m_nLength + 14);
    }
    const CString caption = m_typeCellCopy.m_strHeader;
    if (m_typeCellCopy.m_nLength < caption.GetLength() + 2)
        m_typeCellCopy.m_nLength = static_cast<BYTE>(caption.GetLength() + 2);
    m_typeCell.SetCell(m_typeCellCopy);
    m_typeCell.SetHeaderText("Event Type");
    m_typeCell.SetValueText(caption);
    m_typeCell.SetTipValue(m_typeCellCopy.m_strTip);

    RemoveAllCells();
    if (traceMode() || code == kEventKeepAlive)
        addStartTimeCell();
    const bool hostNegotiation = p.IsHNP();
    const CDisplayCell* def = s.FindCell(kDurationId);
    if (!def)
        return;
    if (traceViewer()) {
        if ((code >= 17 && code <= 21) || hostNegotiation)
            return;
        CCellEditor* cell = AddCell(m_bShowHeaders);
        cell->SetCell(*def);
        int unit = 0;
        const CString value = durationText(p.GetDuration(), unit);
        cell->SetHeaderText(CString("Duration Time") + unitSuffix(unit));
        cell->SetValueText(value);
        cell->SetTipValue(def->m_strTip + value + unitSuffix(unit) +
                          " : Duration time is mesured from the Start of Sync pattern up to the end of CRC");
    } else if (!hostNegotiation) {
        CCellEditor* cell = AddCell(m_bShowHeaders);
        cell->SetCell(*def);
        const CString value = p.FormatDuration(FALSE);
        cell->SetHeaderText("Duration Time(Sec)");
        cell->SetValueText(value);
        cell->SetTipValue(def->m_strTip + value + "(Second)");
    }
}

// --- layout and drawing ------------------------------------------------------------------

int CPacketRowRenderer::Layout(int x, int y, BOOL indent)
{
    CTraceRowRenderer::Layout(x, y, indent);
    if (!m_pPacket || !m_pSettings)
        return 0;
    CUSBPacket& p = *m_pPacket;
    const int cx = charWidth();
    const bool idleShown = traceViewer() && !m_pSettings->IsIdleTimeHidden();
    int left = x + 51;
    if (idleShown)
        left += 13 * cx - (indent ? 27 : 0);
    // The header line shown or not (the item's full-height state, or a
    // repeated header hidden) sizes the row.
    const BOOL expanded = m_bShowHeaders;
    const int height = expanded ? rowHeight() : rowHeight() / 2;
    m_rcRow = CRect(x, y, left, y + height);
    m_ptSelectionMark = CPoint(x, y);
    m_rcConnector = CRect(x, y + height / 2 - 6, x + 13, y + height / 2 + 7);
    m_nFirstLineBottom = y + height;

    int cursor = left;
    auto place = [&](CCellEditor& cell, int gap = 0) {
        if (!cell.IsVisible())
            return;
        cell.SetPosition(cursor, y);
        cursor = cell.GetCellRect().right + gap;
    };
    place(m_vbusCell, 4);
    place(m_currentCell, 4);
    place(m_triggerCell, 4);
    place(m_portCell);
    if (compactMode() && !expanded)
        place(m_compactCell);
    place(m_headerCell);
    place(m_typeCell);
    if (p.IsPacket())
        place(m_speedCell);
    for (auto& cell : m_cells)
        place(*cell);
    m_rcRow.right = std::max(m_rcRow.right, cursor);

    // The idle-time arrow before the row, and its tip area up to the port
    // cell.
    if (idleShown) {
        const int ax = indent ? m_rcConnector.left - 27 : m_rcConnector.left + 30;
        const int my = (m_rcConnector.top + m_rcConnector.bottom) / 2;
        m_rcIdleArrow = CRect(ax, my - 5, ax + 13, my + 5);
        const int textWidth = p.GetIdleText().GetLength() * cx + 6;
        const int right = std::min(ax + 13 + textWidth, m_portCell.GetCellRect().left);
        m_rcIdleTip = CRect(ax, y, std::max(ax + 13, right), y + height);
    } else {
        m_rcIdleArrow = CRect();
        m_rcIdleTip = CRect();
    }

    placeMarksBeside(m_rcConnector, 4, 12);

    // The truncated-payload labels of a trace whose payloads were cut.
    CCellEditor* data = dataCell();
    if (traceViewer() && data && m_pEditListener && m_pEditListener->IsPayloadTruncation() &&
        p.GetPayload().GetLength() > 0 && p.HasError(18)) {
        const int fmt = data->GetCell().m_nDataFormat;
        const int bytes = p.GetDataTextLength(2) / 2;
        if (fmt == 2 || fmt == 3)
            data->SetHeaderText(formatInt("Truncated Data(Hex), %d Byte(s) ", bytes));
        else if (fmt == 4 || fmt == 5)
            data->SetHeaderText(formatInt("Truncated Data(Bin), %d Bit(s) ", bytes * 8));
        else if (fmt == 7)
            data->SetHeaderText(formatInt("Truncated Data(ASCII), %d Character(s) ", bytes));
        else
            data->SetHeaderText("Truncated Data: ");
        if (CCellEditor* crc = FindOwnCell(CUSBPacket::FieldCRC16)) {
            crc->SetValueText("Ignored");
            crc->SetTipValue("Ignored");
        }
    }

    // The expanded payload, cut into lines of (bytes per row) units.
    m_dataLines.clear();
    if (traceViewer() && data && data->IsVisible() && CUSBPacket::IsDataPid(p.GetPid()) && p.IsDataExpanded()) {
        const int fmt = data->GetCell().m_nDataFormat;
        const int unit = unitChars(fmt);
        const CString text = p.GetDataText(fmt);
        const int perRow = std::max(1, m_pSettings->m_nDataBytesPerRow);
        const bool bits = fmt == 4 || fmt == 5;
        for (int start = 0; start < text.GetLength(); start += perRow * unit) {
            const int firstUnit = start / unit;
            CString line = formatInt("%04X :", bits ? firstUnit * 8 : firstUnit);
            for (int i = start; i < std::min(text.GetLength(), start + perRow * unit); i += unit)
                line += " " + text.Mid(i, unit);
            m_dataLines.push_back(line);
        }
        const int lines = static_cast<int>(m_dataLines.size());
        if (lines > 0) {
            int grow = 5 + (rowHeight() / 2) * lines + 6 * (lines / 2);
            if (lines % 2)
                grow += rowHeight() / 2 + 1;
            m_rcRow.bottom += grow;
            m_rcRow.right = std::max<int>(m_rcRow.right, x + (cx - 1) * (perRow * (unit + 1) + 6));
        }
    }
    return m_rcRow.bottom;
}

int CPacketRowRenderer::GetDrawnBottom() const
{
    int bottom = m_rcRow.bottom;
    for (const CCellEditor* cell : {&m_vbusCell, &m_currentCell, &m_triggerCell, &m_portCell, &m_compactCell,
                                    &m_headerCell, &m_speedCell, &m_typeCell})
        if (cell->IsVisible())
            bottom = std::max<int>(bottom, cell->GetCellRect().bottom);
    for (const auto& cell : m_cells)
        if (cell->IsVisible())
            bottom = std::max<int>(bottom, cell->GetCellRect().bottom);
    if (m_pPacket) {
        if (m_pPacket->IsLoopStart())
            bottom = std::max(bottom, m_ptLoopStart.y + 16);
        if (m_pPacket->IsLoopEnd())
            bottom = std::max(bottom, m_ptLoopEnd.y + 16);
        if (m_pPacket->HasBookmark())
            bottom = std::max(bottom, m_ptBookmark.y + 16);
        if (m_pPacket->IsSelected())
            bottom = std::max(bottom, m_ptSelectionMark.y + 16);
    }
    return bottom;
}

void CPacketRowRenderer::drawLineMarks(wxDC& dc, bool connector, bool idle) const
{
    const int idleRoom = (traceViewer() && !m_pSettings->IsIdleTimeHidden()) ? 13 * charWidth() : 0;
    const int my = (m_rcConnector.top + m_rcConnector.bottom) / 2;
    if (connector) {
        dc.SetPen(*wxBLACK_PEN);
        dc.DrawLine(m_rcConnector.right, my, m_rcConnector.right + 51 + idleRoom, my);
        const CRect arrow(m_rcConnector.right, my, m_rcConnector.right + 38 + idleRoom, my);
        CTraceRowRenderer::DrawDirectionArrow(dc, arrow, m_pPacket->IsHostPacket());
    }
    if (idle) {
        const COLORREF c = m_pSettings->GetIdleTimeCell()->m_crText;
        const wxColour colour(GetRValue(c), GetGValue(c), GetBValue(c));
        dc.SetPen(wxPen(colour));
        dc.SetBrush(wxBrush(colour));
        const CRect& a = m_rcIdleArrow;
        const int ay = (a.top + a.bottom) / 2;
        dc.DrawLine(a.left, ay, a.right, ay);
        const wxPoint head[5] = {{a.right - 6, ay}, {a.right - 11, ay - 5}, {a.right, ay}, {a.right - 11, ay + 5},
                                 {a.right - 6, ay}};
        dc.DrawPolygon(5, head);
        dc.SetTextBackground(wxColour(0xF0, 0xF0, 0xF0));
        dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
        dc.SetTextForeground(colour);
        dc.SetFont(m_pSettings->GetFont());
        dc.DrawText(wxString(m_pPacket->GetIdleText().c_str()), a.right + 2, m_rcRow.top + 1);
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    }
}

void CPacketRowRenderer::DrawRow(wxDC& dc, BOOL connector, const CRect* clip)
{
    if (!m_pPacket || !m_pSettings)
        return;
    // What the window told about the area above holds for this draw only.
    const int cleanTop = m_nCleanTop;
    m_nCleanTop = INT_MAX;
    if ((clip && clip->bottom < m_rcRow.top) || m_rcRow.bottom < 0)
        return;
    CUSBPacket& p = *m_pPacket;
    const bool lineShown = connector && p.IsPacket();
    const bool idleShown = !m_rcIdleArrow.IsRectEmpty();
    const bool marks = p.IsLoopStart() || p.IsLoopEnd() || p.HasBookmark();
    CCellImageCache* cache = CCellImageCache::Current();
    if (cache && !marks && (lineShown || idleShown) && m_rcRow.top >= cleanTop) {
        // The first line's marks copied from the cache: their picture is
        // drawn over the window's background, which is all this part of the
        // window holds before the row draws.
        const int idleRoom = (traceViewer() && !m_pSettings->IsIdleTimeHidden()) ? 13 * charWidth() : 0;
        const CString idleText = idleShown ? p.GetIdleText() : CString();
        const wxSize text = idleShown ? cache->TextExtent(dc, idleText) : wxSize(0, 0);
        CRect area(m_rcConnector.right - 2, m_rcRow.top, m_rcConnector.right + 51 + idleRoom + 2, m_nFirstLineBottom);
        if (idleShown) {
            area.left = std::min<int>(area.left, m_rcIdleArrow.left - 2);
            area.right = std::max<int>(area.right, m_rcIdleArrow.right + 2 + text.x + 2);
        }
        const int my = (m_rcConnector.top + m_rcConnector.bottom) / 2;
        const bool inside = my - 6 >= area.top && my + 7 <= area.bottom && m_rcRow.top + 1 + text.y <= area.bottom;
        if (inside) {
            const wxColour background = dc.GetBackground().GetColour();
            const COLORREF idle = m_pSettings->GetIdleTimeCell()->m_crText;
            CCellImageCache::SKey key;
            key.kind = kLineMarksKind;
            key.value = idleText.c_str();
            key.width = area.Width();
            key.headerHeight = area.Height();
            key.valueHeight = my - area.top;
            key.hasHeader = p.IsHostPacket();
            key.icon = (lineShown ? 1u : 0u) | (idleShown ? 2u : 0u) |
                       static_cast<UINT>(m_rcConnector.right - area.left) << 8;
            key.secondIcon = static_cast<UINT>(idleRoom) |
                             static_cast<UINT>(idleShown ? m_rcIdleArrow.left - area.left + 0x8000 : 0) << 16;
            key.text = idleShown ? idle : 0;
            key.background = RGB(background.Red(), background.Green(), background.Blue());
            cache->Draw(dc, key, area, [&](wxDC& into) {
                into.SetPen(*wxTRANSPARENT_PEN);
                into.SetBrush(wxBrush(background));
                into.DrawRectangle(area.left, area.top, area.Width(), area.Height());
                drawLineMarks(into, lineShown, idleShown);
                return true;
            });
            // The pen and brush the marks leave selected, as drawn directly.
            if (idleShown) {
                const wxColour colour(GetRValue(idle), GetGValue(idle), GetBValue(idle));
                dc.SetPen(wxPen(colour));
                dc.SetBrush(wxBrush(colour));
            } else {
                dc.SetPen(*wxBLACK_PEN);
            }
        } else {
            drawLineMarks(dc, lineShown, idleShown);
        }
    } else {
        if (lineShown)
            drawLineMarks(dc, true, false);
        if (p.IsLoopStart())
            DrawLoopStartMark(dc);
        if (p.IsLoopEnd())
            DrawLoopEndMark(dc);
        if (p.HasBookmark())
            DrawBookmarkMark(dc);
        if (idleShown)
            drawLineMarks(dc, false, true);
    }
    for (CCellEditor* cell : {&m_vbusCell, &m_currentCell, &m_triggerCell, &m_portCell})
        cell->Draw(dc);
    if (compactMode() && !m_bShowHeaders)
        m_compactCell.Draw(dc);
    m_headerCell.Draw(dc);
    if (p.IsPacket())
        m_speedCell.Draw(dc);
    m_typeCell.Draw(dc);
    for (auto& cell : m_cells)
        cell->Draw(dc);

    // The payload lines, in a fixed-pitch font, each boxed.
    if (!m_dataLines.empty()) {
        const LOGFONT& lf = m_pSettings->GetLogFont();
        wxFont mono(wxFontInfo(std::max(6, std::abs(static_cast<int>(lf.lfHeight)) * 3 / 4))
                        .Family(wxFONTFAMILY_TELETYPE)
                        .FaceName("Liberation Mono"));
        dc.SetFont(mono);
        const int unitWidth = dc.GetTextExtent("E").GetWidth();
        const int lineHeight = rowHeight() / 2;
        int ly = m_headerCell.GetCellRect().bottom + 5;
        const CCellEditor* data = dataCell();
        const int unit = data ? unitChars(data->GetCell().m_nDataFormat) : 2;
        const int prefix = 7;  // "0000 :" and the blank before the first unit
        int highlightLeft = m_nHighlightLength;
        for (int line = 0; line < static_cast<int>(m_dataLines.size()); ++line) {
            const int lx = m_rcConnector.right + 30;
            const int width = (m_dataLines[line].GetLength() + 1) * unitWidth;
            dc.SetPen(*wxBLACK_PEN);
            dc.SetBrush(*wxWHITE_BRUSH);
            dc.DrawRectangle(lx - 2, ly, width + 4, lineHeight + 3);
            if (m_nHighlightLine >= 0 && line >= m_nHighlightLine && highlightLeft > 0) {
                const int first = line == m_nHighlightLine ? m_nHighlightStart : 0;
                const int perRow = std::max(1, m_pSettings->m_nDataBytesPerRow);
                const int n = std::min(highlightLeft, perRow - first);
                dc.SetPen(*wxTRANSPARENT_PEN);
                dc.SetBrush(wxBrush(wxColour(0xB0, 0xB0, 0xFF)));
                dc.DrawRectangle(lx + (prefix + first * (unit + 1)) * unitWidth, ly + 1,
                                 (n * (unit + 1) - 1) * unitWidth, lineHeight + 1);
                highlightLeft -= n;
            }
            dc.SetTextForeground(*wxBLACK);
            dc.DrawText(wxString(m_dataLines[line].c_str()), lx, ly + 1);
            ly += lineHeight + (line % 2 ? 6 : 0);
        }
    }
    if (p.IsSelected())
        DrawSelectionMark(dc);
}

void CPacketRowRenderer::DrawRowForPrint(wxDC& dc, BOOL connector)
{
    if (!m_pPacket)
        return;
    CUSBPacket& p = *m_pPacket;
    const int my = (m_rcConnector.top + m_rcConnector.bottom) / 2;
    if (connector && p.IsPacket()) {
        dc.SetPen(*wxBLACK_PEN);
        dc.DrawLine(m_rcConnector.right, my, m_rcConnector.right + 51, my);
        CTraceRowRenderer::DrawDirectionArrow(dc, CRect(m_rcConnector.right, my, m_rcConnector.right + 38, my),
                                              p.IsHostPacket());
    }
    if (p.IsLoopStart())
        DrawLoopStartMark(dc);
    if (p.IsLoopEnd())
        DrawLoopEndMark(dc);
    if (p.HasBookmark())
        DrawBookmarkMark(dc);
    m_portCell.DrawPlain(dc);
    m_headerCell.DrawPlain(dc);
    if (p.IsPacket())
        m_speedCell.DrawPlain(dc);
    m_typeCell.DrawPlain(dc);
    for (auto& cell : m_cells)
        cell->DrawPlain(dc);
}

// --- hit tests and tips ----------------------------------------------------------------------

BOOL CPacketRowRenderer::GetCellAt(int x, int y, CCellEditor*& cell)
{
    for (CCellEditor* extra : {&m_vbusCell, &m_currentCell, &m_triggerCell})
        if (extra->IsVisible() && extra->PtInCell(x, y)) {
            cell = extra;
            return TRUE;
        }
    return CTraceRowRenderer::GetCellAt(x, y, cell);
}

void CPacketRowRenderer::ShowCellTip(UINT mouseFlags, int x, int y)
{
    if (!m_pPacket)
        return;
    for (CCellEditor* cell : {&m_currentCell, &m_vbusCell, &m_triggerCell})
        if (cell->IsVisible() && cell->PtInCell(x, y)) {
            cell->ShowTip(mouseFlags, x, y);
            return;
        }
    if (m_pToolTip && ::PtInRect(&m_rcIdleTip, CPoint(x, y))) {
        m_pToolTip->ShowTipAt(x, y, m_pPacket->GetIdleText() +
                                        " :(Measured after the last EOP bit of one packet to the beginning of "
                                        "the next SYNC pattern)");
        return;
    }
    std::vector<CCellEditor*> fixed = {&m_speedCell, &m_typeCell};
    if (!(m_pSettings && m_pSettings->m_nViewMode == 2))
        fixed.push_back(&m_compactCell);
    fixed.push_back(&m_headerCell);
    fixed.push_back(&m_portCell);
    for (CCellEditor* cell : fixed)
        if (cell->IsVisible() && cell->PtInCell(x, y)) {
            cell->ShowTip(mouseFlags, x, y);
            return;
        }
    const LineMarks marks{false, m_pPacket->IsLoopStart() != FALSE, m_pPacket->IsLoopEnd() != FALSE,
                          m_pPacket->HasBookmark() != FALSE};
    if (!showMarkTip(x, y, marks, m_pPacket->GetBookmarkComment()))
        showFieldCellTip(mouseFlags, x, y);
}

CString CPacketRowRenderer::GetDataText(int x, int y, BOOL checkRect)
{
    if (!m_pPacket || !CUSBPacket::IsDataPid(m_pPacket->GetPid()) || (checkRect && !PtInRow(x, y)))
        return CString();
    const CCellEditor* data = dataCell();
    const int fmt = data ? data->GetCell().m_nDataFormat : 2;
    return m_pPacket->GetDataText(fmt);
}

BOOL CPacketRowRenderer::IsDataFieldAt(int x, int y, BOOL checkRect)
{
    if (!m_pPacket || !m_pPacket->IsPacket() || !CUSBPacket::IsDataPid(m_pPacket->GetPid()))
        return FALSE;
    if (programEditor() && !m_pPacket->IsHostPacket())
        return FALSE;
    return checkRect ? PtInRow(x, y) : TRUE;
}

// --- the context menu ----------------------------------------------------------------------------

void CPacketRowRenderer::OnContextCommand(int command, int, int y)
{
    if (!m_pPacket || !IsYInRow(0, y))
        return;
    CUSBPacket& p = *m_pPacket;
    switch (command) {
    case CmdBookmark:
        if (!p.HasBookmark()) {
            CString comment = p.GetBookmarkComment();
            if (!askBookmarkComment(comment))
                return;
            p.SetBookmarkComment(comment);
            p.SetBookmark(TRUE);
            if (m_pEditListener)
                m_pEditListener->SetRowChanged();
        } else {
            p.SetBookmark(FALSE);
        }
        break;
    case CmdStartLoop:
        p.SetLoopStart(!p.IsLoopStart());
        break;
    case CmdEndLoop:
        p.SetLoopEnd(!p.IsLoopEnd());
        break;
    case CmdHasEOP:
        p.SetEOP(!p.HasEOP());
        if (CCellEditor* eop = GetEopCell())
            eop->GetCell().m_bVisible = p.HasEOP();
        break;
    case CmdHasBitStuff:
        p.SetBitStuff(!p.HasBitStuff());
        toldListener(TRUE);
        return;
    default:
        return;
    }
    redraw();
    toldListener(TRUE);
}

void CPacketRowRenderer::OnRowDoubleClick(UINT, int x, int y)
{
    if (!m_pPacket)
        return;
    CUSBPacket& p = *m_pPacket;
    if (p.HasBookmark() && ::PtInRect(&m_rcBookmark, CPoint(x, y))) {
        CString comment = p.GetBookmarkComment();
        if (askBookmarkComment(comment)) {
            p.SetBookmarkComment(comment);
            toldListener(TRUE);
            if (m_pEditListener)
                m_pEditListener->SetRowChanged();
        }
        return;
    }
    if (traceViewer() && p.IsPacket()) {
        CCellEditor* data = dataCell();
        const bool dataUsable = data && !p.GetPayload().UsesDataBlock() && data->PtInCell(x, y) && traceMode();
        if (!dataUsable) {
            CCellEditor* eop = GetEopCell();
            if (p.GetSpeed() == CUSBPacket::SpeedHigh && eop && eop->IsVisible() && eop->PtInCell(x, y) &&
                m_pEditControl) {
                const CRect r = eop->GetValueRect();
                m_pEditControl->Place(r);
                m_pEditControl->SetText(eop->GetValueText());
                m_pEditControl->ShowAndFocus();
                m_nEditedCell = eop->GetCell().GetIdWord();
                return;
            }
            CCellEditor* errors = FindOwnCell(22);
            if (errors && errors->PtInCell(x, y)) {
                WORD codes[32];
                int count = 0;
                p.GetErrorList(codes, count);
                showProtocolErrors(ErrorLevel::Packet, std::vector<WORD>(codes, codes + count));
            }
            return;
        }
        m_nEditedCell = data->GetCell().GetIdWord();
    }
}

// --- editing ----------------------------------------------------------------------------------

void CPacketRowRenderer::toldListener(BOOL changed)
{
    if (m_pEditListener)
        m_pEditListener->OnRowEdited(changed);
}

bool CPacketRowRenderer::valueInView(const CCellEditor& cell) const
{
    if (!m_pOwnerWnd)
        return true;
    CRect view = m_pOwnerWnd->GetClientRect();
    // Below the viewer's header band; the packet-pattern editor has none.
    if (!patternEditor())
        view.top += 28;
    const CRect& v = cell.GetValueRect();
    return v.left >= view.left && v.top >= view.top && v.right <= view.right && v.bottom <= view.bottom;
}

void CPacketRowRenderer::toggleDataExpansion()
{
    CUSBPacket& p = *m_pPacket;
    p.SetDataExpanded(!p.IsDataExpanded());
    if (m_pEditListener)
        m_pEditListener->SetRowChanged();
    if (CCellEditor* data = dataCell()) {
        data->SetIcon(p.IsDataExpanded() ? IconDataExpanded : IconData);
        m_nEditedCell = data->GetCell().GetIdWord();
    }
    if (m_pViewWnd)
        m_pViewWnd->RelayoutRows();
    redraw();
}

void CPacketRowRenderer::UpdateTypeChangeable()
{
    if (!m_pPacket || !programEditor())
        return;
    const int pid = m_pPacket->GetPid();
    const bool token = pid == CUSBPacket::PidOut || pid == CUSBPacket::PidPing || pid == CUSBPacket::PidSof ||
                       pid == CUSBPacket::PidSplit || pid == CUSBPacket::PidIn || pid == CUSBPacket::PidSetup;
    const bool fixedPre = pid == CUSBPacket::PidPre && m_pPacket->GetSpeed() != CUSBPacket::SpeedHigh;
    if (token || fixedPre) {
        m_typeCell.GetCell().m_nDrawKind = 0;
        SetDataEditable(FALSE);
    } else {
        SetDataEditable(TRUE);
    }
}

std::vector<PidChoice> CPacketRowRenderer::GetPidChoices() const
{
    std::vector<PidChoice> choices;
    if (!m_pPacket)
        return choices;
    const int pid = m_pPacket->GetPid();
    const bool high = m_pPacket->GetSpeed() == CUSBPacket::SpeedHigh;
    if (patternEditor() && (m_nEditedCell & 0xFF00) == CDisplayCell::PacketTypeFlag) {
        for (const CodeText& row : PidChoiceNames())
            choices.push_back({row.code == CUSBPacket::PidPre && high ? CString("Error") : CString(row.text), row.code});
    } else if (isHandshakePid(pid)) {
        choices = {{"ACK", CUSBPacket::PidAck}, {"NAK", CUSBPacket::PidNak}, {"Stall", CUSBPacket::PidStall}};
        if (high) {
            choices.push_back({"NYet", CUSBPacket::PidNyet});
            choices.push_back({"Err", CUSBPacket::PidPre});
        }
        if (programEditor() && m_pSettings->GetEditorOption() == 0)
            choices.push_back({"No Response", kNoResponseType});
    } else if (CUSBPacket::IsDataPid(pid)) {
        choices = {{"Data0", CUSBPacket::PidData0}, {"Data1", CUSBPacket::PidData1}};
        if (high) {
            choices.push_back({"Data2", CUSBPacket::PidData2});
            choices.push_back({"MData", CUSBPacket::PidMData});
        }
    }
    return choices;
}

void CPacketRowRenderer::FillPidList()
{
    if (!m_pComboBox || !m_pPacket)
        return;
    m_pComboBox->Clear();
    for (const PidChoice& choice : GetPidChoices())
        m_pComboBox->Add(choice.name, choice.pid);
    m_pComboBox->SelectData(m_pPacket->GetPid());
}

WORD CPacketRowRenderer::ComputeDataCrc16(const CString& payload) const
{
    const CCellEditor* data = dataCell();
    const int fmt = data ? data->GetCell().m_nDataFormat : 2;
    const CString hex = (fmt == 4 || fmt == 5) ? binToHex(payload) : payload;
    const std::vector<BYTE> bytes = hexBytes(hex);
    return CCRC(0x8005).GetCRC16(bytes.data(), static_cast<UINT>(bytes.size()));
}

void CPacketRowRenderer::UpdateCrc16(CUSBPacket& packet)
{
    if (!packet.HasField(CUSBPacket::FieldCRC16))
        return;
    const CDataPattern& payload = packet.GetPayload();
    if (packet.GetDataText(3).Find('X') >= 0) {
        packet.SetFieldText(CUSBPacket::FieldCRC16, "XXXX", 3);
        return;
    }
    const WORD crc = CCRC(0x8005).GetCRC16(payload.GetBytes(), static_cast<UINT>(payload.GetLength()));
    // The field text is written in wire order, first CRC bit leftmost.
    WORD wire = 0;
    for (int i = 0; i < 16; ++i)
        if (crc & (1u << i))
            wire = static_cast<WORD>(wire | (0x8000u >> i));
    packet.SetFieldText(CUSBPacket::FieldCRC16, formatInt("%04X", wire), 2);
}

void CPacketRowRenderer::WriteTypedField(CUSBPacket& packet, int fieldId, const CString& text, int format,
                                         CCellEditor* shown, bool crc5)
{
    packet.SetFieldText(fieldId, text, format);
    if (shown)
        shown->SetValueText(packet.GetFieldText(fieldId, format));
    if (crc5)
        UpdateCrc5(packet);
}

void CPacketRowRenderer::UpdateCrc5(CUSBPacket& packet)
{
    if (!packet.HasField(CUSBPacket::FieldCRC5))
        return;
    if (packet.HasDontCareField()) {
        packet.SetFieldText(CUSBPacket::FieldCRC5, "XXXXX", 5);
        return;
    }
    auto field = [&](int id) { return static_cast<DWORD>(packet.GetFieldValue(id)); };
    DWORD bits = 0;
    switch (packet.GetPid()) {
    case CUSBPacket::PidSof:
        bits = field(CUSBPacket::FieldFrame) & 0x7FF;
        break;
    case CUSBPacket::PidSplit:
        bits = (field(CUSBPacket::FieldHubAddress) & 0x7F) | (field(CUSBPacket::FieldSC) & 1) << 7 |
               (field(CUSBPacket::FieldHubPort) & 0x7F) << 8 | (field(CUSBPacket::FieldS) & 1) << 15 |
               (field(CUSBPacket::FieldE) & 1) << 16 | (field(CUSBPacket::FieldET) & 3) << 17;
        break;
    default:
        bits = (field(CUSBPacket::FieldAddress) & 0x7F) | (field(CUSBPacket::FieldEndpoint) & 0xF) << 7;
        break;
    }
    const int n = packet.GetPid() == CUSBPacket::PidSplit ? 19 : 11;
    const BYTE crc = CCRC(5).GetCRC5(bits, n);
    CString text;
    for (int i = 4; i >= 0; --i)
        text += (crc >> i) & 1 ? '1' : '0';
    packet.SetFieldText(CUSBPacket::FieldCRC5, text, 4);
}

CString CPacketRowRenderer::FormatHexDump(const CString& hex, int perLine)
{
    CString dump;
    if (hex.IsEmpty() || perLine < 2)
        return dump;
    perLine -= perLine % 2;
    for (int start = 0; start < hex.GetLength(); start += perLine) {
        if (start)
            dump += "\r\n";
        dump += formatInt("%03x:  ", start / 2);
        for (int i = start; i < std::min(hex.GetLength(), start + perLine); i += 2)
            dump += hex.Mid(i, 2) + " ";
    }
    return dump;
}

void CPacketRowRenderer::refreshFieldCell(int id)
{
    CCellEditor* cell = FindOwnCell(id);
    if (!cell || !m_pPacket)
        return;
    const CDisplayCell& def = cell->GetCell();
    const CString value = m_pPacket->GetFieldText(id, def.m_nDataFormat, def.m_nBitOrdering ? TRUE : FALSE);
    cell->SetValueText(value);
    if (const CDisplayCell* source = m_pSettings->FindCell(id))
        cell->SetTipValue(source->m_strTip + value + GetFormatNote(def.m_nDataFormat));
}

void CPacketRowRenderer::refreshDataCell()
{
    CCellEditor* cell = dataCell();
    if (!cell)
        return;
    const int fmt = cell->GetCell().m_nDataFormat;
    const CString value = traceMode() ? tracePayloadText(fmt, cell->GetCell().m_nBitOrdering) : payloadSummary(fmt);
    cell->SetValueText(value);
    if (const CDisplayCell* source = m_pSettings->FindCell(CUSBPacket::FieldData))
        cell->SetTipValue(source->m_strTip + value + GetFormatNote(fmt));
}

void CPacketRowRenderer::showEopBytes(CCellEditor& eop)
{
    if (!m_pEditControl)
        return;
    // The edit box's formats: decimal, hexadecimal or binary.
    const int fmt = eop.GetCell().m_nDataFormat;
    const int editFormat = fmt == 0 ? 0 : (fmt == 4 || fmt == 5) ? 5 : 3;
    m_pEditControl->Place(eop.GetValueRect());
    m_pEditControl->Initialize(GetEditMode(), editFormat, -1);
    m_pEditControl->SetText(eop.GetValueText());
    m_pEditControl->ShowAndFocus();
    m_nEditedCell = eop.GetCell().GetIdWord();
    m_bEditing = TRUE;
}

CTransactionRowRenderer* CPacketRowRenderer::parentTransaction() const
{
    return dynamic_cast<CTransactionRowRenderer*>(m_pParentRow);
}

CTransferRowRenderer* CPacketRowRenderer::grandParentTransfer() const
{
    const CTransactionRowRenderer* transaction = parentTransaction();
    const CSplitRowRenderer* split = transaction ? transaction->GetParentRow() : nullptr;
    return split ? dynamic_cast<CTransferRowRenderer*>(split->GetParentRow()) : nullptr;
}

void CPacketRowRenderer::passFieldEditUp(int fieldId, const CString& text)
{
    // The edit goes to the topmost row above: the transfer row, else the
    // split row, else the transaction row; a row without parents keeps it
    // to its packet.
    CTransactionRowRenderer* transaction = parentTransaction();
    if (!transaction)
        return;
    CSplitRowRenderer* split = transaction->GetParentRow();
    if (!split) {
        transaction->ApplyFieldEdit(fieldId, text);
        return;
    }
    if (CTransferRowRenderer* transfer = grandParentTransfer()) {
        transfer->ApplyPacketField(fieldId, text);
        return;
    }
    split->SetFieldText(fieldId, text);
}

void CPacketRowRenderer::commitField(CCellEditor& cell, const CString& text)
{
    CUSBPacket& p = *m_pPacket;
    const int id = cell.GetCell().GetId();
    const int flags = cell.GetCell().GetIdFlags();
    const int fmt = cell.GetCell().m_nDataFormat;
    if (flags == CDisplayCell::EventTypeFlag && (id == 5 || id == 13 || id == 1 || id == 9)) {
        p.SetRawBytesText(text, fmt);
        cell.SetValueText(p.GetRawBytesText(fmt, FALSE));
    } else if (id == kStartTimeFieldId) {
        CString t = text;
        t.Remove(' ');
        p.SetTimeText(t);
        cell.SetValueText(p.FormatTime(TRUE));
        // The rows above show the time of their first packet.
        if (CTransactionRowRenderer* transaction = parentTransaction()) {
            transaction->RefreshTimeCell();
            if (CSplitRowRenderer* split = transaction->GetParentRow())
                split->UpdateTimeCell();
        }
        return;
    } else if (id == kDurationId) {
        CString t = text;
        t.Remove(' ');
        p.SetDurationText(t);
        cell.SetValueText(p.FormatDuration(TRUE));
        if (m_pViewWnd)
            m_pViewWnd->Post(CRowWindow::DurationEdited);
        return;
    } else if (id == CUSBPacket::FieldData) {
        if (patternEditor() && p.GetPid() == CUSBPacket::PidUserDefined) {
            if (text != p.GetDataText(4))
                p.SetDataText(text, 4);
        } else {
            p.SetDataText(text, fmt);
        }
        refreshDataCell();
        if (!m_pNotifyTarget) {
            UpdateCrc16(p);
            refreshFieldCell(CUSBPacket::FieldCRC16);
        }
    } else {
        if (text != p.GetFieldText(id, fmt)) {
            p.SetFieldText(id, text, fmt);
            refreshFieldCell(id);
            if (p.HasField(CUSBPacket::FieldCRC5) && id != CUSBPacket::FieldCRC5) {
                UpdateCrc5(p);
                refreshFieldCell(CUSBPacket::FieldCRC5);
            }
        }
    }
    passFieldEditUp(id, cell.GetValueText());
}

void CPacketRowRenderer::EndCellEdit(int x, int y)
{
    if (!m_pPacket || !PtInRow(x, y) || !m_pEditControl)
        return;
    CUSBPacket& p = *m_pPacket;
    const CString text = m_pEditControl->GetText(GetEditMode() == 1 ? 5 : 255);
    bool changed = false;
    if (m_portCell.IsVisible() && m_portCell.PtInCell(x, y)) {
        if (text == "1" || text == "2") {
            p.SetPort(text == "1" ? 1 : 2);
            m_portCell.SetValueText(text);
            changed = true;
        }
    } else if (m_speedCell.IsVisible() && m_speedCell.PtInCell(x, y)) {
        static const struct { const char* text; int speed; } kSpeeds[] = {
            {"L", CUSBPacket::SpeedLow}, {"F", CUSBPacket::SpeedFull}, {"H", CUSBPacket::SpeedHigh}};
        for (const auto& row : kSpeeds)
            if (text == row.text) {
                p.SetSpeed(row.speed);
                m_speedCell.SetValueText(text);
                changed = true;
            }
    } else if (m_headerCell.IsVisible() && m_headerCell.PtInCell(x, y)) {
        p.SetName(text);
        m_headerCell.SetValueText(p.GetName());
        m_pEditControl->SetUpperCase(TRUE);
        changed = true;
    } else if (!traceMode()) {
        for (auto& cell : m_cells)
            if (cell->IsVisible() && !cell->GetCell().m_bReadOnly && cell->PtInValue(x, y)) {
                commitField(*cell, text);
                changed = true;
                break;
            }
    }
    m_pEditControl->Hide();
    m_bEditing = FALSE;
    m_nEditedCell = 0;
    if (m_pOwnerWnd)
        m_pOwnerWnd->ReleaseMouse();
    if (changed) {
        redraw();
        toldListener(TRUE);
    }
}

void CPacketRowRenderer::startEditing(CCellEditor& cell)
{
    m_nEditedCell = cell.GetCell().GetIdWord();
    m_bEditing = TRUE;
    if (&cell == &m_typeCell) {
        if (m_pComboBox) {
            const CRect r = cell.GetValueRect();
            m_pComboBox->Place(r, FALSE);
            FillPidList();
            m_pComboBox->Drop();
        }
        return;
    }
    if (!m_pEditControl)
        return;
    const int fmt = cell.GetCell().m_nDataFormat;
    m_pEditControl->Place(cell.GetValueRect());
    m_pEditControl->Initialize(GetEditMode(), fmt, cell.GetMaxTextLength(255));
    if (cell.GetCell().GetId() == CUSBPacket::FieldData && cell.GetCell().GetIdFlags() == CDisplayCell::PacketFieldFlag)
        m_pEditControl->SetText(m_pPacket->GetDataText(fmt));
    else if (&cell == &m_headerCell) {
        m_pEditControl->SetUpperCase(FALSE);
        m_pEditControl->SetText(m_pPacket->GetName());
    } else if (cell.GetCell().GetIdFlags() == CDisplayCell::PacketFieldFlag && cell.GetCell().GetId() <= 15)
        m_pEditControl->SetText(m_pPacket->GetFieldText(cell.GetCell().GetId(), fmt));
    else
        m_pEditControl->SetText(cell.GetValueText());
    m_pEditControl->ShowAndFocus();
    if (m_pOwnerWnd)
        m_pOwnerWnd->CaptureMouse();
}

void CPacketRowRenderer::openDataList(CCellEditor& data)
{
    if (!m_pComboBox) {
        startEditing(data);
        return;
    }
    const int fmt = data.GetCell().m_nDataFormat;
    const CRect r = data.GetValueRect();
    m_pComboBox->Place(r, TRUE);
    m_pComboBox->Clear();
    const CDataPattern& payload = m_pPacket->GetPayload();
    if (m_pDataBlocks)
        for (int i = 0; i < m_pDataBlocks->GetSize(); ++i) {
            const CDataBlock* block = m_pDataBlocks->GetAt(i);
            if (block && (!block->HasDontCare() || patternEditor()))
                m_pComboBox->Add("[" + m_pDataBlocks->GetBlockName(i) + "]", i);
        }
    m_pComboBox->SelectData(-1);
    m_pComboBox->SetEditText(payload.UsesDataBlock() && m_pDataBlocks
                                 ? "[" + m_pDataBlocks->GetBlockName(payload.GetDataBlockIndex()) + "]"
                                 : m_pPacket->GetDataText(fmt));
    m_pComboBox->Drop();
    m_nEditedCell = data.GetCell().GetIdWord();
    m_bEditing = TRUE;
}

void CPacketRowRenderer::setCrc16FromText(const CString& text, BOOL dontCare)
{
    CUSBPacket& p = *m_pPacket;
    if (dontCare) {
        p.SetFieldText(CUSBPacket::FieldCRC16, "XXXX", 3);
        return;
    }
    const WORD crc = ComputeDataCrc16(text);
    WORD wire = 0;
    for (int i = 0; i < 16; ++i)
        if (crc & (1u << i))
            wire = static_cast<WORD>(wire | (0x8000u >> i));
    p.SetFieldText(CUSBPacket::FieldCRC16, formatInt("%04X", wire), 2);
}

void CPacketRowRenderer::BeginCellEdit(UINT mouseFlags, int x, int y)
{
    if (!m_pPacket || !PtInRow(x, y))
        return;
    CUSBPacket& p = *m_pPacket;
    // 1: the type cell opens the PID list in the program editors.
    if (!traceMode() && IsDataEditable() && m_typeCell.IsVisible() && m_typeCell.PtInCell(x, y) &&
        valueInView(m_typeCell)) {
        startEditing(m_typeCell);
        return;
    }
    m_nEditedCell = 0;
    CCellEditor* data = dataCell();
    const bool dataHit = data && data->IsVisible() && data->PtInCell(x, y);
    // 2: the trace viewer opens and closes a payload.
    if (traceViewer() && dataHit) {
        if (p.GetPayload().GetLength() > 0)
            toggleDataExpansion();
        return;
    }
    // 3: the packet-pattern editor takes a user-defined packet's bits from
    // the User Defined Packet dialog; they no longer refer to a data block.
    if (patternEditor() && p.GetPid() == CUSBPacket::PidUserDefined && dataHit) {
        CString bits = p.GetDataText(CDisplayCell::BinaryDontCare);
        if (m_pOwnerWnd && m_pOwnerWnd->AskUserDefinedPattern(bits)) {
            p.GetPayload().Clear();
            p.SetDataText(bits, CDisplayCell::BinaryDontCare);
            refreshDataCell();
            if (m_pViewWnd)
                m_pViewWnd->Invalidate();
        }
        return;
    }
    // 4: typing a payload, refused while it belongs to the transfer.
    if (dataHit && valueInView(*data)) {
        const bool listCase = (programEditor() && p.GetPid() == CUSBPacket::PidUserDefined) || !traceMode();
        if (listCase && p.GetPayload().UsesDataBlock()) {
            // Under a transfer row of its own the transfer's field is at
            // hand; otherwise the user first goes to the transfer layer.
            const CTransferRowRenderer* transfer = grandParentTransfer();
            const bool transferShown = transfer && transfer->GetTransfer() &&
                                       transfer->GetTransfer()->GetType() != CUSBTransfer::TypeNone;
            showMessage(transferShown ? "To enter or edit data, please disable transferring data block by click on "
                                        "'Transfer Data' field."
                                      : "To enter or edit data, please switch to transfer layer and disable "
                                        "transferring data block by click on 'Transfer Data' field.");
            return;
        }
        if (!data->GetCell().m_bReadOnly)
            openDataList(*data);
        return;
    }
    // 5: the name.
    if (m_headerCell.IsVisible() && !m_headerCell.GetCell().m_bReadOnly && m_headerCell.PtInCell(x, y)) {
        startEditing(m_headerCell);
        return;
    }
    // 6: a high-speed end of packet: the trace viewer shows its bytes in
    // the edit box (a commit there changes nothing); elsewhere it is edited.
    if (CCellEditor* eop = GetEopCell(); p.GetSpeed() == CUSBPacket::SpeedHigh && eop && eop->IsVisible() &&
                                         eop->PtInCell(x, y)) {
        if (traceViewer())
            showEopBytes(*eop);
        else
            startEditing(*eop);
        return;
    }
    // 8: the protocol errors.
    if (CCellEditor* errors = FindCell(22, CDisplayCell::PacketFieldFlag);
        errors && errors->IsVisible() && errors->PtInCell(x, y)) {
        WORD codes[32];
        int count = 0;
        p.GetErrorList(codes, count);
        showProtocolErrors(ErrorLevel::Packet, std::vector<WORD>(codes, codes + count));
        return;
    }
    // 7: the trigger-pattern cell.
    if (traceViewer() && m_triggerCell.IsVisible() && m_triggerCell.PtInCell(x, y)) {
        if (m_pViewWnd)
            m_pViewWnd->Post(CRowWindow::ShowTriggerTransactions);
        return;
    }
    // 10: the base's handling.
    CTraceRowRenderer::BeginCellEdit(mouseFlags, x, y);
    CCellEditor* cell = nullptr;
    if (!traceMode() && GetCellAt(x, y, cell) && cell && !cell->GetCell().m_bReadOnly) {
        m_nEditedCell = cell->GetCell().GetIdWord();
        m_bEditing = TRUE;
    }
}

int CPacketRowRenderer::OnSelectCommand(int reason)
{
    if (!m_bEditing || !m_pComboBox || !m_pPacket)
        return 0;
    CUSBPacket& p = *m_pPacket;
    if ((m_nEditedCell & 0xFF00) == CDisplayCell::PacketTypeFlag) {
        int pid = m_pComboBox->GetSelectedData();
        if (pid < 0)
            return 0;
        if (pid == 17)
            pid = CUSBPacket::PidPre;
        if (pid != p.GetPid()) {
            const CDataPattern kept = p.GetPayload();
            p.SetPid(pid);
            // A new handshake shows in the transaction row's handshake cell.
            if (CTransactionRowRenderer* transaction = parentTransaction(); transaction && isHandshakePid(pid))
                transaction->RefreshHandshakeCell();
            if (CUSBPacket::IsDataPid(pid)) {
                p.GetPayload() = kept;
                if (!m_pNotifyTarget)
                    UpdateCrc16(p);
            }
            SetPacket(&p);
            Layout(m_ptOrigin.x, m_ptOrigin.y, FALSE);
            redraw();
            toldListener(TRUE);
        }
        return 1;
    }
    if (m_nEditedCell == (CDisplayCell::PacketFieldFlag | CUSBPacket::FieldData) && m_pComboBox->GetSelectedData() < 0) {
        CCellEditor* data = dataCell();
        const int fmt = data ? data->GetCell().m_nDataFormat : 2;
        const CString text = m_pComboBox->GetEditText();
        p.GetPayload().SetDataBlock(-1);
        p.SetDataText(text, fmt);
        refreshDataCell();
        if (!m_pNotifyTarget) {
            CString upper = text;
            upper.MakeUpper();
            setCrc16FromText(text, upper.Find('X') >= 0);
        }
        refreshFieldCell(CUSBPacket::FieldCRC16);
        toldListener(TRUE);
        m_pComboBox->SelectData(-1);
        m_pComboBox->SetEditText(text);
        return 1;
    }
    // A data block chosen for the payload: at most 5,120 bytes.
    if (m_nEditedCell == (CDisplayCell::PacketFieldFlag | CUSBPacket::FieldData) && m_pDataBlocks) {
        const int index = m_pComboBox->GetSelectedData();
        const CDataBlock* block = m_pDataBlocks->GetAt(index);
        if (!block)
            return 0;
        if ((block->GetBitLength() + 7) / 8 > kMaxBlockBytes) {
            if (reason == 0)
                showMessage("You can not use large data block (length > 5K) for transactions.\n Large data blocks "
                              "can transmit only via Transfers.");
            return 0;
        }
        p.GetPayload().SetDataBlock(index);
        if (CCellEditor* data = dataCell())
            data->SetValueText(m_pComboBox->GetSelectedText());
        if (!m_pNotifyTarget) {
            // The block's bits as the data cell's text.
            CCellEditor* data = dataCell();
            const int fmt = data ? data->GetCell().m_nDataFormat : 2;
            const CString bits = block->GetDataString();
            setCrc16FromText((fmt == 4 || fmt == 5) ? bits : binToHex(bits), block->HasDontCare());
        }
        refreshFieldCell(CUSBPacket::FieldCRC16);
        toldListener(TRUE);
        return 1;
    }
    return 0;
}

std::vector<CCellEditor*> CPacketRowRenderer::editOrder()
{
    std::vector<CCellEditor*> order = {&m_portCell, &m_headerCell};
    if (IsDataEditable())
        order.push_back(&m_typeCell);
    if (m_pPacket && m_pPacket->IsPacket())
        order.push_back(&m_speedCell);
    for (auto& cell : m_cells)
        order.push_back(cell.get());
    std::vector<CCellEditor*> editable;
    for (CCellEditor* cell : order)
        if (cell->IsVisible() && (!cell->GetCell().m_bReadOnly || cell == &m_typeCell) && valueInView(*cell))
            editable.push_back(cell);
    return editable;
}

BOOL CPacketRowRenderer::EditFirstCell()
{
    const auto order = editOrder();
    if (order.empty())
        return FALSE;
    startEditing(*order.front());
    return TRUE;
}

BOOL CPacketRowRenderer::EditFromLastCell()
{
    const auto order = editOrder();
    if (order.empty())
        return FALSE;
    startEditing(*order.back());
    return TRUE;
}

// Starts editing the editable cell `step` places from the one holding the
// point; FALSE when there is none.
BOOL CPacketRowRenderer::editNeighbour(int x, int y, int step)
{
    const auto order = editOrder();
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i]->PtInCell(x, y)) {
            const long next = static_cast<long>(i) + step;
            if (next < 0 || next >= static_cast<long>(order.size()))
                return FALSE;
            startEditing(*order[static_cast<size_t>(next)]);
            return TRUE;
        }
    return FALSE;
}

BOOL CPacketRowRenderer::EditNextCell(int x, int y)
{
    return editNeighbour(x, y, 1);
}

BOOL CPacketRowRenderer::EditPreviousCell(int x, int y)
{
    return editNeighbour(x, y, -1);
}
