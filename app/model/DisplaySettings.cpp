#include "app/model/DisplaySettings.h"

#include "app/model/ColourRef.h"
#include "app/model/DisplayDefaults.h"
#include "app/model/SearchPattern.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/model/ViewFilter.h"
#include "app/model/Vocabulary.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/ReplaceFile.h"

#include <wx/brush.h>
#include <wx/pen.h>

#include <cstring>

namespace {

// The option words of the settings record in their stored order (the
// bit-ordering byte, stored after word 29, is apart); copied: whether Copy
// takes the word.
struct OptionWord
{
    int CDisplaySettings::*member;
    bool copied;
};

constexpr OptionWord kOptionWords[] = {
    {&CDisplaySettings::m_nDataBytesPerRow, true},          // 1
    {&CDisplaySettings::m_nToolbarShown, true},             // 2
    {&CDisplaySettings::m_nOptionWord3, true},              // 3
    {&CDisplaySettings::m_nOptionWord4, true},              // 4
    {&CDisplaySettings::m_bShowAttachToolbar, true},        // 5
    {&CDisplaySettings::m_nConfigMode, true},               // 6
    {&CDisplaySettings::m_nOptionWord7, true},              // 7
    {&CDisplaySettings::m_bShowSearchToolbar, true},        // 8
    {&CDisplaySettings::m_bShowViewerViewToolbar, true},    // 9
    {&CDisplaySettings::m_bShowFilteringToolbar, true},     // 10
    {&CDisplaySettings::m_nOptionWord11, true},             // 11
    {&CDisplaySettings::m_nOptionWord12, true},             // 12
    {&CDisplaySettings::m_nOptionWord13, true},             // 13
    {&CDisplaySettings::m_nDurationUnit, true},             // 14
    {&CDisplaySettings::m_bShowFilteringMessage, true},     // 15
    {&CDisplaySettings::m_nViewerFiltering, true},          // 16
    {&CDisplaySettings::m_bDecodingRowsExpanded, true},     // 17
    {&CDisplaySettings::m_bSplitRowsExpanded, false},       // 18
    {&CDisplaySettings::m_bTransactionRowsExpanded, false}, // 19
    {&CDisplaySettings::m_bPayloadRowsExpanded, true},      // 20
    {&CDisplaySettings::m_bTransferRowsExpanded, true},     // 21
    {&CDisplaySettings::m_bPrintWithoutColours, true},      // 22, version 4
    {&CDisplaySettings::m_bShowInrushToolbar, true},        // 23, version 5
    {&CDisplaySettings::m_bShowDataReportToolbar, true},    // 24, version 5
    {&CDisplaySettings::m_nOptionWord25, true},             // 25, version 6
    {&CDisplaySettings::m_nViewMode, true},                 // 26, version 6
    {&CDisplaySettings::m_bShowZuvSaveConfirm, true},       // 27, version 7
    {&CDisplaySettings::m_nOptionWord28, true},             // 28, version 7
    {&CDisplaySettings::m_bBitOrderingAll, true},           // 29, version 9
    {&CDisplaySettings::m_bShowSofKeepAliveToolbar, true},  // 31, version 10
    {&CDisplaySettings::m_bShowNonControlTransfers, false}, // 32, version 11
};

// Index into kOptionWords of a stored word number (30 is the byte).
constexpr size_t optionIndex(int number)
{
    return static_cast<size_t>(number < 30 ? number - 1 : number - 2);
}

// Words held but not stored that Copy takes.
constexpr int CDisplaySettings::*kHeldWords[] = {
    &CDisplaySettings::m_nHeldWord,       &CDisplaySettings::m_bShowZuvAssignmentMessage,
    &CDisplaySettings::m_bShowNotifyExtraDescriptorMessage, &CDisplaySettings::m_nHeldWord2,
    &CDisplaySettings::m_bShowVBusWarning, &CDisplaySettings::m_nVisibleLevels, &CDisplaySettings::m_nHeaderMode};

// Bytes of the face name in the record.
constexpr UINT kStoredFaceSize = 50;

// The fallback field ids of the type groups.
constexpr int kUnknownPacketTypeId = 17;
constexpr int kUnknownEventTypeId = 16;
constexpr int kUserDefinedTransactionTypeId = 20;
constexpr int kUserDefinedSplitTypeId = 9;

[[noreturn]] void throwMisfit(const CArchive& ar)
{
    AfxThrowArchiveException(CArchiveException::badSchema, ar.m_strFileName.c_str());
}

void storeFont(CArchive& ar, const LOGFONT& f)
{
    ar << f.lfHeight << f.lfWidth << f.lfEscapement << f.lfOrientation << f.lfWeight;
    ar << f.lfItalic << f.lfUnderline << f.lfStrikeOut << f.lfCharSet << f.lfOutPrecision << f.lfClipPrecision
       << f.lfQuality << f.lfPitchAndFamily;
    char face[kStoredFaceSize] = {};
    std::memcpy(face, f.lfFaceName, strnlen(f.lfFaceName, LF_FACESIZE - 1));
    ar.Write(face, kStoredFaceSize);
}

LOGFONT loadFont(CArchive& ar)
{
    LOGFONT f;
    ar >> f.lfHeight >> f.lfWidth >> f.lfEscapement >> f.lfOrientation >> f.lfWeight;
    ar >> f.lfItalic >> f.lfUnderline >> f.lfStrikeOut >> f.lfCharSet >> f.lfOutPrecision >> f.lfClipPrecision >>
        f.lfQuality >> f.lfPitchAndFamily;
    char face[kStoredFaceSize + 1] = {};
    ar.EnsureRead(face, kStoredFaceSize);
    SetFaceName(f, face);
    return f;
}

} // namespace

