#include "app/analysis/TADocument.h"

#include "platform/Archive.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

IMPLEMENT_SERIAL(CTABound, CObject, VERSIONABLE_SCHEMA | 0)
IMPLEMENT_SERIAL(CTASequentialBound, CObject, VERSIONABLE_SCHEMA | 0)
IMPLEMENT_SERIAL(CTAEvent, CTASequentialBound, VERSIONABLE_SCHEMA | 0)
IMPLEMENT_SERIAL(CTASpeed, CTASequentialBound, VERSIONABLE_SCHEMA | 0)
IMPLEMENT_SERIAL(CTAError, CTABound, VERSIONABLE_SCHEMA | 0)
IMPLEMENT_SERIAL(CTAPacketField, CTABound, VERSIONABLE_SCHEMA | 0)
IMPLEMENT_SERIAL(CTAReportData, CObject, VERSIONABLE_SCHEMA | 0)
IMPLEMENT_SERIAL(CTAViewerConfig, CObject, VERSIONABLE_SCHEMA | 0)
IMPLEMENT_SERIAL(CTASampleDisplayer, CObject, VERSIONABLE_SCHEMA | 0)
IMPLEMENT_SERIAL(CTADoc, CObject, VERSIONABLE_SCHEMA | 0)

namespace {

// A value read from a file is never trusted to size anything by itself.
constexpr DWORD kMaxFieldBytes = 0x10000;
// The fewest bytes a stored record takes: its class or index tag and a
// 32-bit end.
constexpr ULONGLONG kMinRecordBytes = 6;

constexpr STANameRow kEventNames[] = {
    {0, "EOP"},        {1, "Idle"},    {2, "Resume"},  {3, "Reset"},   {4, "Suspend"},
    {5, "KeepAlive"},  {6, "Disconnect"}, {7, "Chirp_J"}, {8, "Chirp_K"}, {9, "Connect"},
    {10, "Session"},   {11, "SRP"},    {12, "UnKnown"},
};

constexpr STANameRow kErrorNames[] = {
    {0, "Invalid EOP"}, {1, "False EOP"}, {2, "Bit Width"},   {3, "Bit Stuff"},   {4, "Bad Sync"},
    {5, "Jitter_NT"},   {6, "Jitter_PT"}, {7, "EndToEnd"},    {8, "InterPacket"}, {9, "Skew"},
};

constexpr STANameRow kPidNames[] = {
    {0, "Error"},  {1, "Token Out"}, {2, "ACK"},      {3, "Data0"},  {4, "Ping"},      {5, "SOF"},
    {6, "NYet"},   {7, "Data2"},     {8, "Split"},    {9, "Token In"}, {10, "NAK"},    {11, "Data1"},
    {12, "Preamble"}, {13, "Setup"}, {14, "Stall"},   {15, "MData"}, {16, "User Defined"},
};

constexpr STANameRow kFieldNames[] = {
    {0, "HSynch"},          {1, "Synch"},           {2, "PID"},
    {3, "Check"},           {4, "Device Addr"},     {5, "Endpoint"},
    {6, "Frame No."},       {7, "Data"},            {8, "Hub Addr"},
    {9, "SC"},              {10, "Hub Port"},       {11, "S"},
    {12, "E"},              {13, "ET"},             {14, "CRC5"},
    {15, "CRC16"},          {16, "P"},              {17, "Name"},
    {18, "Speed"},          {19, "Type"},           {20, "Start Time"},
    {21, "Duration Time"},  {22, "EOP Duration Time"}, {23, "Protocol Error"},
    {24, "Mnemonics"},      {25, "HandShake"},      {26, "Interpret Data"},
    {27, "Idle Time"},
};

constexpr STANameRow kSpeedTexts[] = {
    {0, "High-Speed"},
    {1, "Full-Speed"},
    {2, "Low-Speed"},
};

constexpr STANameRow kLineStates[] = {
    {0, "J"},
    {1, "K"},
    {2, "SE0"},
    {3, "SE1"},
};

// The default colours (0x00BBGGRR); the 33rd has none and starts black.
constexpr int kUnsetColour = 32;
constexpr COLORREF kDefaultColours[CTAViewerConfig::kColours] = {
    0x164BE9, 0x1EB235, 0xC1943E, 0xFF00FF, 0xD1DB24, 0x53C53A, 0x8A9A65, 0x748B80, 0xC400C4, 0xDD1DE2,
    0xC806F9, 0xC43CC0, 0x0000FF, 0xA75884, 0x03347C, 0xA8C43C, 0xD629C5, 0x9B11EE, 0xFF8080, 0x8000FF,
    0xC08000, 0x008000, 0xFF8000, 0x10EFEA, 0x033480, 0x404080, 0xFF0000, 0x00AA00, 0x8000FF, 0x800080,
    0x0000FF, 0xBD27D8, 0x000000, 0xFF00FF, 0xFF9393, 0x2FBB00, 0xE118AB,
};
// The colours go to the file in these runs, one after the other.
constexpr int kColourRuns[] = {4, 10, 4, 13, 5, 1};

// The twelve signal rows: name, kind, second size, height.
struct SSignalRow
{
    const char* name;
    WORD kind;
    WORD secondSize;
    WORD height;
};
constexpr SSignalRow kSignalRows[CTASampleDisplayer::kSignals] = {
    {"Bus Clock", 2, 82, 60},     {"Bus Speed", 16, 72, 45}, {"D+", 2, 72, 45},        {"D-", 2, 78, 50},
    {"RCV(D+ - D-)", 2, 79, 50},  {"Data", 2, 83, 55},       {"Line Status", 15, 83, 55}, {"Events", 16, 72, 45},
    {"Errors1", 17, 78, 50},      {"Errors2", 17, 79, 50},   {"Errors3", 17, 82, 60},  {"BOOKMARK", 14, 0, 85},
};

template <class T>
void serializeValue(CArchive& ar, T& value)
{
    if (ar.IsStoring())
        ar << value;
    else
        ar >> value;
}

} // namespace

