/*
 * Builds, loads, saves and serves three kinds of device-emulation project, with one base class for
 * the shared part and two subclasses that add to it. Loading runs through LoadFile: makeScratch
 * builds an object of the same kind, Serialize fills it, and takeLoaded moves the result over only
 * once the whole stream has been read. Saving runs Serialize on the live document, so SaveFile
 * first notes what a store changes and puts it back on failure. Each Serialize override calls
 * serializeEasy first, because what it adds lies behind that part in the stream. The Get methods
 * hand the tables and settings to the emulation compilers.
 */
#include "app/emulation/AnalAdvDevModeDoc.h"

#include "app/descriptors/USBDev.h"
#include "app/projects/AnalPrjSettings.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"
#include "platform/ReplaceFile.h"

// The macro's factory creates objects through the default constructor, which the default arguments
// of the public constructors provide. A new parameter without a default would break this.
wxIMPLEMENT_DYNAMIC_CLASS(CAnalAdvDevModeDoc, wxDocument);
wxIMPLEMENT_DYNAMIC_CLASS(CAnalAdvAdvDevModeDoc, CAnalAdvDevModeDoc);
wxIMPLEMENT_DYNAMIC_CLASS(CAnalAdvOTGDualRoleExrDoc, CAnalAdvDevModeDoc);

const std::array<SDevEmKind, 3>& DevEmKinds()
{
    static const std::array<SDevEmKind, 3> kinds = {{
        {0, "adm", "Device Emulation.adm", "Device Emulation File (*.adm)|*.adm|"},
        {1, "aoe", "Advance OTG Dual-Role Device.aoe", "Advance OTG Exerciser File (*.aoe)|*.aoe|"},
        {2, "ade", "Advance Device Emulation.ade", "Advance Device Emulation File (*.ade)|*.ade|"},
    }};
    return kinds;
}

// The code is matched against each row's kind field, not used as an index, so an unknown code such
// as 7 falls through to the first row.
const SDevEmKind& DevEmKindOf(int kind)
{
    for (const SDevEmKind& row : DevEmKinds())
        if (row.kind == kind)
            return row;
    return DevEmKinds()[0];
}

// --- easy kind -----------------------------------------------------------------------------------

CAnalAdvDevModeDoc::CAnalAdvDevModeDoc(const SProjectEnvironment& environment, const CString& deviceModeFolder,
                                       ScratchTag)
    : m_environment(environment), m_strDeviceModeFolder(deviceModeFolder),
      m_pSettings(std::make_unique<CAnalPrjSettings>(environment))
{
    // Every kind starts with the easy tables and title.
    initEasyTables(kEasyTitle);
}

// Delegates to the scratch constructor and adds the one step that a scratch document leaves out,
// reading the data-blocks file. The result is ignored, since a document without data blocks is
// valid.
CAnalAdvDevModeDoc::CAnalAdvDevModeDoc(const SProjectEnvironment& environment, const CString& deviceModeFolder)
    : CAnalAdvDevModeDoc(environment, deviceModeFolder, ScratchTag{})
{
    LoadDataBlocks(environment.dataBlocksFile.c_str());
}

// Defined here, where CUSBDev and CAnalPrjSettings are complete types; the header only declares
// them, and unique_ptr needs the full type to delete its object.
CAnalAdvDevModeDoc::~CAnalAdvDevModeDoc() = default;

// Adds the slash only when the folder lacks one: "/x" and "/x/" both give "/x/Device
// Emulation.adm" for the easy kind. An empty folder gives the bare file name, not a path from the
// root.
CString CAnalAdvDevModeDoc::GetDefaultFilePath() const
{
    CString folder = m_strDeviceModeFolder;
    if (!folder.IsEmpty() && folder.Right(1) != "/")
        folder += "/";
    return folder + DevEmKindOf(GetEmulationKind()).defaultFile;
}

// Keeps two copies in step: m_strTitle is the one stored in the file, the other is the framework's
// document title. Setting m_strTitle alone would leave the framework's copy behind.
void CAnalAdvDevModeDoc::SetEmulationTitle(const CString& title)
{
    m_strTitle = title;
    SetTitle(wxString::FromUTF8(title.c_str()));
}