// The groups in their stored order: the five of fixed size, then the
// transfer and other fields.
CDisplaySettings::CellGroup CDisplaySettings::* const CDisplaySettings::kAllGroups[7] = {
    &CDisplaySettings::m_packetFields,   &CDisplaySettings::m_packetTypes, &CDisplaySettings::m_eventTypes,
    &CDisplaySettings::m_transactionTypes, &CDisplaySettings::m_splitTypes, &CDisplaySettings::m_transferFields,
    &CDisplaySettings::m_otherFields};
// The single cells the record stores together, in their order; also the
// single cells that SetAllCellsVisible switches.
CDisplayCell CDisplaySettings::* const CDisplaySettings::kRecordCells[10] = {
    &CDisplaySettings::m_port1,        &CDisplaySettings::m_port2,           &CDisplaySettings::m_highSpeed,
    &CDisplaySettings::m_fullSpeed,    &CDisplaySettings::m_lowSpeed,        &CDisplaySettings::m_packetNumber,
    &CDisplaySettings::m_eventNumber,  &CDisplaySettings::m_transactionNumber, &CDisplaySettings::m_splitNumber,
    &CDisplaySettings::m_protocolError};

// --- construction ----------------------------------------------------------------

CDisplaySettings::CDisplaySettings()
    : m_pSearchCriterion(std::make_unique<CSearchPattern>()), m_pHandshake(std::make_unique<CDisplayCell>()), m_pInterpretedData(std::make_unique<CDisplayCell>())
{
    BuildDefaultCells();
}

CDisplaySettings::~CDisplaySettings() = default;

void CDisplaySettings::BuildDefaultCells()
{
    for (CellGroup CDisplaySettings::*group : kAllGroups)
        (this->*group).clear();
    for (const DefaultCell& row : DefaultCells())
        ApplyDefault(*CellForDefault(row.slot), row);
}

