// The records of a trace's information header: with which product,
// software version, hardware, host connection and operating environment a
// trace was made, and from which file it came.
//
// Every record is written through the archive as a 32-bit record version
// (written as 0) followed by its texts in the archive's string form. A
// record whose stored version is not 0 comes from a layout this program
// does not know and is refused (CArchiveException::badSchema) before any of
// its texts is read.
//
// The records that describe the machine own a system-information object
// (CUlvamet) and fill themselves from the running system with
// GetCurUlvamets; that object is never written.
#pragma once

#include "fileinfo/SystemFacts.h"
#include "fileinfo/Ulvamet.h"
#include "platform/Collections.h"
#include "platform/CString.h"
#include "platform/Object.h"

#include <memory>

class CArchive;

namespace garnice {
// Reads a record version and refuses any but 0.
void ReadRecordVersion(CArchive& ar);
}

class CHdrHostConnection : public CObject
{
    DECLARE_SERIAL(CHdrHostConnection)
public:
    CHdrHostConnection() = default;
    void Serialize(CArchive& ar) override;

    void SetNetId(CString text) { m_strNetId = std::move(text); }
    void SetConnectionType(CString text) { m_strConnectionType = std::move(text); }
    CString GetNetId() const { return m_strNetId; }
    CString GetConnectionType() const { return m_strConnectionType; }

private:
    CString m_strNetId;
    CString m_strConnectionType;
};

class CHdrFileInfo : public CObject
{
    DECLARE_SERIAL(CHdrFileInfo)
public:
    CHdrFileInfo() = default;
    void Serialize(CArchive& ar) override;

    void SetOrgTimeDateStamp(CString text) { m_strOrgTimeDateStamp = std::move(text); }
    void SetOrgFileName(CString text) { m_strOrgFileName = std::move(text); }
    CString GetOrgTimeDateStamp() const { return m_strOrgTimeDateStamp; }
    CString GetOrgFileName() const { return m_strOrgFileName; }

private:
    CString m_strOrgTimeDateStamp;
    CString m_strOrgFileName;
};

// Which hardware file the board was loaded with.
class CHdrHWFileRevision : public CObject
{
    DECLARE_SERIAL(CHdrHWFileRevision)
public:
    CHdrHWFileRevision() = default;
    void Serialize(CArchive& ar) override;

    void SetFileBinRevStr(CString text) { m_strFileBinRevStr = std::move(text); }
    void SetBinOrBpf(CString text) { m_strBinOrBpf = std::move(text); }
    CString GetFileBinRevStr() const { return m_strFileBinRevStr; }
    CString GetBinOrBpf() const { return m_strBinOrBpf; }

private:
    CString m_strFileBinRevStr;
    CString m_strBinOrBpf;
};

class CHdrGeneral : public CObject
{
    DECLARE_SERIAL(CHdrGeneral)
public:
    CHdrGeneral() = default;
    void Serialize(CArchive& ar) override;

    void SetProductName(CString text) { m_strProductName = std::move(text); }
    void SetSWVer(CString text) { m_strSWVer = std::move(text); }
    void SetModeOfOperation(CString text) { m_strModeOfOperation = std::move(text); }
    CString GetProductName() const { return m_strProductName; }
    CString GetSWVer() const { return m_strSWVer; }
    CString GetModeOfOperation() const { return m_strModeOfOperation; }

    // Set by the main program directly.
    CHdrHWFileRevision m_HWFileRevision;

private:
    CString m_strProductName;
    CString m_strSWVer;
    CString m_strModeOfOperation;
};

class CHdrHardWare : public CObject
{
    DECLARE_SERIAL(CHdrHardWare)
public:
    CHdrHardWare() = default;
    void Serialize(CArchive& ar) override;

    void SetPCBHardWareVer(CString text) { m_strPCBHardWareVer = std::move(text); }
    void SetManufactureDateCode(CString text) { m_strManufactureDateCode = std::move(text); }
    void SetFirmWareRevisin(CString text) { m_strFirmWareRevisin = std::move(text); }
    void SetModulesInstalled(CString text) { m_strModulesInstalled = std::move(text); }
    CString GetPCBHardWareVer() const { return m_strPCBHardWareVer; }
    CString GetManufactureDateCode() const { return m_strManufactureDateCode; }
    CString GetFirmWareRevisin() const { return m_strFirmWareRevisin; }
    CString GetModulesInstalled() const { return m_strModulesInstalled; }

private:
    CString m_strPCBHardWareVer;
    CString m_strManufactureDateCode;
    CString m_strFirmWareRevisin;
    CString m_strModulesInstalled;
};

class CHdrDisplay : public CObject
{
    DECLARE_SERIAL(CHdrDisplay)
public:
    CHdrDisplay() = default;
    void Serialize(CArchive& ar) override;

    // Colour depth, then resolution, of the primary display.
    void GetCurUlvamets();
    CString GetScrnDepth() const { return m_strScrnDepth; }
    CString GetScrnResolution() const { return m_strScrnResolution; }

    // The texts of a display mode; nullptr: the mode could not be read.
    static CString DepthText(const garnice::SDisplayMode* mode);
    static CString ResolutionText(const garnice::SDisplayMode* mode);

private:
    CString GetCurrentScrnDepth();
    CString GetCurrentScrnResolution();