// --- name tables -----------------------------------------------------------------------------

namespace tanames {

std::span<const STANameRow> Events() { return kEventNames; }
std::span<const STANameRow> Errors() { return kErrorNames; }
std::span<const STANameRow> Pids() { return kPidNames; }
std::span<const STANameRow> Fields() { return kFieldNames; }

const char* Find(std::span<const STANameRow> table, int code)
{
    for (const STANameRow& row : table)
        if (row.code == code)
            return row.text;
    return nullptr;
}

const char* NameOr(std::span<const STANameRow> table, int code)
{
    const char* text = Find(table, code);
    return text ? text : "UnKnown";
}

const char* SpeedText(int speed)
{
    const char* text = Find(kSpeedTexts, speed);
    return text ? text : "Unknown-Speed";
}

const char* LineStateText(int state)
{
    const char* text = Find(kLineStates, state);
    return text ? text : "";
}

} // namespace tanames

// --- records ---------------------------------------------------------------------------------------

void CTABound::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_nStart << m_nEnd;
    else
        ar >> m_nStart >> m_nEnd;
}

void CTASequentialBound::Serialize(CArchive& ar)
{
    serializeValue(ar, m_nEnd);
}

void CTASequentialBound::serializeWithCode(CArchive& ar, BYTE& code)
{
    if (ar.IsStoring())
        ar << m_nEnd << code;
    else
        ar >> m_nEnd >> code;
}

void CTAError::Serialize(CArchive& ar)
{
    CTABound::Serialize(ar);
    serializeValue(ar, m_nKind);
}

void CTAPacketField::SetValue(const CByteArray* value)
{
    m_value.RemoveAll();
    if (value)
        m_value.Copy(*value);
}

CString CTAPacketField::GetText() const
{
    // Ids the field table does not name (the file may hold any byte) read
    // as unknown, as an id above the table always did.
    const char* name = tanames::Find(tanames::Fields(), m_nFieldId);
    if (!name)
        return "UnKnown";
    CString text = m_nFieldId == FieldDeviceAddress ? "DevAddr" : name;
    if (m_nFieldId == FieldPid) {
        text += ": ";
        if (m_value.GetSize() > 0)
            text += tanames::NameOr(tanames::Pids(), m_value[0]);
    }
    text += "[0x";
    const INT_PTR n = m_value.GetSize();
    CString digits;
    for (INT_PTR i = 0; i < n; ++i) {
        const BYTE b = m_nFieldId == FieldData ? m_value[n - 1 - i] : m_value[i];
        digits.Format("%.2X", static_cast<unsigned>(b));
        text += digits;
        // Nothing past the cut is shown: stop building early for long data.
        if (text.GetLength() > kMaxText)
            break;
    }
    text += "]";
    if (text.GetLength() > kMaxText)
        text = text.Left(kMaxText - 4) + "...]";
    return text;
}

