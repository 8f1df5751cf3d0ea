/*
 * Stores, loads and copies the choice of one ready-made measurement, and turns that choice into
 * what the program needs to run and chart it. Category and item number together are the key:
 * GetMeasurements offers the items, and two fixed tables map the same pair to chart series names
 * and to a preset project file per speed. Only the first selected item is looked up, though the
 * whole list is stored. Serialize is a single routine for both directions, so its statement order
 * is the stream layout.
 */
#include "app/projects/capture/AnalPASettings.h"

#include "platform/Archive.h"
#include "platform/Exceptions.h"

#include <array>

namespace {

// One row of the chart series names: category, item, first and second
// name (nullptr: the second is left as it is).
struct SSeriesRow
{
    int category;
    DWORD item;
    const char* first;
    // Null means the caller's second name is not touched, so a default set before the call
    // survives.
    const char* second;
};

constexpr SSeriesRow kSeriesRows[] = {
    {0, 0, "Bus Utilization_(%)", nullptr},
    {0, 1, "Bus Idle Time_(us)", nullptr},
    {0, 2, "Events Time_(us)", nullptr},
    {0, 3, "Packets Time_(us)", nullptr},
    {0, 4, "Average Data Payload_(Byte)", nullptr},
    {0, 5, "Data Rate_(Byte/us)", nullptr},
    {0, 6, "Error Ratio_(%)", nullptr},
    {0, 7, "Average Host Latency_(us)", nullptr},
    {0, 8, "Average Device Latency_(us)", nullptr},
    {1, 0, "Setup_(us)", "Preamble Setup_(us)"},
    {1, 1, "Ping_(us)", nullptr},
    {1, 2, "In Trans_(us)", nullptr},
    {1, 3, "Out Trans_(us)", nullptr},
    {1, 4, "Async_(us)", "Preamble Async_(us)"},
    {1, 5, "Iso_(us)", nullptr},
    {1, 6, "Async In_(us)", "Preamble Async In_(us)"},
    {1, 7, "Async_(us)", "Preamble Async_(us)"},
    {1, 8, "Iso In_(us)", nullptr},
    {1, 9, "Iso Out_(us)", nullptr},
    {2, 0, "ACK_(%)", nullptr},
    {2, 1, "NAK_(%)", nullptr},
    {2, 2, "Stall_(%)", nullptr},
    {2, 3, "NYet_(%)", nullptr},
    {2, 4, "ERR_(%)", nullptr},
    {3, 0, "Device Efficiency_(%)", nullptr},
    {3, 1, "Transfer Efficiency_(%)", nullptr},
};

// One row of the ready-made projects: category, item, and the file for
// high, full and low speed.
struct SPresetRow
{
    int category;
    DWORD item;
    // Indexed by the column GetPresetFileName works out, so the order high, full, low must stay.
    std::array<const char*, 3> files;
};

// Rows that need no speed variant repeat one file name, which lets the lookup read a column
// without a special case.
constexpr SPresetRow kPresetRows[] = {
    {0, 0, {"GP_BusUtilization.app", "GP_BusUtilization.app", "GP_BusUtilization.app"}},
    {0, 1, {"GP_IdleTime.app", "GP_IdleTime.app", "GP_IdleTime.app"}},
    {0, 2, {"GP_EventsTime.app", "GP_EventsTime.app", "GP_EventsTime.app"}},
    {0, 3, {"GP_AllPackets.app", "GP_AllPackets.app", "GP_AllPackets.app"}},
    {0, 4, {"GP_AverageDataPayloadHS.app", "GP_AverageDataPayloadFS.app", "GP_AverageDataPayloadLS.app"}},
    {0, 5, {"GP_DataRateHS.app", "GP_DataRateFS.app", "GP_DataRateLS.app"}},
    {0, 6, {"GP_ErrorRatio.app", "GP_ErrorRatio.app", "GP_ErrorRatio.app"}},
    {0, 7, {"GP_AverageHostLatencyHS.app", "GP_AverageHostLatencyFS.app", "GP_AverageHostLatencyFS.app"}},
    {0, 8, {"GP_AverageDeviceLatencyHS.app", "GP_AverageHostLatencyFS.app", "GP_AverageHostLatencyLS.app"}},
    {1, 0, {"BU_SetupHS.app", "BU_SetupFS.app", "BU_SetupFS.app"}},
    {1, 1, {"BU_Ping.app", "BU_Ping.app", "BU_Ping.app"}},
    {1, 2, {"BU_InHS.app", "BU_InFS.app", "BU_InFS.app"}},
    {1, 3, {"BU_OutHS.app", "BU_OutFS.app", "BU_OutFS.app"}},
    {1, 4, {"BU_AsyncHS.app", "BU_AsyncFS.app", "BU_AsyncFS.app"}},
    {1, 5, {"BU_IsoHS.app", "BU_IsoFS.app", "BU_IsoFS.app"}},
    {1, 6, {"BU_AsyncInHS.app", "BU_AsyncInFS.app", "BU_AsyncInFS.app"}},
    {1, 7, {"BU_AsyncOutHS.app", "BU_AsyncOutFS.app", "BU_AsyncOutFS.app"}},
    {1, 8, {"BU_IsoInHS.app", "BU_IsoInFS.app", "BU_IsoInFS.app"}},
    {1, 9, {"BU_IsoOutHS.app", "BU_IsoOutFS.app", "BU_IsoOutFS.app"}},
    {2, 0, {"TT_AckHS.app", "TT_AckFS.app", "TT_AckFS.app"}},
    {2, 1, {"TT_NakHS.app", "TT_NakFS.app", "TT_NakFS.app"}},
    {2, 2, {"TT_StallHS.app", "TT_StallFS.app", "TT_StallFS.app"}},
    {2, 3, {"TT_NYet.app", "TT_NYet.app", "TT_NYet.app"}},
    {2, 4, {"TT_Err.app", "TT_Err.app", "TT_Err.app"}},
    {3, 0, {"EF_Device.app", "EF_Device.app", "EF_Device.app"}},
    {3, 1, {"EF_Transfer.app", "EF_Transfer.app", "EF_Transfer.app"}},
};

} // namespace

