// The information header as a text table: bars, dashes and tab characters
// laid out for tab stops of 8 columns, lines ended by CR LF. The left column
// holds the section rows' labels and the group titles, the next one the
// labels of the group rows; columns widen when a label does not fit.
//
// Every value shown is the one recorded in the header, so a trace recorded
// on another machine describes that machine.
#include "fileinfo/HdrHeaderFileInfo.h"

#include "platform/File.h"
#include "platform/MessageBox.h"

#include <algorithm>

namespace {

constexpr const char* kTitles[CHdrHeaderFileInfo::kTitleCount] = {
    "GENERAL INFORMATION",               // 0
    "PRODUCT NAME:",                     // 1
    "SOFTWARE VERSION:",                 // 2
    "MODE OF OPERATION:",                // 3
    "HARDWARE FILE REVISION",            // 4
    "BIN OR BPF FILE LOADED :",          // 5
    "REVISION OF BIN FILE:",             // 6
    "FILE INFORMATION",                  // 7
    "ORIGINAL FILE NAME:",               // 8
    "ORIGINAL TIME/DATE:",               // 9
    "OPERATING ENVIRONMENT INFORMATION", // 10
    "OPERATING SYSTEM:",                 // 11
    "CPU INFORMATION",                   // 12
    "CPU NAME: ",                        // 13
    "PROCESSOR TYPE:",                   // 14
    "PROCESSOR SPEED:",                  // 15
    "PHYSICAL RAM",                      // 16
    "TOTAL PHYSICAL RAM:",               // 17
    "AVAILABLE PHYSICAL RAM:",           // 18
    "VIRTUAL RAM",                       // 19
    "TOTAL VIRTUAL RAM:",                // 20
    "AVAILABLE VIRTUAL RAM: ",           // 21
    "HARD DISK INFORMATION:",            // 22
    "RUNNING OS PATH:",                  // 23
    "RUNNING EXE PATHNAME:",             // 24
    "DISPLAY ",                          // 25
    "DISPLAY SCREEN RESOLUTION:",        // 26
    "DISPLAY SCREEN DEPTH:",             // 27
    "HOST CONNECTION INFORMATION",       // 28
    "CONNECTION TYPE:",                  // 29
    "NET ID: ",                          // 30
    "HARDWARE INFORMATION",              // 31
    "PCB/HARDWARE VERSION:",             // 32
    "MODULES INSTALLED:",                // 33
    "FIRMWARE REVISION:",                // 34
    "MANUFACTURED DATE CODE:",           // 35
};

// Label indexes of the table above, by what they name.
enum Title
{
    GeneralInformation = 0,
    ProductName,
    SoftwareVersion,
    ModeOfOperation,
    HardwareFileRevision,
    BinOrBpfLoaded,
    RevisionOfBinFile,
    FileInformation,
    OriginalFileName,
    OriginalTimeDate,
    OperatingEnvironmentInformation,
    OperatingSystem,
    CpuInformation,
    CpuName,
    ProcessorType,
    ProcessorSpeed,
    PhysicalRam,
    TotalPhysicalRam,
    AvailablePhysicalRam,
    VirtualRam,
    TotalVirtualRam,
    AvailableVirtualRam,
    HardDiskInformation,
    RunningOsPath,
    RunningExePathname,
    Display,
    DisplayScreenResolution,
    DisplayScreenDepth,
    HostConnectionInformation,
    ConnectionType,
    NetId,
    HardwareInformation,
    PcbHardwareVersion,
    ModulesInstalled,
    FirmwareRevision,
    ManufacturedDateCode,
};

CString title(Title t)
{
    return kTitles[t];
}

constexpr const char* kCrLf = "\r\n";
// The characters stripped from the front of a partition entry.
constexpr const char* kPartitionPrefix = " Name:";

} // namespace

CString CHdrHeaderFileInfo::GetTitles(int index) const
{
    return index >= 0 && index < kTitleCount ? CString(kTitles[index]) : CString();
}

void CHdrHeaderFileInfo::SetDefaultValues()
{
    m_nTitleTabs = 3;
    m_nSubTitleTabs = 4;
    m_strTitleTab = CString('\t', m_nTitleTabs);
    m_strSubTitleTab = CString('\t', m_nSubTitleTabs);
    m_nFullRule = 87;
    m_nPartialRule = 63;
    m_nValueWidth = 62;
    m_nGroupValueWidth = 30;
}