void CTAPacketField::Serialize(CArchive& ar)
{
    CTABound::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_nFieldId << static_cast<DWORD>(m_value.GetSize());
        if (m_value.GetSize() > 0)
            ar.Write(m_value.GetData(), static_cast<UINT>(m_value.GetSize()));
        return;
    }
    DWORD count = 0;
    ar >> m_nFieldId >> count;
    if (count > kMaxFieldBytes)
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    ar.RequireRemaining(count, 1);
    const INT_PTR at = m_value.GetSize();
    m_value.SetSize(at + static_cast<INT_PTR>(count));
    if (count > 0)
        ar.EnsureRead(m_value.GetData() + at, count);
}

void CTARecordArray::DeleteAll()
{
    for (INT_PTR i = 0; i < GetSize(); ++i)
        delete GetAt(i);
    RemoveAll();
}

void CTARecordArray::RemoveAndDelete(INT_PTR index)
{
    if (index < 0 || index >= GetSize())
        return;
    delete GetAt(index);
    RemoveAt(index);
}

void CTARecordArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD_PTR>(GetSize()));
        // Each record is new to the archive and nothing refers back to it.
        for (INT_PTR i = 0; i < GetSize(); ++i) {
            ar.WriteNewObjectClass(m_pHolds);
            GetAt(i)->Serialize(ar);
        }
        return;
    }
    DeleteAll();
    const DWORD_PTR count = ar.ReadCount();
    ar.RequireRemaining(count, kMinRecordBytes);
    for (DWORD_PTR i = 0; i < count; ++i) {
        UINT schema = 0;
        DWORD objectTag = 0;
        const CRuntimeClass* cls = ar.ReadClass(m_pHolds, &schema, &objectTag);
        // A null entry or a second reference to a record would leave a
        // list with a hole or a record with two owners.
        if (!cls)
            AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
        if (cls != m_pHolds)
            AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName);
        ar.MapUnsharedObject();
        std::unique_ptr<CObject> record(cls->CreateObject());
        ar.SetObjectSchema(schema);
        record->Serialize(ar);
        Add(record.release());
    }
}

void CTAReportData::Serialize(CArchive& ar)
{
    for (DWORD& word : m_words)
        serializeValue(ar, word);
}

// --- the configuration --------------------------------------------------------------------------

CTAViewerConfig::CTAViewerConfig()
{
    for (int i = 0; i < kSignals; ++i)
        m_displayed[static_cast<size_t>(i)] = i;
    m_options = {1, 0, 0, 1, 1, 0, 1};
    std::copy(std::begin(kDefaultColours), std::end(kDefaultColours), m_colours.begin());
}

CTAViewerConfig& CTAViewerConfig::operator=(const CTAViewerConfig& other)
{
    if (this == &other)
        return *this;
    m_nDisplayedCount = other.m_nDisplayedCount;
    m_nRowHeight = other.m_nRowHeight;
    for (int option : {OptionWorkingCursor, OptionShowValues, OptionDiffInClocks, OptionShowSamplingClock})
        m_options[static_cast<size_t>(option - 1)] = other.m_options[static_cast<size_t>(option - 1)];
    const int count = std::clamp(other.m_nDisplayedCount, 0, kSignals);
    std::copy_n(other.m_displayed.begin(), count, m_displayed.begin());
    m_colours = other.m_colours;
    m_expanded = other.m_expanded;
    return *this;
}

