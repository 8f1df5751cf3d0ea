#include "fileinfo/HdrRecords.h"

#include "platform/Archive.h"
#include "platform/Time.h"

IMPLEMENT_SERIAL(CHdrHostConnection, CObject, 0)
IMPLEMENT_SERIAL(CHdrFileInfo, CObject, 0)
IMPLEMENT_SERIAL(CHdrHWFileRevision, CObject, 0)
IMPLEMENT_SERIAL(CHdrGeneral, CObject, 0)
IMPLEMENT_SERIAL(CHdrHardWare, CObject, 0)
IMPLEMENT_SERIAL(CHdrDisplay, CObject, 0)
IMPLEMENT_SERIAL(CHdrCPU, CObject, 0)
IMPLEMENT_SERIAL(CHdrRAMPhysical, CObject, 0)
IMPLEMENT_SERIAL(CHdrRAMVirtual, CObject, 0)
IMPLEMENT_SERIAL(CHdrHardDisk, CObject, 0)
IMPLEMENT_SERIAL(CHdrOperatingEnviroment, CObject, 0)

namespace garnice {

void ReadRecordVersion(CArchive& ar)
{
    DWORD version = 0;
    ar >> version;
    if (version != 0)
        AfxThrowArchiveException(CArchiveException::badSchema, ar.m_strFileName);
}

} // namespace garnice

namespace {

// The system-information object of a record.
std::unique_ptr<CUlvamet> makeSysInfo()
{
    const bool detailed = true;
    const bool quiet = false;
    const unsigned level = 3;
    const int first = 2;
    const int second = 0;
    return std::make_unique<CUlvamet>(detailed, quiet, level, first, second);
}

// The record version, then the texts in order.
template <typename... Texts>
void serializeTexts(CArchive& ar, Texts&... texts)
{
    if (ar.IsStoring()) {
        ar << DWORD(0);
        ((ar << texts), ...);
    } else {
        garnice::ReadRecordVersion(ar);
        ((ar >> texts), ...);
    }
}

} // namespace

void CHdrHostConnection::Serialize(CArchive& ar)
{
    serializeTexts(ar, m_strNetId, m_strConnectionType);
}

void CHdrFileInfo::Serialize(CArchive& ar)
{
    serializeTexts(ar, m_strOrgTimeDateStamp, m_strOrgFileName);
}

void CHdrHWFileRevision::Serialize(CArchive& ar)
{
    serializeTexts(ar, m_strFileBinRevStr, m_strBinOrBpf);
}

void CHdrGeneral::Serialize(CArchive& ar)
{
    serializeTexts(ar, m_strProductName, m_strSWVer, m_strModeOfOperation);
    m_HWFileRevision.Serialize(ar);
}

void CHdrHardWare::Serialize(CArchive& ar)
{
    serializeTexts(ar, m_strPCBHardWareVer, m_strManufactureDateCode, m_strFirmWareRevisin, m_strModulesInstalled);
}

// --- display ------------------------------------------------------------------

void CHdrDisplay::Serialize(CArchive& ar)
{
    serializeTexts(ar, m_strScrnDepth, m_strScrnResolution);
}

void CHdrDisplay::GetCurUlvamets()
{
    m_strScrnDepth = GetCurrentScrnDepth();
    m_strScrnResolution = GetCurrentScrnResolution();
}

CString CHdrDisplay::GetCurrentScrnDepth()
{
    garnice::SDisplayMode mode;
    return DepthText(garnice::SystemFacts().DisplayMode(mode) ? &mode : nullptr);
}

CString CHdrDisplay::GetCurrentScrnResolution()
{
    garnice::SDisplayMode mode;
    return ResolutionText(garnice::SystemFacts().DisplayMode(mode) ? &mode : nullptr);
}

CString CHdrDisplay::DepthText(const garnice::SDisplayMode* mode)
{
    struct SDepthRow
    {
        int bits;
        const char* text;
    };
    static constexpr SDepthRow kDepths[] = {
        {1, " Monochrome "},        {4, " 16 color "},          {8, " 256 color "},
        {16, "(16 bit) color "},    {24, "(24 bit) color "},    {32, "(32 bit) color "},
    };
    if (!mode)
        return " ";
    for (const SDepthRow& row : kDepths)
        if (row.bits == mode->bitsPerPixel)
            return row.text;
    CString text;
    text.Format("%i", mode->bitsPerPixel);
    text.Trim(' ');
    return text + " bit Color ";
}