const std::vector<CAnalPASettings::SMeasurement>& CAnalPASettings::GetMeasurements(int category)
{
    // The outer position is the category number, so the four groups cannot be reordered. Inside a
    // group the order is free, because the item number is carried in each row: "In Transaction"
    // comes first in category 1 but is item 2.
    static const std::array<std::vector<SMeasurement>, kCategories> kLists = {{
        {
            {"Bus Utilization", "(Update Interval - Bus Idle Time) / Update Interval", 0},
            {"Idle Time", "Bus Idle Time", 1},
            {"Events Time", "Time Of All Events", 2},
            {"All Packets", "Time Of All Packets", 3},
            {"Average Data Payload",
             " ((Time Of Data Packets / (Time Of One Bit * Count Of Data Packets) ) - Non Data Fields Of Data "
             "Packets ) / 8",
             4},
            {"Data Rate",
             "(Time Of All Data Packets - Time Of Non-Data Fields ) / (Time Of One Bit * Time Interval*8)", 5},
            {"Error Ratio", "Protocol Errors No. / All Packets No.", 6},
        },
        {
            {"In Transaction", "Time Of In Transactions", 2},
            {"Out Transaction", "Time Of Out Transactions", 3},
            {"Setup Transactions", "Time Of Setup Transactions", 0},
            {"Ping Transactions", "Time Of Ping Transactions", 1},
        },
        {
            {"Ack", "Number Of Ack Packets / Number Of All Handshake Packets", 0},
            {"Nak", "Number Of Nak Packets / Number Of All Handshake Packets", 1},
            {"Stall", "Number Of Stall Packets / Number Of All Handshake Packets", 2},
            {"NYet", "Number Of NYet Packets / Number Of All Handshake Packets", 3},
            {"Err", "Number Of Err Packets / Number Of All Handshake Packets", 4},
        },
        {
            {"Device",
             "(Count Of (Token Out,Data,Ack) + Count Of (Setup,Data,Ack) + Count Of (Token In,Data)) / Count Of "
             "All Transactions",
             0},
            {"Transfer", "Count Of Successfull Transactions / Count Of All Transactions", 1},
        },
    }};
    // The function returns a reference, so the out-of-range case needs a list that outlives the
    // call.
    static const std::vector<SMeasurement> kNone;
    return category >= 0 && category < kCategories ? kLists[static_cast<size_t>(category)] : kNone;
}