void CHdrHeaderFileInfo::ChangeDefaultValues(int which, const std::vector<CString>& labels)
{
    int needed = 0;
    for (const CString& label : labels)
        needed = std::max(needed, GetTitleTabNumber(label.GetLength()));
    if (which == LeftColumn) {
        if (needed > m_nTitleTabs) {
            m_nTitleTabs = needed;
            m_strTitleTab = CString('\t', m_nTitleTabs);
            m_nFullRule += m_nTitleTabs * 8 - 24;
        }
        return;
    }
    if (needed > m_nSubTitleTabs) {
        m_nSubTitleTabs = needed;
        m_strSubTitleTab = CString('\t', m_nSubTitleTabs);
        const int growth = m_nSubTitleTabs * 8 - 32;
        m_nPartialRule += growth;
        m_nFullRule += growth;
        m_nValueWidth += growth;
    }
}

// Tabs from the end of text to the bar of a column tabs stops wide; a text
// far past the column gets neither tab nor bar.
void CHdrHeaderFileInfo::AddInfoTab(const CString& text, int tabs, CString* out)
{
    const int k = tabs * 8 - text.GetLength() - 1;
    if (k >= 0)
        *out += CString('\t', (k + 7) / 8) + "|";
    else if (k >= -7)
        *out += "\t|";
}

CString CHdrHeaderFileInfo::FullRule() const
{
    return CString(kCrLf) + "|" + CString('-', m_nFullRule) + "|";
}

CString CHdrHeaderFileInfo::PartialRule() const
{
    return CString(kCrLf) + "|" + m_strTitleTab + "|" + CString('-', m_nPartialRule) + "|";
}

void CHdrHeaderFileInfo::DrawTitleLine(CString& out, const CString& text, int kind) const
{
    if (kind == SectionTitle) {
        out += CString(kCrLf) + kCrLf + kCrLf + m_strSubTitleTab + text + FullRule();
        return;
    }
    out += CString(kCrLf) + "|" + text;
    AddInfoTab(text, m_nTitleTabs, &out);
}

void CHdrHeaderFileInfo::WriteToFile(CString& out, const CString& label, CString value, int level,
                                     int position) const
{
    const bool sectionRow = level == SectionRow;
    if (sectionRow) {
        out += CString(kCrLf) + "|" + label;
        AddInfoTab(label, m_nTitleTabs, &out);
    } else if (position == FirstRow) {
        out += label;
        AddInfoTab(label, m_nSubTitleTabs, &out);
    } else {
        out += CString(kCrLf) + "|" + m_strTitleTab + "|" + label;
        AddInfoTab(label, m_nSubTitleTabs, &out);
    }
    value.TrimLeft(' ');
    out += " ";

    if (value.IsEmpty()) {
        out += " " + m_strSubTitleTab + (sectionRow ? m_strSubTitleTab : CString()) + "|";
    } else {
        const int width = sectionRow ? m_nValueWidth : m_nGroupValueWidth;
        const int fillTabs = sectionRow ? m_nSubTitleTabs + 4 : 4;
        const CString continuation = CString(kCrLf) + "|" + m_strTitleTab + "|" +
                                     (sectionRow ? CString() : m_strSubTitleTab + "|") + " ";
        const int pieces = value.GetLength() / width + 1;
        for (int k = 0; k < pieces; ++k) {
            const CString piece = value.Mid(k * width, width);
            if (k > 0)
                out += continuation;
            out += piece;
            AddInfoTab(" " + piece, fillTabs, &out);
        }
    }

    out += sectionRow || position == LastRow ? FullRule() : PartialRule();
}

// One line per partition under the hard-disk group's first line, which ends
// with eight tabs and a bar.
CString CHdrHeaderFileInfo::PartitionText() const
{
    const CHdrHardDisk& disk = m_OperatingEnviroment.m_HardDisk;
    CString text;
    CString entry;
    for (int index = 0;; ++index) {
        if (text.IsEmpty())
            text += entry;
        else
            text += CString(kCrLf) + "|" + m_strTitleTab + "| " + entry;
        AddInfoTab(entry, 8, &text);
        entry = disk.GetPartitions(index);
        entry.TrimLeft(kPartitionPrefix);
        if (entry == "-1")
            break;
    }
    return text;
}