CDisplayCell* CDisplaySettings::CellForDefault(DefaultCellSlot slot)
{
    using enum DefaultCellSlot;
    struct GroupSlot
    {
        DefaultCellSlot slot;
        CellGroup CDisplaySettings::*group;
    };
    static constexpr GroupSlot kGroupSlots[] = {
        {PacketField, &CDisplaySettings::m_packetFields},     {PacketType, &CDisplaySettings::m_packetTypes},
        {EventType, &CDisplaySettings::m_eventTypes},         {TransactionType, &CDisplaySettings::m_transactionTypes},
        {SplitType, &CDisplaySettings::m_splitTypes},         {TransferField, &CDisplaySettings::m_transferFields},
        {OtherField, &CDisplaySettings::m_otherFields}};
    struct CellSlot
    {
        DefaultCellSlot slot;
        CDisplayCell CDisplaySettings::*cell;
    };
    static constexpr CellSlot kCellSlots[] = {{VBusValue, &CDisplaySettings::m_vbusValue},
                                              {OperatingCurrent, &CDisplaySettings::m_operatingCurrent},
                                              {DataPatternTriggered, &CDisplaySettings::m_dataPatternTriggered},
                                              {Port1, &CDisplaySettings::m_port1},
                                              {Port2, &CDisplaySettings::m_port2},
                                              {HighSpeed, &CDisplaySettings::m_highSpeed},
                                              {FullSpeed, &CDisplaySettings::m_fullSpeed},
                                              {LowSpeed, &CDisplaySettings::m_lowSpeed},
                                              {PacketNumber, &CDisplaySettings::m_packetNumber},
                                              {EventNumber, &CDisplaySettings::m_eventNumber},
                                              {TransactionNumber, &CDisplaySettings::m_transactionNumber},
                                              {SplitNumber, &CDisplaySettings::m_splitNumber},
                                              {TransferNumber, &CDisplaySettings::m_transferNumber},
                                              {ProtocolError, &CDisplaySettings::m_protocolError},
                                              {Mnemonics, &CDisplaySettings::m_mnemonics},
                                              {CompactMode, &CDisplaySettings::m_compactMode},
                                              {IdleTime, &CDisplaySettings::m_idleTime}};
    for (const GroupSlot& g : kGroupSlots)
        if (g.slot == slot)
            return Append(this->*g.group);
    for (const CellSlot& c : kCellSlots)
        if (c.slot == slot)
            return &(this->*c.cell);
    return slot == Handshake ? m_pHandshake.get() : m_pInterpretedData.get();
}

void CDisplaySettings::ResetToDefaults()
{
    CDisplaySettings defaults;
    TakeRecord(defaults);
}

// --- cell lookups --------------------------------------------------------------------

CDisplayCell* CDisplaySettings::CellAt(const CellGroup& group, int i)
{
    return i >= 0 && i < static_cast<int>(group.size()) ? group[static_cast<size_t>(i)].get() : nullptr;
}

CDisplayCell* CDisplaySettings::FindInGroup(const CellGroup& group, int id)
{
    for (const auto& cell : group)
        if (cell->GetId() == id)
            return cell.get();
    return nullptr;
}

CDisplayCell* CDisplaySettings::Append(CellGroup& group)
{
    group.push_back(std::make_unique<CDisplayCell>());
    return group.back().get();
}

const CDisplayCell* CDisplaySettings::FindCell(int id) const
{
    switch (id) {
    case HandshakeId:
        return m_pHandshake.get();
    case InterpretedDataId:
        return m_pInterpretedData.get();
    case ProtocolErrorId:
        return &m_protocolError;
    case MnemonicsId:
        return &m_mnemonics;
    case CompactModeId:
        return &m_compactMode;
    case IdleTimeId:
        return &m_idleTime;
    case VBusValueId:
        return &m_vbusValue;
    case OperatingCurrentId:
        return &m_operatingCurrent;
    case DataPatternTriggeredId:
        return &m_dataPatternTriggered;
    default:
        return FindInGroup(m_packetFields, id);
    }
}

CDisplayCell* CDisplaySettings::FindLinkedTransactionTypeCell(const CDisplayCell& cell) const
{
    int linked = -1;
    if (cell.GetIdFlags() == CDisplayCell::PacketTypeFlag && cell.GetId() == 5)
        linked = 29;
    else if (cell.GetIdFlags() == CDisplayCell::EventTypeFlag && cell.GetId() == 12)
        linked = 30;
    else if (cell.GetIdFlags() == CDisplayCell::EventTypeFlag && cell.GetId() == 6)
        linked = 31;
    if (linked < 0)
        return nullptr;
    CDisplayCell* found = FindTransactionTypeCell(linked);
    return found && found->GetId() == linked ? found : nullptr;
}