// The command list starts at the analyzer speed the environment reports, narrowed to a byte.
CAnalPASettings::CAnalPASettings(const SProjectEnvironment& environment)
    : CAnalPrjSettings(environment), m_ExrCommandList(static_cast<BYTE>(environment.analyzerSpeed))
{
}

CAnalPASettings::~CAnalPASettings() = default;

void CAnalPASettings::Serialize(CArchive& ar)
{
    const bool storing = ar.IsStoring();
    // When storing, this value is written. When loading, it is replaced by the stream's version,
    // which then steers the checks below.
    DWORD version = kFormatVersion;
    io(ar, version);
    // A version 1 stream goes straight on to the copies, so reading a base part here would shift
    // all later fields.
    if (version >= 2)
        CAnalPrjSettings::Serialize(ar);

    io(ar, m_dwOptions);
    io(ar, m_dwSampleCount);
    io(ar, m_dwTimeInterval);
    serializePath(ar, m_strPerformanceOutput);
    serializeClockCopies(ar);
    serializeProjectCopies(ar);
    io(ar, m_bRunExerciser);
    io(ar, m_strDeviceAddress);
    io(ar, m_bShowReport);
    io(ar, m_nCategory);

    if (storing) {
        ar << static_cast<DWORD>(m_selectedItems.size());
        for (DWORD item : m_selectedItems)
            ar << item;
    } else {
        DWORD stored = 0;
        ar >> stored;
        // A stored count of 0x80000000 or more turns negative here and is refused.
        const int count = static_cast<int>(stored);
        if (count < 0)
            AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
        // Four bytes per item must still be there: a count of 1000 needs 4000 bytes. Checking
        // before the clear also keeps the old selection when the count is refused.
        ar.RequireRemaining(static_cast<ULONGLONG>(count), 4);
        m_selectedItems.clear();
        for (int i = 0; i < count; ++i) {
            DWORD item = 0;
            ar >> item;
            m_selectedItems.push_back(item);
        }
    }
    // Loading version 1 leaves both retry counts at the values they already had.
    if (version >= 2) {
        io(ar, m_dwErrorRetry);
        io(ar, m_dwNakRetry);
    }
    m_ExrCommandList.Serialize(ar);
    m_DevScanner.Serialize(ar);
}

CAnalPrjSettings& CAnalPASettings::operator=(const CAnalPrjSettings& other)
{
    // Without this check, assigning an object to itself would clear the item list before copying
    // from it and so lose the selection.
    if (this == &other)
        return *this;
    CAnalPrjSettings::operator=(other);
    // Settings of another kind pass on their base part only, and the measurement chosen here
    // stays.
    if (const auto* source = dynamic_cast<const CAnalPASettings*>(&other)) {
        m_nCategory = source->m_nCategory;
        m_selectedItems.clear();
        for (DWORD item : source->m_selectedItems)
            m_selectedItems.push_back(item);
        m_bRunExerciser = source->m_bRunExerciser;
        m_ExrCommandList = source->m_ExrCommandList;
    }
    return *this;
}

// Looks for the row that matches the category and the first selected item. For category 1, item 0
// both names are set; for item 1 only the first is.
void CAnalPASettings::GetSeriesNames(CString& first, CString& second) const
{
    if (m_selectedItems.empty())
        return;
    for (const SSeriesRow& row : kSeriesRows) {
        if (row.category == m_nCategory && row.item == m_selectedItems.front()) {
            first = row.first;
            if (row.second)
                second = row.second;
            return;
        }
    }
}

CString CAnalPASettings::GetPresetFileName() const
{
    if (m_selectedItems.empty())
        return CString();
    const BYTE speed = GetAnalyzerSpeed();
    // Speed 1 reads column 1 and speed 2 column 2; the rest read column 0. Category 0, item 4 at
    // speed 1 therefore gives GP_AverageDataPayloadFS.app.
    const size_t column = speed == 1 ? 1 : speed == 2 ? 2 : 0;
    for (const SPresetRow& row : kPresetRows) {
        if (row.category == m_nCategory && row.item == m_selectedItems.front())
            return CString(row.files[column]);
    }
    return CString();
}