CString CHdrHeaderFileInfo::ExportText()
{
    SetDefaultValues();
    const CHdrOperatingEnviroment& env = m_OperatingEnviroment;
    CString out = " " + env.GetDate() + m_strTitleTab + "Tarvenel";
    if (m_nIsOldVersion)
        out += CString(kCrLf) + kCrLf + "NOTE:\tOld Version Sample File, " +
               "Some Information Have Been Set To Current System Information.";

    // General information.
    ChangeDefaultValues(LeftColumn, {title(ProductName), title(SoftwareVersion), title(ModeOfOperation),
                                     title(HardwareFileRevision)});
    ChangeDefaultValues(GroupLabelColumn, {title(BinOrBpfLoaded), title(RevisionOfBinFile)});
    DrawTitleLine(out, title(GeneralInformation), SectionTitle);
    WriteToFile(out, title(ProductName), m_General.GetProductName(), SectionRow, FirstRow);
    WriteToFile(out, title(SoftwareVersion), m_General.GetSWVer(), SectionRow, FirstRow);
    WriteToFile(out, title(ModeOfOperation), m_General.GetModeOfOperation(), SectionRow, FirstRow);
    DrawTitleLine(out, title(HardwareFileRevision), GroupTitle);
    WriteToFile(out, title(BinOrBpfLoaded), m_General.m_HWFileRevision.GetBinOrBpf(), GroupRow, FirstRow);
    WriteToFile(out, title(RevisionOfBinFile), m_General.m_HWFileRevision.GetFileBinRevStr(), GroupRow, LastRow);
    SetDefaultValues();

    // File information.
    ChangeDefaultValues(LeftColumn, {title(OriginalFileName), title(OriginalTimeDate)});
    DrawTitleLine(out, title(FileInformation), SectionTitle);
    WriteToFile(out, title(OriginalFileName), m_FileInfo.GetOrgFileName(), SectionRow, FirstRow);
    WriteToFile(out, title(OriginalTimeDate), m_FileInfo.GetOrgTimeDateStamp(), SectionRow, FirstRow);
    SetDefaultValues();

    // Host connection.
    ChangeDefaultValues(LeftColumn, {title(ConnectionType), title(NetId)});
    DrawTitleLine(out, title(HostConnectionInformation), SectionTitle);
    WriteToFile(out, title(ConnectionType), m_HostConnection.GetConnectionType(), SectionRow, FirstRow);
    WriteToFile(out, title(NetId), m_HostConnection.GetNetId(), SectionRow, FirstRow);
    SetDefaultValues();

    // Hardware.
    ChangeDefaultValues(LeftColumn, {title(ModulesInstalled), title(FirmwareRevision), title(ManufacturedDateCode)});
    DrawTitleLine(out, title(HardwareInformation), SectionTitle);
    WriteToFile(out, title(ModulesInstalled), m_HardWare.GetModulesInstalled(), SectionRow, FirstRow);
    WriteToFile(out, title(FirmwareRevision), m_HardWare.GetFirmWareRevisin(), SectionRow, FirstRow);
    WriteToFile(out, title(ManufacturedDateCode), m_HardWare.GetManufactureDateCode(), SectionRow, FirstRow);
    SetDefaultValues();

    // Operating environment: the recorded machine's values throughout.
    ChangeDefaultValues(LeftColumn, {title(OperatingSystem), title(CpuInformation), title(PhysicalRam),
                                     title(VirtualRam), title(Display), title(HardDiskInformation)});
    ChangeDefaultValues(GroupLabelColumn,
                        {title(CpuName), title(ProcessorType), title(ProcessorSpeed), title(TotalPhysicalRam),
                         title(AvailablePhysicalRam), title(TotalVirtualRam), title(AvailableVirtualRam),
                         title(DisplayScreenResolution), title(DisplayScreenDepth), title(RunningOsPath),
                         title(RunningExePathname)});
    DrawTitleLine(out, title(OperatingEnvironmentInformation), SectionTitle);
    WriteToFile(out, title(OperatingSystem), env.GetOSInfo(), SectionRow, FirstRow);
    DrawTitleLine(out, title(CpuInformation), GroupTitle);
    WriteToFile(out, title(CpuName), env.m_CPU.GetRecordedCPUName(), GroupRow, FirstRow);
    WriteToFile(out, title(ProcessorType), env.m_CPU.GetProcTypes(), GroupRow, MiddleRow);
    WriteToFile(out, title(ProcessorSpeed), env.m_CPU.GetProcSpeed(), GroupRow, LastRow);
    DrawTitleLine(out, title(PhysicalRam), GroupTitle);
    WriteToFile(out, title(TotalPhysicalRam), env.m_RAMPhysical.GetTotalPhysicalRAM(), GroupRow, FirstRow);
    WriteToFile(out, title(AvailablePhysicalRam), env.m_RAMPhysical.GetAvailablePhysicalRAM(), GroupRow, LastRow);
    DrawTitleLine(out, title(VirtualRam), GroupTitle);
    WriteToFile(out, title(TotalVirtualRam), env.m_RAMVirtual.GetTotalVirtualRAM(), GroupRow, FirstRow);
    WriteToFile(out, title(AvailableVirtualRam), env.m_RAMVirtual.GetAvailableVirtualRAM(), GroupRow, LastRow);
    DrawTitleLine(out, title(Display), GroupTitle);
    WriteToFile(out, title(DisplayScreenResolution), env.m_Display.GetScrnResolution(), GroupRow, FirstRow);
    WriteToFile(out, title(DisplayScreenDepth), env.m_Display.GetScrnDepth(), GroupRow, LastRow);
    DrawTitleLine(out, title(HardDiskInformation), GroupTitle);
    out += PartitionText() + PartialRule();
    WriteToFile(out, title(RunningOsPath), env.m_HardDisk.GetOSPartition(), GroupRow, MiddleRow);
    WriteToFile(out, title(RunningExePathname), env.m_HardDisk.GetCurPartition(), GroupRow, LastRow);
    SetDefaultValues();

    // Project settings, when the capture recorded any.
    const INT_PTR pairs = m_ProjectSetting.GetCount();
    if (pairs > 0) {
        std::vector<CString> titles;
        for (INT_PTR i = 0; i < pairs; ++i)
            titles.push_back(m_ProjectSetting.m_aTitles[i]);
        ChangeDefaultValues(LeftColumn, titles);
        DrawTitleLine(out, "PROJECT SETTING INFORMATION", SectionTitle);
        for (INT_PTR i = 0; i < pairs; ++i)
            WriteToFile(out, titles[i], m_ProjectSetting.GetValue(i), SectionRow, FirstRow);
        out += CString(kCrLf) + kCrLf;
    }
    return out;
}