CDisplayCell* CDisplaySettings::GetPacketFieldCell(int i) const
{
    return CellAt(m_packetFields, i);
}

CDisplayCell* CDisplaySettings::GetPacketTypeCell(int i) const
{
    return CellAt(m_packetTypes, i);
}

CDisplayCell* CDisplaySettings::GetEventTypeCell(int i) const
{
    return CellAt(m_eventTypes, i);
}

CDisplayCell* CDisplaySettings::GetTransactionTypeCell(int i) const
{
    if (i >= GetTransactionTypeCellCount())
        return CellAt(m_transactionTypes, kUserDefinedTransactionTypeId);
    return CellAt(m_transactionTypes, i);
}

CDisplayCell* CDisplaySettings::GetSplitTypeCell(int i) const
{
    if (i >= GetSplitTypeCellCount())
        return FindSplitTypeCell(kUserDefinedSplitTypeId);
    return CellAt(m_splitTypes, i);
}

CDisplayCell* CDisplaySettings::GetTransferFieldCell(int i) const
{
    return CellAt(m_transferFields, i);
}

CDisplayCell* CDisplaySettings::GetOtherFieldCell(int i) const
{
    return CellAt(m_otherFields, i);
}

CDisplayCell* CDisplaySettings::FindPacketTypeCell(int id) const
{
    CDisplayCell* cell = FindInGroup(m_packetTypes, id);
    return cell ? cell : FindInGroup(m_packetTypes, kUnknownPacketTypeId);
}

CDisplayCell* CDisplaySettings::FindEventTypeCell(int id) const
{
    CDisplayCell* cell = FindInGroup(m_eventTypes, id);
    return cell ? cell : FindInGroup(m_eventTypes, kUnknownEventTypeId);
}

CDisplayCell* CDisplaySettings::FindTransactionTypeCell(int id) const
{
    CDisplayCell* cell = FindInGroup(m_transactionTypes, id);
    return cell ? cell : FindInGroup(m_transactionTypes, kUserDefinedTransactionTypeId);
}

CDisplayCell* CDisplaySettings::FindSplitTypeCell(int id) const
{
    CDisplayCell* cell = FindInGroup(m_splitTypes, id);
    return cell ? cell : FindInGroup(m_splitTypes, kUserDefinedSplitTypeId);
}

CDisplayCell* CDisplaySettings::FindTransferFieldCell(int id) const
{
    return FindInGroup(m_transferFields, id);
}

CDisplayCell* CDisplaySettings::FindOtherFieldCell(int id) const
{
    return FindInGroup(m_otherFields, id);
}

CDisplayCell* CDisplaySettings::FindTransferTypeCell(int transferType) const
{
    // Transfer type code -> field id of its Transfer Fields cell.
    struct TypeCell
    {
        int first;
        int last;
        int fieldId;
    };
    static constexpr TypeCell kTypeCells[] = {{0, 0, 19},   {5, 6, 23},   {7, 8, 24},   {9, 10, 25},
                                              {11, 11, 28}, {12, 13, 29}, {14, 15, 30}, {16, 17, 31}};
    for (const TypeCell& t : kTypeCells)
        if (transferType >= t.first && transferType <= t.last)
            return FindTransferFieldCell(t.fieldId);
    return nullptr;
}

CDisplayCell* CDisplaySettings::AddPacketFieldCell()
{
    return Append(m_packetFields);
}

CDisplayCell* CDisplaySettings::AddPacketTypeCell()
{
    return Append(m_packetTypes);
}

CDisplayCell* CDisplaySettings::AddEventTypeCell()
{
    return Append(m_eventTypes);
}

CDisplayCell* CDisplaySettings::AddTransactionTypeCell()
{
    return Append(m_transactionTypes);
}