CString CHdrDisplay::ResolutionText(const garnice::SDisplayMode* mode)
{
    if (!mode)
        return " ";
    CString text;
    text.Format("%i x %i", mode->width, mode->height);
    return text;
}

// --- processor ----------------------------------------------------------------

CHdrCPU::CHdrCPU() : m_pSysInfo(makeSysInfo()) {}
CHdrCPU::~CHdrCPU() = default;

void CHdrCPU::Serialize(CArchive& ar)
{
    serializeTexts(ar, m_strProcSpeed, m_strProcTypes, m_strCPUName);
}

void CHdrCPU::GetCurUlvamets()
{
    m_strProcSpeed = GetCurrentProcSpeed();
    m_strProcTypes = GetCurrentProcTypes();
    m_strCPUName = GetCurrentCPUsName();
}

CString CHdrCPU::GetCPUsName() const
{
    return m_pSysInfo->getCpuIdentification();
}

CString CHdrCPU::GetCurrentProcSpeed() const
{
    return m_pSysInfo->getCpuSpeed();
}

// --- memory -------------------------------------------------------------------

CHdrRAMPhysical::CHdrRAMPhysical() : m_pSysInfo(makeSysInfo()) {}
CHdrRAMPhysical::~CHdrRAMPhysical() = default;

void CHdrRAMPhysical::Serialize(CArchive& ar)
{
    serializeTexts(ar, m_strTotal, m_strAvailable);
}

void CHdrRAMPhysical::GetCurUlvamets()
{
    m_strTotal = GetCurrentTotalPhysicalRAM();
    m_strAvailable = GetCurrentAvailablePhysicalRAM();
}

CHdrRAMVirtual::CHdrRAMVirtual() : m_pSysInfo(makeSysInfo()) {}
CHdrRAMVirtual::~CHdrRAMVirtual() = default;

void CHdrRAMVirtual::Serialize(CArchive& ar)
{
    serializeTexts(ar, m_strTotal, m_strAvailable);
}

void CHdrRAMVirtual::GetCurUlvamets()
{
    m_strTotal = GetCurrentTotalVirtualRAM();
    m_strAvailable = GetCurrentAvailableVirtualRAM();
}

// --- hard disk ----------------------------------------------------------------

CHdrHardDisk::CHdrHardDisk() : m_pSysInfo(makeSysInfo()) {}
CHdrHardDisk::~CHdrHardDisk() = default;

void CHdrHardDisk::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << DWORD(0) << m_strOSPartition << m_strCurPartition;
    } else {
        garnice::ReadRecordVersion(ar);
        ar >> m_strOSPartition >> m_strCurPartition;
    }
    // The array checks its count against the bytes left before it grows.
    m_aPartitions.Serialize(ar);
}

void CHdrHardDisk::GetCurUlvamets()
{
    GetCurrentPartitions();
    m_strOSPartition = GetCurrentOSPartition();
    m_strCurPartition = GetCurrentCurPartition();
}

CString CHdrHardDisk::GetPartitions(int index) const
{
    if (index < 0 || index >= m_aPartitions.GetSize())
        return "-1";
    return m_aPartitions[index];
}

void CHdrHardDisk::GetCurrentPartitions()
{
    m_aPartitions.RemoveAll();
    for (const CUlvametDrive& drive : m_pSysInfo->DriveStats()) {
        CString entry;
        entry.Format(" Name: %s Type: %s  Total: %s Free: %s", drive.getName().c_str(), drive.getType().c_str(),
                     drive.getTotalSpace().c_str(), drive.getFreeSpace().c_str());
        m_aPartitions.Add(entry);
    }
}

CString CHdrHardDisk::GetCurrentOSPartition() const
{
    return CString(garnice::SystemFacts().SystemFolder());
}

CString CHdrHardDisk::GetCurrentCurPartition() const
{
    return CString(garnice::SystemFacts().ProgramPath());
}

// --- operating environment ----------------------------------------------------

CHdrOperatingEnviroment::CHdrOperatingEnviroment() : m_pSysInfo(makeSysInfo()) {}
CHdrOperatingEnviroment::~CHdrOperatingEnviroment() = default;