// Appends without clearing, so the tables must be empty beforehand; a second call without
// ClearTables would leave 14 strings instead of 7. Independents and requests are told their
// position, strings are not.
void CAnalAdvDevModeDoc::initEasyTables(const char* title)
{
    for (int i = 0; i < kDefaultStrings; ++i)
        m_strings.push_back(std::make_unique<CAnalAdvDevModeStringData>());
    for (int j = 0; j < kDefaultIndependents; ++j)
        m_independents.push_back(std::make_unique<CAnalAdvDevModeIndDescData>(static_cast<BYTE>(j)));
    for (int i = 0; i < kDefaultRequests; ++i)
        m_requests.push_back(std::make_unique<CAnalAdvDevModeClassReqData>(i));
    SetEmulationTitle(title);
}

void CAnalAdvDevModeDoc::InitDefaultTables()
{
    initEasyTables(kEasyTitle);
}

bool CAnalAdvDevModeDoc::OnNewDocument()
{
    return StartUntitled();
}

bool CAnalAdvDevModeDoc::OnOpenDocument(const wxString& path)
{
    return OpenThrough(path, [this](const char* p) {
        if (!LoadFile(p)) {
            AfxMessageBox(FormatString("Cannot read the file\n%s", p).c_str(), MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
        SetPathName(p);
        SetModifiedFlag(FALSE);
        return TRUE;
    });
}

// The modified flag needs no handling here: serializeEasy clears it during the store and SaveFile
// restores it when the write fails.
bool CAnalAdvDevModeDoc::OnSaveDocument(const wxString& path)
{
    return SaveThrough(path, [this](const char* p) {
        if (SaveFile(p))
            return TRUE;
        AfxMessageBox(FormatString("Cannot write the file\n%s", p).c_str(), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    });
}

void CAnalAdvDevModeDoc::ClearTables()
{
    m_strings.clear();
    m_independents.clear();
    m_requests.clear();
}

// The old devices go first, so an unknown speed code leaves the document without any device and
// the speed settings as they were. A later store then makes a device from m_nBusSpeedCode.
void CAnalAdvDevModeDoc::LoadDefaultDevice(int speed)
{
    m_pFirst.reset();
    m_pSecond.reset();
    auto device = [](DWORD pairFlag, BYTE deviceSpeed) {
        auto dev = std::make_unique<CUSBDev>();
        dev->SetDeviceType(pairFlag);
        dev->SetDeviceSpeed(deviceSpeed);
        return dev;
    };
    CAnalPrjSettings& settings = *m_pSettings;
    switch (speed) {
    case 0:
        m_pFirst = device(0, 0);
        settings.SetAnalyzerSpeed(0);
        settings.m_nBusSpeedCode = 0;
        break;
    case 1:
        m_pFirst = device(0, 1);
        settings.SetAnalyzerSpeed(1);
        settings.m_nBusSpeedCode = 1;
        break;
    // Low speed shares analyzer speed 1 with full speed; only the bus speed code, 2 against 1,
    // tells the two apart in the settings.
    case 2:
        m_pFirst = device(0, 2);
        settings.SetAnalyzerSpeed(1);
        settings.m_nBusSpeedCode = 2;
        break;
    // The pair flag of 1 goes on the first device only. It is what serializeEasy tests to decide
    // whether a second record belongs to the stream. The settings follow the high-speed half.
    case 3:
        m_pFirst = device(1, 0);
        m_pSecond = device(0, 1);
        settings.SetAnalyzerSpeed(0);
        settings.m_nBusSpeedCode = 0;
        break;
    default:
        break;
    }
    settings.m_bExternalClock = 0;
    settings.m_nClockChoice = 0;
}

// LoadDefaultDevice and InitDefaultTables are virtual, so each kind gets its own kind word, title
// and extras. ClearTables must come before InitDefaultTables, which only appends.
void CAnalAdvDevModeDoc::ResetToDefaultDevice()
{
    LoadDefaultDevice(1);
    ClearTables();
    InitDefaultTables();
    SetModifiedFlag(TRUE);
}

BOOL CAnalAdvDevModeDoc::LoadDataBlocks(const char* path)
{
    if (!path || !*path)
        return TRUE;
    // Quietly: a program without data blocks has no such file, and the
    // project then has none.
    if (!m_dataBlocks.ReadFile(path))
        return FALSE;
    // The pointer is set only after a successful read, so GetDataBlocks stays null until then. A
    // later read that fails leaves the pointer as it is.
    m_pDataBlocks = &m_dataBlocks;
    return TRUE;
}

void CAnalAdvDevModeDoc::setDeviceKinds(DWORD kind)
{
    if (m_pFirst)
        m_pFirst->SetOtgDeviceType(kind);
    if (m_pSecond)
        m_pSecond->SetOtgDeviceType(kind);
}

void CAnalAdvDevModeDoc::Serialize(CArchive& ar)
{
    serializeEasy(ar);
}

// Reads or writes the part shared by all kinds. The order of the fields is the file format, so
// both branches must change together, and a new field needs a higher kFormatVersion and a version
// test on loading.
void CAnalAdvDevModeDoc::serializeEasy(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The file always holds a device record, which a load needs first:
        // a document never given its default device stores one of its
        // settings' speed.
        if (!m_pFirst) {
            m_pFirst = std::make_unique<CUSBDev>();
            m_pFirst->SetDeviceSpeed(m_pSettings->m_nBusSpeedCode);
        }
        m_pFirst->Serialize(ar);
        // A load expects a second record only when the first one's type is nonzero. A second
        // device beside an unpaired first one is therefore not written, and is dropped from the
        // document too.
        if (m_pFirst && m_pFirst->GetDeviceType() && m_pSecond)
            m_pSecond->Serialize(ar);
        else
            m_pSecond.reset();
        ar << static_cast<int>(kFormatVersion);
        ar << static_cast<DWORD>(m_strings.size());
        for (auto& entry : m_strings)
            entry->Serialize(ar);
        ar << static_cast<DWORD>(m_independents.size());
        for (auto& entry : m_independents)
            entry->Serialize(ar);
        ar << static_cast<DWORD>(m_requests.size());
        for (auto& entry : m_requests)
            entry->Serialize(ar);
        ar << m_nActivePage << m_strTitle;
        SetModifiedFlag(FALSE);
        m_nFormatVersion = kFormatVersion;
        // Copied before the settings are written, so that the stored speed code agrees with the
        // device record.
        if (m_pFirst)
            m_pSettings->m_nBusSpeedCode = m_pFirst->GetDeviceSpeed();
        m_pSettings->Serialize(ar);
        ar << m_nResponseMode;
        return;
    }

    m_pFirst = std::make_unique<CUSBDev>();
    m_pFirst->Serialize(ar);
    // The record version decides whether a format version follows. With a pair, the second
    // record's version counts, as it is the last one read before that point.
    int recordVersion = m_pFirst->GetRecordVersion();
    m_pSecond.reset();
    if (m_pFirst->GetDeviceType()) {
        m_pSecond = std::make_unique<CUSBDev>();
        m_pSecond->Serialize(ar);
        recordVersion = m_pSecond->GetRecordVersion();
    }
    int version = -1;
    if (recordVersion >= 5)
        ar >> version;
    ClearTables();
    // Version -1 means that the stream held no format version, so there are no tables to read and
    // the kind's defaults fill in through the virtual call.
    if (version < 0) {
        InitDefaultTables();
    } else {
        // Counts are checked against what the file still holds: an entry
        // takes at least its flag and an empty text (and its bytes).
        DWORD count = 0;
        ar >> count;
        // The check comes before the loop, so a damaged count is caught before entries are
        // created: 1000 strings need at least 5000 bytes still in the file.
        ar.RequireRemaining(count, 5);
        for (DWORD i = 0; i < count; ++i) {
            auto entry = std::make_unique<CAnalAdvDevModeStringData>();
            entry->Serialize(ar);
            m_strings.push_back(std::move(entry));
        }
        ar >> count;
        ar.RequireRemaining(count, 6);
        for (DWORD i = 0; i < count; ++i) {
            auto entry = std::make_unique<CAnalAdvDevModeIndDescData>(static_cast<BYTE>(i));
            entry->Serialize(ar);
            m_independents.push_back(std::move(entry));
        }
        ar >> count;
        ar.RequireRemaining(count, 10);
        for (DWORD i = 0; i < count; ++i) {
            auto entry = std::make_unique<CAnalAdvDevModeClassReqData>(static_cast<int>(i));
            entry->Serialize(ar);
            m_requests.push_back(std::move(entry));
        }
        // Fields were added at the end as the version rose: 3 the active page, 4 the title, 5 the
        // settings, 6 the response mode. A version 4 file stops after the title, and the later
        // members keep the values they had.
        if (version >= 3)
            ar >> m_nActivePage;
        if (version >= 4) {
            CString title;
            ar >> title;
            SetEmulationTitle(title);
        }
    }
    m_nFormatVersion = version;
    m_pSettings->m_nBusSpeedCode = m_pFirst->GetDeviceSpeed();
    if (version >= 5)
        m_pSettings->Serialize(ar);
    if (version >= 6)
        ar >> m_nResponseMode;
}

// Uses new directly because the tagged constructor is protected and make_unique could not call it.
// Each subclass must override this, or its files would be read by the base Serialize.
std::unique_ptr<CAnalAdvDevModeDoc> CAnalAdvDevModeDoc::makeScratch() const
{
    return std::unique_ptr<CAnalAdvDevModeDoc>(new CAnalAdvDevModeDoc(m_environment, m_strDeviceModeFolder, ScratchTag{}));
}

// Data blocks, script state and environment are not taken: they do not come from the file, and the
// scratch document never read any data blocks. Swapped-out devices and table entries die with the
// scratch document, so pointers to them must be fetched again after a load.
void CAnalAdvDevModeDoc::takeLoaded(CAnalAdvDevModeDoc& other)
{
    std::swap(m_pFirst, other.m_pFirst);
    std::swap(m_pSecond, other.m_pSecond);
    // The settings object stays the one the pages edit (the traffic page's
    // program editor holds it); it takes the loaded values.
    *m_pSettings = *other.m_pSettings;
    std::swap(m_strings, other.m_strings);
    std::swap(m_independents, other.m_independents);
    std::swap(m_requests, other.m_requests);
    m_nActivePage = other.m_nActivePage;
    SetEmulationTitle(other.m_strTitle);
    m_nResponseMode = other.m_nResponseMode;
    m_nFormatVersion = other.m_nFormatVersion;
}

BOOL CAnalAdvDevModeDoc::LoadFile(const char* path)
{
    // Read into a document of the same kind, which keeps this one's active
    // page for a file that holds none; taken over only when the whole
    // stream was read.
    std::unique_ptr<CAnalAdvDevModeDoc> scratch = makeScratch();
    scratch->m_nActivePage = m_nActivePage;
    if (!LoadArchiveFile(path, [&scratch](CArchive& ar) {
            scratch->Serialize(ar);
            // A file is the stream and nothing else: bytes behind it are
            // not the rest of a project (another kind's file read as one).
            if (ar.GetRemaining() != 0)
                AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
        }))
        return FALSE;
    takeLoaded(*scratch);
    return TRUE;
}

// Serialize works on the live document and clears the modified flag before the file is known to be
// written, hence the copies taken first.
BOOL CAnalAdvDevModeDoc::SaveFile(const char* path)
{
    // What a store changes in the document, put back when the file could
    // not be written.
    const bool modified = IsModified();
    const int formatVersion = m_nFormatVersion;
    const BYTE busSpeedCode = m_pSettings->m_nBusSpeedCode;
    const DWORD firstKind = m_pFirst ? m_pFirst->GetOtgDeviceType() : 0;
    const bool hadFirst = m_pFirst != nullptr;
    std::unique_ptr<CUSBDev> dropped;
    // Moved out of reach before the store, whose reset would otherwise destroy it. After a
    // successful write it is freed on return, which matches what serializeEasy does; after a
    // failure it goes back.
    if (!(m_pFirst && m_pFirst->GetDeviceType()))
        dropped = std::move(m_pSecond);
    if (platform::SaveArchiveFile(path, [this](CArchive& ar) { Serialize(ar); }))
        return TRUE;
    if (dropped)
        m_pSecond = std::move(dropped);
    Modify(modified);
    m_nFormatVersion = formatVersion;
    m_pSettings->m_nBusSpeedCode = busSpeedCode;
    // A device that was made only for this store is removed first, so the old kind word is put
    // back only on a device that existed before.
    if (!hadFirst)
        m_pFirst.reset();
    if (m_pFirst)
        m_pFirst->SetOtgDeviceType(firstKind);
    return FALSE;
}

// An index outside the table is no error: the record is returned as constructed. The leading true
// says that the entry exists, apart from whether the user has defined it.
IDevEmSource::SString CAnalAdvDevModeDoc::GetString(int i)
{
    SString out;
    if (i >= 0 && i < static_cast<int>(m_strings.size())) {
        const CAnalAdvDevModeStringData& entry = *m_strings[static_cast<size_t>(i)];
        out = {true, entry.m_strText, entry.m_bDefined ? TRUE : FALSE};
    }
    return out;
}

IDevEmSource::SIndependent CAnalAdvDevModeDoc::GetIndependent(int j)
{
    SIndependent out;
    if (j >= 0 && j < static_cast<int>(m_independents.size())) {
        const CAnalAdvDevModeIndDescData& entry = *m_independents[static_cast<size_t>(j)];
        out = {true, entry.m_strValue, entry.m_nType, entry.m_bDefined ? TRUE : FALSE};
    }
    return out;
}

IDevEmSource::SRequest CAnalAdvDevModeDoc::GetRequest(int i)
{
    SRequest out;
    if (i >= 0 && i < static_cast<int>(m_requests.size())) {
        const CAnalAdvDevModeClassReqData& entry = *m_requests[static_cast<size_t>(i)];
        // Only the low two bits of the recipient are passed on, so a stored 5 arrives as 1.
        out = {true, entry.m_nRequest, entry.m_nDirection, entry.m_nRecipient & 3, entry.m_strData,
               entry.m_bDefined ? TRUE : FALSE};
    }
    return out;
}

// The cast keeps the low 8 bits, so a counter of 258 would reach the compiler as 2.
BYTE CAnalAdvDevModeDoc::GetLoopCounter() { return static_cast<BYTE>(m_pSettings->m_dwLoopCounter); }
int CAnalAdvDevModeDoc::GetClockEnable() { return static_cast<int>(m_pSettings->m_bExternalClock); }
int CAnalAdvDevModeDoc::GetClockChoice() { return m_pSettings->m_nClockChoice; }
int CAnalAdvDevModeDoc::GetClockRange() { return m_pSettings->m_nBusSpeedCode; }
int CAnalAdvDevModeDoc::GetAnalyzerSpeed() { return m_pSettings->GetAnalyzerSpeed(); }
// This pointer and the next lead into the settings object, which takeLoaded assigns to instead of
// replacing, so they stay valid across LoadFile.
CTransferList* CAnalAdvDevModeDoc::GetHostProgramList() { return &m_pSettings->m_transfers; }
CExrProgram* CAnalAdvDevModeDoc::GetHostProgram() { return &m_pSettings->m_exrProgram; }

// --- advanced kind ---------------------------------------------------------------------------------

CAnalAdvAdvDevModeDoc::CAnalAdvAdvDevModeDoc(const SProjectEnvironment& environment,
                                             const CString& deviceModeFolder, ScratchTag tag)
    : CAnalAdvDevModeDoc(environment, deviceModeFolder, tag),
      m_pCommands(std::make_unique<CAnalAdvDevModeCmdsData>(environment))
{
    // Set here as well as in InitDefaultTables, because constructing a document does not run that
    // method.
    m_pSettings->m_dwLoopCounter = 2;
}

CAnalAdvAdvDevModeDoc::CAnalAdvAdvDevModeDoc(const SProjectEnvironment& environment,
                                             const CString& deviceModeFolder)
    : CAnalAdvAdvDevModeDoc(environment, deviceModeFolder, ScratchTag{})
{
    // The delegation above goes through the tagged constructors and bypasses the public base
    // constructor, so the data blocks have to be read here.
    LoadDataBlocks(environment.dataBlocksFile.c_str());
}

CAnalAdvAdvDevModeDoc::~CAnalAdvAdvDevModeDoc() = default;

// The u32 must be consumed on loading even though its value is unused, or the command list would
// be read four bytes too early. The kind word is set after storing as well as after loading, which
// is why SaveFile remembers the old one.
void CAnalAdvAdvDevModeDoc::Serialize(CArchive& ar)
{
    serializeEasy(ar);
    if (ar.IsStoring()) {
        ar << DWORD(0);
    } else {
        DWORD ignored = 0;
        ar >> ignored;
    }
    m_pCommands->Serialize(ar);
    if (m_pFirst)
        m_pFirst->SetOtgDeviceType(KindAdvanced);
}

// Replaces the whole list, so a pointer or reference to the former one is dead afterwards. When
// serializeEasy calls this for a file without tables, the command added here is discarded again as
// the list is read.
void CAnalAdvAdvDevModeDoc::InitDefaultTables()
{
    initEasyTables(kTitle);
    m_pCommands = std::make_unique<CAnalAdvDevModeCmdsData>(m_environment);
    m_pCommands->AddCommand(kNewCommand)->GetProgram().SetExerciserSpeed(1);
    m_pSettings->m_dwLoopCounter = 2;
}

// The base method creates new devices, so the kind word has to be set after it, on both halves of
// a pair.
void CAnalAdvAdvDevModeDoc::LoadDefaultDevice(int speed)
{
    CAnalAdvDevModeDoc::LoadDefaultDevice(speed);
    setDeviceKinds(KindAdvanced);
}

std::unique_ptr<CAnalAdvDevModeDoc> CAnalAdvAdvDevModeDoc::makeScratch() const
{
    return std::unique_ptr<CAnalAdvDevModeDoc>(
        new CAnalAdvAdvDevModeDoc(m_environment, m_strDeviceModeFolder, ScratchTag{}));
}

void CAnalAdvAdvDevModeDoc::takeLoaded(CAnalAdvDevModeDoc& other)
{
    CAnalAdvDevModeDoc::takeLoaded(other);
    // The cast relies on makeScratch having built other as this same class. The old command list
    // is destroyed with the scratch document.
    std::swap(m_pCommands, static_cast<CAnalAdvAdvDevModeDoc&>(other).m_pCommands);
}

// --- OTG dual-role kind ------------------------------------------------------------------------------

CAnalAdvOTGDualRoleExrDoc::CAnalAdvOTGDualRoleExrDoc(const SProjectEnvironment& environment,
                                                     const CString& deviceModeFolder, ScratchTag tag)
    : CAnalAdvDevModeDoc(environment, deviceModeFolder, tag)
{
}

// Calls the public base constructor, which already reads the data blocks, so nothing is left to do
// here.
CAnalAdvOTGDualRoleExrDoc::CAnalAdvOTGDualRoleExrDoc(const SProjectEnvironment& environment,
                                                     const CString& deviceModeFolder)
    : CAnalAdvDevModeDoc(environment, deviceModeFolder)
{
}

void CAnalAdvOTGDualRoleExrDoc::Serialize(CArchive& ar)
{
    serializeEasy(ar);
    // serializeEasy has just set m_nFormatVersion and reads the settings itself from version 5 on,
    // so they are read exactly once: a version 4 file gets them here, a version 6 file there.
    if (ar.IsLoading() && m_nFormatVersion < 5)
        m_pSettings->Serialize(ar);
    if (m_pFirst)
        m_pFirst->SetOtgDeviceType(KindOtg);
}

void CAnalAdvOTGDualRoleExrDoc::InitDefaultTables()
{
    initEasyTables(kTitle);
}

void CAnalAdvOTGDualRoleExrDoc::LoadDefaultDevice(int speed)
{
    CAnalAdvDevModeDoc::LoadDefaultDevice(speed);
    setDeviceKinds(KindOtg);
}

bool CAnalAdvOTGDualRoleExrDoc::OnNewDocument()
{
    return StartUntitled();
}

std::unique_ptr<CAnalAdvDevModeDoc> CAnalAdvOTGDualRoleExrDoc::makeScratch() const
{
    return std::unique_ptr<CAnalAdvDevModeDoc>(
        new CAnalAdvOTGDualRoleExrDoc(m_environment, m_strDeviceModeFolder, ScratchTag{}));
}