CDisplayCell* CDisplaySettings::AddSplitTypeCell()
{
    return Append(m_splitTypes);
}

CDisplayCell* CDisplaySettings::AddTransferFieldCell()
{
    return Append(m_transferFields);
}

CDisplayCell* CDisplaySettings::AddOtherFieldCell()
{
    return Append(m_otherFields);
}

void CDisplaySettings::AppendPacketFieldCell(const CDisplayCell& cell)
{
    Append(m_packetFields)->CopyFrom(cell);
}

void CDisplaySettings::AppendPacketTypeCell(const CDisplayCell& cell)
{
    Append(m_packetTypes)->CopyFrom(cell);
}

void CDisplaySettings::AppendEventTypeCell(const CDisplayCell& cell)
{
    Append(m_eventTypes)->CopyFrom(cell);
}

void CDisplaySettings::AppendTransactionTypeCell(const CDisplayCell& cell)
{
    Append(m_transactionTypes)->CopyFrom(cell);
}

void CDisplaySettings::AppendSplitTypeCell(const CDisplayCell& cell)
{
    Append(m_splitTypes)->CopyFrom(cell);
}

// --- filter and item tests ------------------------------------------------------------

BOOL CDisplaySettings::IsFieldHidden(int id) const
{
    return m_pFilter && m_pFilter->HidesField(id) ? TRUE : FALSE;
}

BOOL CDisplaySettings::IsBusEventFiltered(int code) const
{
    return m_pFilter && m_pFilter->HidesBusEvent(code) ? TRUE : FALSE;
}

BOOL CDisplaySettings::IsFilteredOut(const CUSBTransfer* transfer)
{
    return transfer && transfer->IsHidden() ? TRUE : FALSE;
}

BOOL CDisplaySettings::IsFilteredOut(const CUSBTransaction* transaction)
{
    return transaction && transaction->IsHidden() ? TRUE : FALSE;
}

BOOL CDisplaySettings::IsSplitFilteredOut(const CUSBSplit* split)
{
    return split && split->IsHidden() ? TRUE : FALSE;
}

BOOL CDisplaySettings::IsPacketFilteredOut(const CUSBPacket* packet)
{
    return packet && packet->IsHidden() ? TRUE : FALSE;
}

// --- bit ordering and formats ---------------------------------------------------------