    CString m_strScrnDepth;
    CString m_strScrnResolution;
};

class CHdrCPU : public CObject
{
    DECLARE_SERIAL(CHdrCPU)
public:
    CHdrCPU();
    ~CHdrCPU() override;
    void Serialize(CArchive& ar) override;

    void GetCurUlvamets();
    CString GetProcSpeed() const { return m_strProcSpeed; }
    CString GetProcTypes() const { return m_strProcTypes; }
    // The processor of the machine running now, asked at this moment.
    CString GetCPUsName() const;
    // The processor of the machine that recorded the header.
    CString GetRecordedCPUName() const { return m_strCPUName; }

private:
    CString GetCurrentProcSpeed() const;
    CString GetCurrentProcTypes() const { return GetCPUsName(); }
    CString GetCurrentCPUsName() const { return GetCPUsName(); }

    CString m_strProcSpeed;
    CString m_strCPUName;
    CString m_strProcTypes;
    std::unique_ptr<CUlvamet> m_pSysInfo;
};

class CHdrRAMPhysical : public CObject
{
    DECLARE_SERIAL(CHdrRAMPhysical)
public:
    CHdrRAMPhysical();
    ~CHdrRAMPhysical() override;
    void Serialize(CArchive& ar) override;

    void GetCurUlvamets();
    CString GetTotalPhysicalRAM() const { return m_strTotal; }
    CString GetAvailablePhysicalRAM() const { return m_strAvailable; }

private:
    CString GetCurrentTotalPhysicalRAM() const { return m_pSysInfo->getTotalRam(); }
    CString GetCurrentAvailablePhysicalRAM() const { return m_pSysInfo->getAvailRam(); }

    CString m_strAvailable;
    CString m_strTotal;
    std::unique_ptr<CUlvamet> m_pSysInfo;
};

class CHdrRAMVirtual : public CObject
{
    DECLARE_SERIAL(CHdrRAMVirtual)
public:
    CHdrRAMVirtual();
    ~CHdrRAMVirtual() override;
    void Serialize(CArchive& ar) override;

    void GetCurUlvamets();
    CString GetTotalVirtualRAM() const { return m_strTotal; }
    CString GetAvailableVirtualRAM() const { return m_strAvailable; }

private:
    CString GetCurrentTotalVirtualRAM() const { return m_pSysInfo->getTotalVirtual(); }
    CString GetCurrentAvailableVirtualRAM() const { return m_pSysInfo->getAvailVirtual(); }

    CString m_strAvailable;
    CString m_strTotal;
    std::unique_ptr<CUlvamet> m_pSysInfo;
};

class CHdrHardDisk : public CObject
{
    DECLARE_SERIAL(CHdrHardDisk)
public:
    CHdrHardDisk();
    ~CHdrHardDisk() override;
    void Serialize(CArchive& ar) override;

    // Partitions, then the system folder, then the program's path.
    void GetCurUlvamets();
    CString GetOSPartition() const { return m_strOSPartition; }
    CString GetCurPartition() const { return m_strCurPartition; }
    // The partition text at index; "-1" past the last one (and for a
    // negative index).
    CString GetPartitions(int index) const;
    INT_PTR GetPartitionCount() const { return m_aPartitions.GetSize(); }

private:
    void GetCurrentPartitions();
    CString GetCurrentOSPartition() const;
    CString GetCurrentCurPartition() const;

    CStringArray m_aPartitions;
    CString m_strOSPartition;
    CString m_strCurPartition;
    std::unique_ptr<CUlvamet> m_pSysInfo;
};

class CHdrOperatingEnviroment : public CObject
{
    DECLARE_SERIAL(CHdrOperatingEnviroment)
public:
    CHdrOperatingEnviroment();
    ~CHdrOperatingEnviroment() override;
    void Serialize(CArchive& ar) override;

    // The OS description and date, then the hard disk, virtual memory,
    // physical memory, processor and display records.
    void GetCurUlvamets();
    CString GetOSInfo() const { return m_strOSInfo; }
    CString GetDate() const { return m_strDate; }

    // The text appended to the OS description for a language identifier;
    // nullptr when the language is not in the table.
    static const char* LanguageText(WORD languageId);

    CHdrDisplay m_Display;
    CHdrHardDisk m_HardDisk;
    CHdrRAMVirtual m_RAMVirtual;
    CHdrCPU m_CPU;
    CHdrRAMPhysical m_RAMPhysical;

private:
    CString GetCurrentOSInfo() const;
    CString GetCurrentDate() const;

    CString m_strOSInfo;
    CString m_strDate;
    std::unique_ptr<CUlvamet> m_pSysInfo;
};

// Pairs of project-setting title and value: entry i of m_aTitles belongs to
// entry i of m_aValues. The main program appends to both arrays directly.
class CHdrProjectSetting : public CObject
{
public:
    CHdrProjectSetting() = default;
    void Serialize(CArchive& ar) override;

    // Appends one pair.
    void Add(const CString& title, const CString& value);
    INT_PTR GetCount() const { return m_aTitles.GetSize(); }
    // The value of pair index; empty when the values array is shorter.
    CString GetValue(INT_PTR index) const;

    CStringArray m_aTitles;
    CStringArray m_aValues;
};