void CHdrHeaderFileInfo::ExportToText(CString path, int open)
{
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite, &error)) {
        CString message = error.GetErrorMessage();
        if (message.GetLength() > 1023)
            message = message.Left(1023);
        platform::ShowMessageBox(message, "Error", MB_OK | MB_ICONSTOP);
        return;
    }
    const CString text = ExportText();
    file.Write(text.c_str(), static_cast<UINT>(text.GetLength()));
    // Closed before the viewer opens it, so the viewer reads the whole text.
    file.Close();
    if (open && !garnice::LaunchDocument(path)) {
        // The text is there all the same: the user is told where.
        CString message;
        message.Format("The file information was written to\n\n%s\n\nbut no viewer could be started to show it.",
                       path.c_str());
        platform::ShowMessageBox(message, "File Information", MB_OK | MB_ICONINFORMATION);
    }
}

void CHdrHeaderFileInfo::WriteRowInFile(CFile* file, CString text)
{
    CString row = "|" + text;
    const int length = row.GetLength();
    const int spaces = length % 8;
    row += CString(' ', spaces);
    const int tabs = 11 - (length + spaces) / 8;
    if (tabs > 0)
        row += CString('\t', tabs);
    row += "|" + FullRule();
    const CString line = CString(kCrLf) + row;
    file->Write(line.c_str(), static_cast<UINT>(line.GetLength()));
}