BOOL CDisplaySettings::HasBitOrdering(int id, int flags)
{
    switch (flags) {
    case CDisplayCell::PacketFieldFlag:
        return id >= 0 && id <= 15 ? TRUE : FALSE;
    case CDisplayCell::TransferFieldFlag:
        return id >= 3 && id <= 9 ? TRUE : FALSE;
    case CDisplayCell::EventTypeFlag:
        return id == 5 || id == 13 ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

CString CDisplaySettings::GetBitOrderingText(const CDisplayCell& cell)
{
    if (!HasBitOrdering(cell.GetId(), cell.GetIdFlags()))
        return CString();
    return CString(" (Bit Ordering : ") + VocabularyText(g_szBitOrders, cell.m_nBitOrdering) + ")";
}

void CDisplaySettings::SetBitOrderingAll(BYTE ordering)
{
    for (CellGroup CDisplaySettings::*group : kAllGroups)
        for (auto& cell : this->*group)
            cell->m_nBitOrdering = ordering;
}

void CDisplaySettings::SetAllCellsVisible(BOOL visible)
{
    for (size_t g = 0; g < kFixedSizeGroups; ++g)
        for (auto& cell : this->*kAllGroups[g])
            cell->m_bVisible = visible;
    for (CDisplayCell CDisplaySettings::*cell : kRecordCells)
        (this->*cell).m_bVisible = visible;
}

BOOL CDisplaySettings::SetCellDontCare(int id, BOOL dontCare)
{
    CDisplayCell* cell = FindCell(id);
    if (!cell)
        return FALSE;
    switch (cell->m_nDataFormat) {
    case CDisplayCell::Hex:
    case CDisplayCell::HexDontCare:
        cell->m_nDataFormat = dontCare ? CDisplayCell::HexDontCare : CDisplayCell::Hex;
        return TRUE;
    case CDisplayCell::Binary:
    case CDisplayCell::BinaryDontCare:
        cell->m_nDataFormat = dontCare ? CDisplayCell::BinaryDontCare : CDisplayCell::Binary;
        return TRUE;
    default:
        return FALSE;
    }
}

void CDisplaySettings::SetDontCareFormats()
{
    for (auto& cell : m_packetFields) {
        if (cell->m_nDataFormat == CDisplayCell::Hex)
            cell->m_nDataFormat = CDisplayCell::HexDontCare;
        else if (cell->m_nDataFormat == CDisplayCell::Binary)
            cell->m_nDataFormat = CDisplayCell::BinaryDontCare;
    }
}

void CDisplaySettings::MakePacketFieldsEditable()
{
    for (auto& cell : m_packetFields)
        cell->m_bReadOnly = FALSE;
    if (CDisplayCell* pid = FindInGroup(m_packetFields, 2))
        pid->m_bReadOnly = TRUE;
}

const char* CDisplaySettings::GetRequestFieldName(int i)
{
    static constexpr const char* kNames[] = {"Feature",           "Descriptor Type",     "Descriptor Index",
                                             "Interface Value",   "New Dev. Addr",       "Configuration Value",
                                             "Alternative Setting", "End Point",         "Hub Port No."};
    return VocabularyText(kNames, i);
}

const char* CDisplaySettings::GetOtherFieldName(int i)
{
    static constexpr const char* kNames[] = {"Frame Numbers"};
    return VocabularyText(kNames, i);
}

// --- pens, brush and geometry -----------------------------------------------------------

const wxPen& CDisplaySettings::GetLightPen()
{
    static const wxPen* pen = new wxPen(ToWxColour(0xE1E1E1), 1, wxPENSTYLE_SOLID);  // kept to the end
    return *pen;
}

const wxPen& CDisplaySettings::GetGreyPen()
{
    static const wxPen* pen = new wxPen(ToWxColour(0x808080), 1, wxPENSTYLE_SOLID);  // kept to the end
    return *pen;
}

const wxPen& CDisplaySettings::GetWhitePen()
{
    static const wxPen* pen = new wxPen(ToWxColour(0xFFFFFF), 1, wxPENSTYLE_SOLID);  // kept to the end
    return *pen;
}

const wxBrush& CDisplaySettings::GetWhiteBrush()
{
    static const wxBrush* brush = new wxBrush(ToWxColour(0xFFFFFF));  // kept to the end
    return *brush;
}

void CDisplaySettings::SetCharSize(int cx, int cy)
{
    m_nCharWidth = cx;
    m_nCharHeight = cy;
    if (m_nRowHeight < kMinRowHeight)
        m_nRowHeight = kMinRowHeight;
    if (cy / 2 > m_nCharWidth)
        m_nCharWidth = cy / 2;
}

// --- copying ---------------------------------------------------------------------------

namespace {

// Makes dst hold copies of the cells of src, one for one.
void copyGroup(std::vector<std::unique_ptr<CDisplayCell>>& dst, const std::vector<std::unique_ptr<CDisplayCell>>& src)
{
    dst.resize(src.size());
    for (size_t i = 0; i < src.size(); ++i) {
        if (!dst[i])
            dst[i] = std::make_unique<CDisplayCell>();
        dst[i]->CopyFrom(*src[i]);
    }
}

} // namespace

void CDisplaySettings::Copy(const CDisplaySettings& source)
{
    if (&source == this)
        return;
    m_crFirst = source.m_crFirst;
    m_crSecond = source.m_crSecond;
    m_crThird = source.m_crThird;
    m_crFourth = source.m_crFourth;
    m_crPort1 = source.m_crPort1;
    m_crPort2 = source.m_crPort2;
    m_crReadOnly = source.m_crReadOnly;
    m_bTraceMode = source.m_bTraceMode;
    m_nViewerKind = source.m_nViewerKind;
    for (const OptionWord& w : kOptionWords)
        if (w.copied)
            this->*w.member = source.*w.member;
    m_nBitOrdering = source.m_nBitOrdering;
    for (int CDisplaySettings::*word : kHeldWords)
        this->*word = source.*word;
    SetLogFont(source.GetLogFont());

    for (CellGroup CDisplaySettings::*group : kAllGroups)
        copyGroup(this->*group, source.*group);
    for (CDisplayCell CDisplaySettings::*cell : kRecordCells)
        (this->*cell).CopyFrom(source.*cell);
    for (CDisplayCell CDisplaySettings::*cell :
         {&CDisplaySettings::m_transferNumber, &CDisplaySettings::m_compactMode, &CDisplaySettings::m_idleTime,
          &CDisplaySettings::m_vbusValue, &CDisplaySettings::m_operatingCurrent,
          &CDisplaySettings::m_dataPatternTriggered})
        (this->*cell).CopyFrom(source.*cell);
    m_pHandshake->CopyFrom(*source.m_pHandshake);
    m_pInterpretedData->CopyFrom(*source.m_pInterpretedData);
    // The page a view's search walked belongs to that view.
    *m_pSearchCriterion = *source.m_pSearchCriterion;
    m_pSearchCriterion->m_pPage = nullptr;
}

void CDisplaySettings::TakeRecord(const CDisplaySettings& loaded)
{
    // Everything Copy takes but the held words, the viewer kind and the
    // visible levels, which no record holds...
    const int viewerKind = m_nViewerKind;
    int held[std::size(kHeldWords)];
    for (size_t i = 0; i < std::size(kHeldWords); ++i)
        held[i] = this->*kHeldWords[i];
    Copy(loaded);
    m_nViewerKind = viewerKind;
    for (size_t i = 0; i < std::size(kHeldWords); ++i)
        this->*kHeldWords[i] = held[i];
    // ...and what the record holds that Copy leaves alone.
    for (const OptionWord& w : kOptionWords)
        this->*w.member = loaded.*w.member;
    m_mnemonics.CopyFrom(loaded.m_mnemonics);
}

// --- the settings record ------------------------------------------------------------------

void CDisplaySettings::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        Store(ar);
        return;
    }
    // Read into a copy, so that a record that does not fit leaves nothing
    // half read.
    CDisplaySettings loaded;
    loaded.TakeRecord(*this);
    try {
        loaded.Load(ar);
    } catch (...) {
        ResetToDefaults();
        throw;
    }
    TakeRecord(loaded);
}