void CTAViewerConfig::copyAll(const CTAViewerConfig& other)
{
    m_displayed = other.m_displayed;
    m_nDisplayedCount = other.m_nDisplayedCount;
    m_options = other.m_options;
    m_expanded = other.m_expanded;
    m_nColumnWidth = other.m_nColumnWidth;
    m_nRowHeight = other.m_nRowHeight;
    m_colours = other.m_colours;
    m_nZoomMode = other.m_nZoomMode;
}

void CTAViewerConfig::SetDefaultColors()
{
    for (int i = 0; i < kColours; ++i)
        if (i != kUnsetColour)
            m_colours[static_cast<size_t>(i)] = kDefaultColours[i];
}

int CTAViewerConfig::GetDisplayedEntry(int position) const
{
    return position >= 0 && position < kSignals ? m_displayed[static_cast<size_t>(position)] : -1;
}

void CTAViewerConfig::SetDisplayedEntry(int position, int signal)
{
    if (position >= 0 && position < kSignals)
        m_displayed[static_cast<size_t>(position)] = signal;
}

DWORD CTAViewerConfig::GetOption(int number) const
{
    return number >= 1 && number <= kOptions ? m_options[static_cast<size_t>(number - 1)] : 0;
}

void CTAViewerConfig::SetOption(int number, DWORD value)
{
    if (number >= 1 && number <= kOptions)
        m_options[static_cast<size_t>(number - 1)] = value;
}

DWORD CTAViewerConfig::GetExpanded(int signal) const
{
    return signal >= 0 && signal < kSignals ? m_expanded[static_cast<size_t>(signal)] : 0;
}

void CTAViewerConfig::SetExpanded(int signal, DWORD value)
{
    if (signal >= 0 && signal < kSignals)
        m_expanded[static_cast<size_t>(signal)] = value;
}

COLORREF CTAViewerConfig::GetColour(int index) const
{
    return index >= 0 && index < kColours ? m_colours[static_cast<size_t>(index)] : 0;
}

void CTAViewerConfig::SetColour(int index, COLORREF colour)
{
    if (index >= 0 && index < kColours)
        m_colours[static_cast<size_t>(index)] = colour;
}

void CTAViewerConfig::Serialize(CArchive& ar)
{
    auto option = [](CTAViewerConfig& c, int number) -> DWORD& { return c.m_options[static_cast<size_t>(number - 1)]; };
    if (ar.IsStoring()) {
        const int count = std::clamp(m_nDisplayedCount, 0, kSignals);
        ar << count;
        for (int i = 0; i < count; ++i)
            ar << m_displayed[static_cast<size_t>(i)];
        ar << option(*this, 5) << option(*this, 6) << m_nColumnWidth << m_nRowHeight;
        for (int number : {1, 4, 7, 2, 3})
            ar << option(*this, number);
        ar << static_cast<BYTE>(m_nZoomMode);
        size_t at = 0;
        for (int run : kColourRuns)
            for (int i = 0; i < run; ++i)
                ar << m_colours[at++];
        for (DWORD flag : m_expanded)
            ar << flag;
        return;
    }
    // Read into a copy, so that a record that ends early changes nothing.
    CTAViewerConfig loaded;
    loaded.copyAll(*this);
    m_bRefused = false;
    int count = 0;
    ar >> count;
    if (count < 0 || count > kSignals) {
        m_bRefused = true;
        platform::ShowMessageBox("Invalid Sample file", nullptr, MB_OK | MB_ICONSTOP);
        return;
    }
    loaded.m_nDisplayedCount = count;
    for (int i = 0; i < count; ++i)
        ar >> loaded.m_displayed[static_cast<size_t>(i)];
    ar >> option(loaded, 5) >> option(loaded, 6) >> loaded.m_nColumnWidth >> loaded.m_nRowHeight;
    for (int number : {1, 4, 7, 2, 3})
        ar >> option(loaded, number);
    BYTE zoom = 0;
    ar >> zoom;
    loaded.m_nZoomMode = zoom;
    for (COLORREF& colour : loaded.m_colours)
        ar >> colour;
    for (DWORD& flag : loaded.m_expanded)
        ar >> flag;
    // The view divides by these: keep them in the range the view offers.
    loaded.m_nColumnWidth = std::clamp(loaded.m_nColumnWidth, kMinColumnWidth, kMaxColumnWidth);
    loaded.m_nRowHeight = std::clamp(loaded.m_nRowHeight, kMinRowHeight, kMaxRowHeight);
    copyAll(loaded);
}