void CHdrOperatingEnviroment::Serialize(CArchive& ar)
{
    serializeTexts(ar, m_strOSInfo, m_strDate);
    m_Display.Serialize(ar);
    m_HardDisk.Serialize(ar);
    m_RAMVirtual.Serialize(ar);
    m_CPU.Serialize(ar);
    m_RAMPhysical.Serialize(ar);
    // The display record a second time: the layout stored files have.
    m_Display.Serialize(ar);
}

void CHdrOperatingEnviroment::GetCurUlvamets()
{
    m_strOSInfo = GetCurrentOSInfo();
    m_strDate = GetCurrentDate();
    m_HardDisk.GetCurUlvamets();
    m_RAMVirtual.GetCurUlvamets();
    m_RAMPhysical.GetCurUlvamets();
    m_CPU.GetCurUlvamets();
    m_Display.GetCurUlvamets();
}

const char* CHdrOperatingEnviroment::LanguageText(WORD languageId)
{
    struct SLanguageRow
    {
        WORD id;
        const char* text;
    };
    static constexpr SLanguageRow kLanguages[] = {
        {0x409, "\\ English "},
        {0x407, "\\ German "},
        {0x40C, "\\ French "},
        {0x411, "\\ Japanese "},
        {0x406, "\\ Danish "},
        {0xC0A, "\\ Spanish "},
        {0x410, "\\ Italian "},
        {0x413, "\\ Dutch "},
        {0x814, "\\ Norwegian "},
        {0x816, "\\ Portuguese "},
        {0x40B, "\\ Finnish "},
        {0x41D, "\\ Swedish "},
        {0x405, "\\ Czech "},
        {0x40E, "\\ Hungarian "},
        {0x415, "\\ Polish "},
        {0x418, "\\ Romanian "},
        {0x41A, "\\ Croatian "},
        {0x41B, "\\ Slovak "},
        {0x424, "\\ Slovene "},
        {0x408, "\\ Greek "},
        {0x402, "\\ Bulgarian "},
        {0x419, "\\ Russian "},
        {0x41F, "\\ Turkish "},
        {0x809, "\\ British English "},
        {0x425, "\\ Estonian "},
        {0x426, "\\ Latvian "},
        {0x427, "\\ Lithuanian "},
        {0x416, "\\ Brazilian "},
        {0x404, "\\ Traditional Chinese "},
        {0x412, "\\ Korean "},
        {0x804, "\\ Simplified Chinese "},
        {0x401, "\\ Arabic "},
        {0x41E, "\\ Thai "},
    };
    for (const SLanguageRow& row : kLanguages)
        if (row.id == languageId)
            return row.text;
    return nullptr;
}

CString CHdrOperatingEnviroment::GetCurrentOSInfo() const
{
    CString text = m_pSysInfo->getOSDescription();
    if (const char* language = LanguageText(garnice::SystemFacts().LanguageId()))
        text += language;
    return text;
}

CString CHdrOperatingEnviroment::GetCurrentDate() const
{
    return CTime::GetCurrentTime().Format("%b %d, %Y at %H:%M:%S");
}

// --- project settings ---------------------------------------------------------

void CHdrProjectSetting::Add(const CString& title, const CString& value)
{
    m_aTitles.SetAtGrow(m_aTitles.GetSize(), title);
    m_aValues.SetAtGrow(m_aValues.GetSize(), value);
}

CString CHdrProjectSetting::GetValue(INT_PTR index) const
{
    return index >= 0 && index < m_aValues.GetSize() ? m_aValues[index] : CString();
}

void CHdrProjectSetting::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        const INT_PTR count = m_aTitles.GetSize();
        ar << DWORD(0) << static_cast<DWORD>(count);
        // A pair whose value is missing is written with an empty value, so
        // the stored list stays a list of pairs.
        for (INT_PTR i = 0; i < count; ++i)
            ar << m_aTitles[i] << GetValue(i);
        return;
    }
    garnice::ReadRecordVersion(ar);
    DWORD count = 0;
    ar >> count;
    // Every pair takes at least its two length bytes.
    ar.RequireRemaining(count, 2);
    m_aTitles.RemoveAll();
    m_aValues.RemoveAll();
    for (DWORD i = 0; i < count; ++i) {
        CString title, value;
        ar >> title >> value;
        Add(title, value);
    }
}