void CDisplaySettings::Store(CArchive& ar)
{
    ar << kRecordVersion << m_crFirst << m_crSecond << m_crPort1 << m_crThird << m_crPort2 << m_crFourth
       << m_crReadOnly << m_bTraceMode;
    for (size_t g = 0; g < kFixedSizeGroups; ++g) {
        const CellGroup& group = this->*kAllGroups[g];
        ar << static_cast<int>(group.size());
        for (const auto& cell : group)
            cell->Serialize(ar);
    }
    for (CDisplayCell CDisplaySettings::*cell : kRecordCells)
        (this->*cell).Serialize(ar);
    storeFont(ar, GetLogFont());
    m_transferNumber.Serialize(ar);
    ar << GetTransferFieldCellCount();
    for (const auto& cell : m_transferFields)
        cell->Serialize(ar);
    m_mnemonics.Serialize(ar);
    m_pHandshake->Serialize(ar);
    m_pInterpretedData->m_nLength = 22;
    m_pInterpretedData->Serialize(ar);
    for (int n = 1; n <= 25; ++n)
        ar << this->*kOptionWords[optionIndex(n)].member;
    // Other Fields: the cell of each field id from 0 on.
    ar << GetOtherFieldCellCount();
    for (int i = 0; i < GetOtherFieldCellCount(); ++i)
        FindOtherFieldCell(i)->Serialize(ar);
    m_compactMode.Serialize(ar);
    ar << this->*kOptionWords[optionIndex(26)].member;
    m_idleTime.Serialize(ar);
    ar << this->*kOptionWords[optionIndex(27)].member << this->*kOptionWords[optionIndex(28)].member;
    ar << this->*kOptionWords[optionIndex(29)].member << m_nBitOrdering;
    ar << this->*kOptionWords[optionIndex(31)].member << this->*kOptionWords[optionIndex(32)].member;
}