// --- the display state ---------------------------------------------------------------------------

void CTABookmark::SetName(const char* text)
{
    std::memset(name, 0, sizeof name);
    if (text)
        std::strncpy(name, text, sizeof name - 1);
}

CTASampleDisplayer::CTASampleDisplayer(CTAViewerConfig* config)
    : m_ownConfig(config ? nullptr : std::make_unique<CTAViewerConfig>()),
      m_pConfig(config ? config : m_ownConfig.get())
{
}

CTASampleDisplayer& CTASampleDisplayer::operator=(const CTASampleDisplayer& other)
{
    if (this == &other)
        return *this;
    m_nSignalCount = other.m_nSignalCount;
    m_order = other.m_order;
    for (int i = 0; i < m_nSignalCount; ++i) {
        const int index = m_order[static_cast<size_t>(i)];
        if (index >= 0 && index < kSignals)
            m_signals[static_cast<size_t>(index)] = other.m_signals[static_cast<size_t>(index)];
    }
    if (other.m_ownConfig) {
        if (!m_ownConfig)
            m_ownConfig = std::make_unique<CTAViewerConfig>();
        *m_ownConfig = *other.m_ownConfig;
        m_pConfig = m_ownConfig.get();
    } else {
        m_pConfig = other.m_pConfig;
    }
    return *this;
}

void CTASampleDisplayer::AddSignal(const char* name, WORD kind, WORD shown, WORD secondSize, WORD height, int index)
{
    if (index < 0 || index >= kSignals || m_nSignalCount >= kSignals)
        return;
    CTASignal& signal = m_signals[static_cast<size_t>(index)];
    std::memset(signal.name, 0, sizeof signal.name);
    std::strncpy(signal.name, name ? name : "", sizeof signal.name - 1);
    signal.kind = kind;
    signal.shown = shown;
    signal.secondSize = secondSize;
    signal.height = height;
    signal.expanded = m_pConfig->GetExpanded(index);
    m_order[static_cast<size_t>(m_nSignalCount++)] = index;
}

void CTASampleDisplayer::SetUpSignals()
{
    m_nSignalCount = 0;
    for (int i = 0; i < kSignals; ++i) {
        const SSignalRow& row = kSignalRows[i];
        AddSignal(row.name, row.kind, 1, row.secondSize, row.height, i);
    }
}

const CTASignal* CTASampleDisplayer::GetSignal(int index) const
{
    return index >= 0 && index < kSignals ? &m_signals[static_cast<size_t>(index)] : nullptr;
}

int CTASampleDisplayer::GetOrderEntry(int i) const
{
    return i >= 0 && i < m_nSignalCount ? m_order[static_cast<size_t>(i)] : -1;
}

int CTASampleDisplayer::GetDisplayedCount() const
{
    return std::clamp(m_pConfig->GetDisplayedCount(), 0, kSignals);
}

const CTASignal* CTASampleDisplayer::GetDisplayedSignal(int position) const
{
    return GetSignal(GetDisplayedIndex(position));
}

int CTASampleDisplayer::GetDisplayedIndex(int position) const
{
    if (position < 0 || position >= GetDisplayedCount())
        return -1;
    return m_pConfig->GetDisplayedEntry(position);
}

int CTASampleDisplayer::FindDisplayed(int signal) const
{
    const int count = GetDisplayedCount();
    for (int i = 0; i < count; ++i)
        if (m_pConfig->GetDisplayedEntry(i) == signal)
            return i;
    return -1;
}

void CTASampleDisplayer::AppendDisplayed(int signal)
{
    InsertDisplayed(GetDisplayedCount(), signal);
}

void CTASampleDisplayer::InsertDisplayed(int position, int signal)
{
    // Twelve entries are all there is room for.
    const int count = GetDisplayedCount();
    if (count >= kSignals)
        return;
    position = std::clamp(position, 0, count);
    for (int i = count; i > position; --i)
        m_pConfig->SetDisplayedEntry(i, m_pConfig->GetDisplayedEntry(i - 1));
    m_pConfig->SetDisplayedEntry(position, signal);
    m_pConfig->SetDisplayedCount(count + 1);
}