void CDisplaySettings::Load(CArchive& ar)
{
    int version = 0;
    ar >> version >> m_crFirst >> m_crSecond >> m_crPort1 >> m_crThird >> m_crPort2 >> m_crFourth >> m_crReadOnly >>
        m_bTraceMode;
    // The five type and field groups have a fixed number of cells; a record
    // with another count was not written for these groups.
    for (size_t g = 0; g < kFixedSizeGroups; ++g) {
        CellGroup& group = this->*kAllGroups[g];
        int count = 0;
        ar >> count;
        if (count != static_cast<int>(group.size()))
            throwMisfit(ar);
        for (auto& cell : group) {
            cell = std::make_unique<CDisplayCell>();
            cell->Serialize(ar);
        }
    }
    for (CDisplayCell CDisplaySettings::*cell : kRecordCells)
        (this->*cell).Serialize(ar);
    SetLogFont(loadFont(ar));
    m_transferNumber.Serialize(ar);
    // The transfer fields are read into the group's own cells from the
    // first on; a record may hold fewer, never more.
    int transferFields = 0;
    ar >> transferFields;
    if (transferFields < 0 || transferFields > GetTransferFieldCellCount())
        throwMisfit(ar);
    for (int i = 0; i < transferFields; ++i)
        m_transferFields[static_cast<size_t>(i)]->Serialize(ar);
    m_mnemonics.Serialize(ar);
    m_pHandshake->Serialize(ar);
    m_pInterpretedData->Serialize(ar);
    for (int n = 1; n <= 21; ++n)
        ar >> this->*kOptionWords[optionIndex(n)].member;
    m_nConfigMode = 2;

    if (version >= 4)
        ar >> this->*kOptionWords[optionIndex(22)].member;
    if (version >= 5)
        ar >> this->*kOptionWords[optionIndex(23)].member >> this->*kOptionWords[optionIndex(24)].member;
    if (version >= 6) {
        ar >> this->*kOptionWords[optionIndex(25)].member;
        // Record i goes into the cell of field id i.
        int otherFields = 0;
        ar >> otherFields;
        if (otherFields < 0)
            throwMisfit(ar);
        for (int i = 0; i < otherFields; ++i) {
            CDisplayCell* cell = FindOtherFieldCell(i);
            if (!cell)
                throwMisfit(ar);
            cell->Serialize(ar);
        }
        m_compactMode.Serialize(ar);
        ar >> this->*kOptionWords[optionIndex(26)].member;
        m_idleTime.Serialize(ar);
    }
    if (version >= 7)
        ar >> this->*kOptionWords[optionIndex(27)].member >> this->*kOptionWords[optionIndex(28)].member;
    if (version >= 9)
        ar >> this->*kOptionWords[optionIndex(29)].member >> m_nBitOrdering;
    if (version >= 10)
        ar >> this->*kOptionWords[optionIndex(31)].member;
    if (version >= 11)
        ar >> this->*kOptionWords[optionIndex(32)].member;
}

BOOL CDisplaySettings::LoadFromFile(const char* path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary))
        return FALSE;
    try {
        CArchive ar(&file, CArchive::load, 4096);
        ar.m_strFileName = path;
        Serialize(ar);
        ar.Close();
        return TRUE;
    } catch (const CException&) {
        // Serialize has put the defaults back.
        CString text;
        text.Format("The display settings file \"%s\" is damaged or was not written by this program.\n"
                    "The default display settings are used.",
                    path);
        AfxMessageBox(text.c_str(), MB_OK | MB_ICONWARNING);
        return FALSE;
    }
}

BOOL CDisplaySettings::SaveToFile(const char* path)
{
    return platform::SaveArchiveFile(path, [this](CArchive& ar) { Store(ar); }) ? TRUE : FALSE;
}