void CTASampleDisplayer::RemoveDisplayed(int position)
{
    const int count = GetDisplayedCount();
    if (position < 0 || position >= count)
        return;
    for (int i = position; i + 1 < count; ++i)
        m_pConfig->SetDisplayedEntry(i, m_pConfig->GetDisplayedEntry(i + 1));
    m_pConfig->SetDisplayedCount(count - 1);
}

void CTASampleDisplayer::ClearDisplayed()
{
    m_pConfig->SetDisplayedCount(0);
}

CString CTASampleDisplayer::GetBookmarkName(int position) const
{
    for (const CTABookmark& mark : m_bookmarks)
        if (mark.position == position)
            return CString(mark.name);
    return CString();
}

void CTASampleDisplayer::RenameBookmark(const char* oldName, const char* newName)
{
    for (CTABookmark& mark : m_bookmarks)
        if (std::strcmp(mark.name, oldName ? oldName : "") == 0) {
            mark.SetName(newName);
            return;
        }
}

void CTASampleDisplayer::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<int>(m_bookmarks.size());
        for (const CTABookmark& mark : m_bookmarks) {
            BYTE bytes[kBookmarkBytes] = {};
            std::memcpy(bytes, &mark.position, 4);
            std::memcpy(bytes + 4, mark.name, sizeof mark.name);
            bytes[4 + sizeof mark.name - 1] = 0;
            ar.Write(bytes, kBookmarkBytes);
        }
        return;
    }
    std::vector<CTABookmark> read;
    ReadBookmarks(ar, read);
    m_bookmarks.swap(read);
    m_nSamplesPerColumn = 1;
}

void CTASampleDisplayer::ReadBookmarks(CArchive& ar, std::vector<CTABookmark>& into)
{
    into.clear();
    int count = 0;
    ar >> count;
    // A count beyond what the window keeps reads no bookmark.
    if (count < -kMaxBookmarks || count > kMaxBookmarks) {
        m_pConfig->SetOption(CTAViewerConfig::OptionWorkingCursor, 1);
        return;
    }
    for (int i = 0; i < count; ++i) {
        BYTE bytes[kBookmarkBytes];
        ar.EnsureRead(bytes, kBookmarkBytes);
        CTABookmark mark;
        std::memcpy(&mark.position, bytes, 4);
        std::memcpy(mark.name, bytes + 4, sizeof mark.name);
        mark.name[sizeof mark.name - 1] = 0;
        into.push_back(mark);
    }
}

// --- the document ----------------------------------------------------------------------------------------

CTADoc::CTADoc(CTAViewerConfig* config) : m_display(config)
{
    m_display.SetUpSignals();
}

void CTADoc::SetLink(const BYTE id[16])
{
    std::memcpy(m_linkId.data(), id, m_linkId.size());
    m_bLinked = 1;
}

void CTADoc::SetLink(DWORD data1, WORD data2, WORD data3, DWORD data4Low, DWORD data4High)
{
    BYTE id[16];
    std::memcpy(id, &data1, 4);
    std::memcpy(id + 4, &data2, 2);
    std::memcpy(id + 6, &data3, 2);
    std::memcpy(id + 8, &data4Low, 4);
    std::memcpy(id + 12, &data4High, 4);
    SetLink(id);
}

void CTADoc::GetLinkId(BYTE id[16]) const
{
    std::memcpy(id, m_linkId.data(), m_linkId.size());
}

int CTADoc::GetSignalLevel(int signal, int position) const
{
    if (position < 0 || position >= m_data.GetDisplayLength())
        return -1;
    int sub = 0;
    const int sample = m_data.DisplayToSample(position, &sub);
    switch (signal) {
    case CTASampleDisplayer::SignalBusClock:
        return m_data.GetClockLevel(sample);
    case CTASampleDisplayer::SignalDPlus:
        return m_data.GetDPlus(sample);
    case CTASampleDisplayer::SignalDMinus:
        return m_data.GetDMinus(sample);
    case CTASampleDisplayer::SignalRcv:
        return m_data.GetRcv(sample);
    case CTASampleDisplayer::SignalData:
        return m_data.IsOneBit(sample) ? 1 : 0;
    case CTASampleDisplayer::SignalLineStatus:
        return m_data.GetLineState(sample);
    default:
        return sub;
    }
}

CString CTADoc::GetSignalText(int signal, int position, int* flag)
{
    if (flag)
        *flag = -1;
    if (position < 0 || position >= m_data.GetDisplayLength())
        return CString();
    const int sample = m_data.DisplayToSample(position);
    switch (signal) {
    case CTASampleDisplayer::SignalBusSpeed:
        return m_data.GetSpeedText(sample);
    case CTASampleDisplayer::SignalLineStatus:
        return tanames::LineStateText(m_data.GetLineState(sample));
    case CTASampleDisplayer::SignalEvents:
        return m_data.GetEventText(sample, flag);
    case CTASampleDisplayer::SignalErrors1:
    case CTASampleDisplayer::SignalErrors2:
    case CTASampleDisplayer::SignalErrors3:
        return m_data.GetErrorRowText(sample, signal - CTASampleDisplayer::SignalErrors1);
    case CTASampleDisplayer::SignalBookmark:
        return m_display.GetBookmarkName(position);
    default:
        return CString();
    }
}

int CTADoc::GetEdgeFlags(int signal, int position)
{
    using E = CTAExtractedData;
    if (position < 0 || position > m_data.GetDisplayLength())
        return E::FlagContent;
    if (position == 0 && (signal == CTASampleDisplayer::SignalLineStatus || signal == CTASampleDisplayer::SignalEvents))
        return E::FlagStart;
    int sub = 0;
    int stretched = 0;
    const int sample = m_data.DisplayToSample(position, &sub, &stretched);
    int flags = 0;
    switch (signal) {
    case CTASampleDisplayer::SignalBusSpeed:
        flags = m_data.GetSpeedFlags(sample);
        break;
    case CTASampleDisplayer::SignalLineStatus:
        flags = m_data.GetLineFlags(sample);
        break;
    case CTASampleDisplayer::SignalEvents:
        flags = m_data.GetEventFlags(sample);
        break;
    case CTASampleDisplayer::SignalErrors1:
    case CTASampleDisplayer::SignalErrors2:
    case CTASampleDisplayer::SignalErrors3:
        flags = m_data.GetErrorRowFlags(sample, signal - CTASampleDisplayer::SignalErrors1);
        break;
    default:
        return E::FlagContent;
    }
    // A sample stretched over several positions starts at its first and ends at
    // its last.
    if (stretched) {
        if (flags & E::FlagStart) {
            if (sub == 0)
                flags &= ~E::FlagEnd;
            else if (sub == stretched - 1 && (flags & E::FlagEnd))
                flags &= ~E::FlagStart;
            else
                flags &= ~(E::FlagStart | E::FlagEnd);
        } else if ((flags & E::FlagEnd) && sub != stretched - 1) {
            flags &= ~E::FlagEnd;
        }
    }
    return flags;
}

void CTADoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        m_data.Serialize(ar);
        m_report.Serialize(ar);
        // The identifier's 32-bit and two 16-bit words are little-endian
        // in memory as in the file: its bytes go as they are.
        ar.Write(m_linkId.data(), static_cast<UINT>(m_linkId.size()));
        ar << m_nTriggerItemCode << m_bLinked;
        m_display.Serialize(ar);
        return;
    }
    // Everything is read into fresh parts first: a file that fails half
    // way leaves the document as it was.
    CTAExtractedData data;
    data.Serialize(ar);
    CTAReportData report;
    report.Serialize(ar);
    std::array<BYTE, 16> link{};
    ar.EnsureRead(link.data(), static_cast<UINT>(link.size()));
    WORD code = 0;
    DWORD linked = 0;
    ar >> code >> linked;
    std::vector<CTABookmark> marks;
    m_display.ReadBookmarks(ar, marks);

    m_data.Swap(data);
    m_report = report;
    m_linkId = link;
    m_nTriggerItemCode = code;
    m_bLinked = linked;
    m_display.GetBookmarks().swap(marks);
    m_display.SetSamplesPerColumn(1);
}
