// The device-emulation documents: an easy (".adm"), an advanced (".ade") or
// an OTG dual-role (".aoe") emulation project. A document describes the
// device the board emulates (one device record, or the two halves of a
// high-speed/full-speed pair), the string, independent-descriptor and
// class-request tables it answers with, the project settings of the run
// and, for the advanced kind, the supported commands. The emulation
// compilers read it as an IDevEmSource.
//
// A file is the document's archive stream and nothing else (no signature
// header): the device record(s), the u32 format version (6), the three
// tables, the active page, the title, the settings and the response mode;
// the advanced kind adds a u32 zero and its command list. Older files are
// read by the version they hold (see Serialize).
//
// The document's data blocks are a CDataBlockList of its own, read from the
// default data-blocks file when the document is made (no data-blocks
// document is embedded; nothing of them is stored in the file).
//
// A document is also built from a script (EmulationScript.h): CompileScript
// compiles a script file into the tree the document keeps, ImportScript
// walks that tree into the device records, the tables, the clock and, for
// the advanced kind, the supported commands (DevEmScriptImport.cpp).
#pragma once

#include "app/emulation/AnalAdvDevModeCmdsData.h"
#include "app/emulation/AnalAdvDevModeTables.h"
#include "app/emulation/EmulationScript.h"
#include "app/exerciser/DevEmCompiler.h"
#include "app/model/DataBlockList.h"
#include "app/projects/DocumentCore.h"
#include "app/projects/ProjectEnvironment.h"

#include <array>
#include <memory>
#include <vector>

class CAnalPrjSettings;
class CArchive;
class CUSBDesEP;
class CUSBDev;
class IDevEmScriptHost;

// The three kinds, one row each.
struct SDevEmKind
{
    int kind;                // 0 easy, 1 OTG dual-role, 2 advanced
    const char* extension;
    const char* defaultFile; // in the device-mode folder
    const char* filter;      // the file dialogs' filter entry
};
const std::array<SDevEmKind, 3>& DevEmKinds();
// The row of a kind code; the easy one for an unknown code.
const SDevEmKind& DevEmKindOf(int kind);

class CAnalAdvDevModeDoc : public CDocumentCore, public IDevEmSource
{
    wxDECLARE_DYNAMIC_CLASS(CAnalAdvDevModeDoc);

public:
    enum Kind
    {
        KindEasy = 0,
        KindOtg = 1,
        KindAdvanced = 2
    };
    // The format version written.
    static constexpr int kFormatVersion = 6;
    static constexpr int kDefaultStrings = 7;
    static constexpr int kDefaultIndependents = 4;
    static constexpr int kDefaultRequests = 8;
    static constexpr const char* kEasyTitle = "Easy Device Emulation";

    // environment: the settings' defaults and the default data-blocks file,
    // read into the document's data blocks; deviceModeFolder: the place of
    // the kinds' default files.
    explicit CAnalAdvDevModeDoc(const SProjectEnvironment& environment = {}, const CString& deviceModeFolder = "");
    ~CAnalAdvDevModeDoc() override;

    virtual int GetEmulationKind() const { return KindEasy; }
    // The kind's default file in the device-mode folder.
    CString GetDefaultFilePath() const;

    // The stream (see the file's comment). Loading replaces the device
    // records and the tables; a file whose device records are older than
    // version 5 holds nothing more of the easy part and gets the kind's
    // default tables and title (the active page stays). Archive errors pass
    // to the caller.
    virtual void Serialize(CArchive& ar);

    // Reads a file as one Serialize into a document of the same kind and
    // takes over its device records, settings object, tables and commands.
    // A file that is no plain file, cannot be read or ends early leaves the
    // document as it was: FALSE.
    BOOL LoadFile(const char* path);
    // Writes the file beside the old one and renames it over it, keeping the
    // old file's mode. FALSE when it cannot be written: the old file and
    // the document stay as they were.
    BOOL SaveFile(const char* path);

    // The framework's hooks: a new project has no file yet; opening reads
    // the file as LoadFile does and makes it the project's path; saving
    // writes it as SaveFile does. A file that cannot be read or written is
    // named in a message. The window asks its own question before a
    // modified project closes, so the framework's is not asked.
    bool OnNewDocument() override;
    bool OnOpenDocument(const wxString& path) override;
    bool OnSaveDocument(const wxString& path) override;
    bool OnSaveModified() override { return true; }

    // Appends the default entries to the (empty) tables and sets the kind's
    // title.
    virtual void InitDefaultTables();
    // Replaces the device records by a default device of the speed code (0
    // high, 1 full, 2 low, 3 a high-speed device with its full-speed half;
    // any other code: none) and sets the settings' speeds to it; the
    // non-standard clock is switched off.
    virtual void LoadDefaultDevice(int speed);
    void ClearTables();
    // A full-speed default device, default tables, marked modified.
    void ResetToDefaultDevice();
    // Reads a data-blocks file into the document's data blocks: "" does
    // nothing (1); 0, without a message, when the file cannot be read (the
    // blocks as they were).
    BOOL LoadDataBlocks(const char* path);

    // --- script import -----------------------------------------------------------
    // A script of this size or more asks before it is compiled.
    static constexpr unsigned long long kBigScriptBytes = 409600;

    // The script file's checks, a fresh compile into the document's
    // compiler object and, when it compiled, the title: the file name
    // without its extension. 0 when the file is refused or does not
    // compile (the user is asked whether to see the error log).
    BOOL CompileScript(const CString& path);
    // 0 with "Can not Open Script file!" when the file cannot be read, or
    // when the user declines to compile a script of kBigScriptBytes or more.
    BOOL CheckScriptFile(const CString& path);
    // Writes the last compile's errors into "NAME_Errors.txt" (NAME: the
    // script's file name without its extension) in the host's log folder
    // and has the host show it; a log that cannot be written is reported
    // with the file error's message.
    void ShowErrorLog(const CString& path);
    // Walks the last successful compile into the document: title, device
    // structure, tables, clock (the advanced kind adds its commands).
    // Returns 1.
    virtual BOOL ImportScript();
    void ImportDeviceStructure();
    void ImportTables();
    void ImportClock();
    // Converts a value text between hexadecimal (3), binary (4) and
    // decimal (5); any other pair gives the text unchanged.
    static CString ConvertValue(const CString& value, int from, int to);
    // The number of the first node of the token below parent (below the
    // root when null); -1 when there is none.
    int GetTokenNumber(int id, const CTreeItemData* parent) const;
    CScriptInterface* GetScriptInterface() const { return m_pScript.get(); }
    // Takes a script compiled elsewhere (from memory) as the last compile.
    void AdoptScript(std::unique_ptr<CScriptInterface> script) { m_pScript = std::move(script); }
    void SetScriptHost(IDevEmScriptHost* host) { m_pScriptHost = host; }
    // An import nobody watches (a program serving scripts alone): nothing
    // is asked or shown; a large script goes on, a refused one writes no
    // error log.
    void SetUnattendedImport(bool on) { m_bUnattendedImport = on; }
    // The data-block position of a name (leading blanks dropped, case
    // ignored); -1 when no block has it or there are no data blocks.
    int FindDataBlock(const CString& name) const;

    // --- members ---------------------------------------------------------------
    CUSBDev* GetFirstDevice() const { return m_pFirst.get(); }
    CUSBDev* GetSecondDevice() const { return m_pSecond.get(); }
    CAnalPrjSettings& GetSettings() { return *m_pSettings; }
    std::vector<std::unique_ptr<CAnalAdvDevModeStringData>>& GetStrings() { return m_strings; }
    std::vector<std::unique_ptr<CAnalAdvDevModeIndDescData>>& GetIndependents() { return m_independents; }
    std::vector<std::unique_ptr<CAnalAdvDevModeClassReqData>>& GetRequests() { return m_requests; }
    int GetActivePage() const { return m_nActivePage; }
    void SetActivePage(int page) { m_nActivePage = page; }
    const CString& GetEmulationTitle() const { return m_strTitle; }
    void SetEmulationTitle(const CString& title);
    BOOL IsTreeReady() const { return m_bTreeReady; }
    void SetTreeReady(BOOL ready) { m_bTreeReady = ready; }
    // 1 automatic, 0 manual data toggles.
    DWORD GetResponseMode() const { return m_nResponseMode; }
    void SetResponseMode(DWORD mode) { m_nResponseMode = mode; }
    // The version last read or written (-1: device records only).
    int GetFormatVersion() const { return m_nFormatVersion; }
    BYTE GetDeviceSpeed() const { return m_nDeviceSpeed; }
    const SProjectEnvironment& GetEnvironment() const { return m_environment; }

    // --- IDevEmSource ------------------------------------------------------------
    CUSBDev* GetFirstModel() override { return m_pFirst.get(); }
    CUSBDev* GetSecondModel() override { return m_pSecond.get(); }
    // Null unless the data blocks were read.
    CDataBlockList* GetDataBlocks() override { return m_pDataBlocks; }
    SString GetString(int i) override;
    SIndependent GetIndependent(int j) override;
    // The recipient is the request's 2-bit type.
    SRequest GetRequest(int i) override;
    BOOL GetAutoToggle() override { return m_nResponseMode != 0; }
    BYTE GetLoopCounter() override;
    int GetClockEnable() override;
    int GetClockChoice() override;
    // The emulated-device speed byte of the settings.
    int GetClockRange() override;
    int GetAnalyzerSpeed() override;
    CTransferList* GetHostProgramList() override;
    CExrProgram* GetHostProgram() override;

protected:
    // The constructors of a document a file is read into before it replaces
    // the members of this one: no data blocks are read.
    struct ScratchTag
    {
    };
    CAnalAdvDevModeDoc(const SProjectEnvironment& environment, const CString& deviceModeFolder, ScratchTag);

    // A document of the same kind to read a file into.
    virtual std::unique_ptr<CAnalAdvDevModeDoc> makeScratch() const;
    // Takes every stored member of other (a loaded scratch document).
    virtual void takeLoaded(CAnalAdvDevModeDoc& other);
    // The easy part of the stream.
    void serializeEasy(CArchive& ar);
    // The emulation-kind word of each device record.
    void setDeviceKinds(DWORD kind);
    void initEasyTables(const char* title);
    // The root of the last compile, or null.
    CTreeItemData* scriptRoot() const;
    void importDevice(CUSBDev& device, const CTreeItemData& node);
    void importEndpoint(CUSBDesEP& endpoint, const CTreeItemData& node);

    SProjectEnvironment m_environment;
    CString m_strDeviceModeFolder;
    std::unique_ptr<CUSBDev> m_pFirst;
    std::unique_ptr<CUSBDev> m_pSecond;
    CDataBlockList m_dataBlocks;
    CDataBlockList* m_pDataBlocks = nullptr;
    std::unique_ptr<CAnalPrjSettings> m_pSettings;
    std::vector<std::unique_ptr<CAnalAdvDevModeStringData>> m_strings;
    std::vector<std::unique_ptr<CAnalAdvDevModeIndDescData>> m_independents;
    std::vector<std::unique_ptr<CAnalAdvDevModeClassReqData>> m_requests;
    int m_nActivePage = 0;
    CString m_strTitle;
    BOOL m_bTreeReady = 1;
    DWORD m_nResponseMode = 1;
    int m_nFormatVersion = kFormatVersion;
    BYTE m_nDeviceSpeed = 1;
    std::unique_ptr<CScriptInterface> m_pScript;
    IDevEmScriptHost* m_pScriptHost = nullptr;
    bool m_bUnattendedImport = false;
};

class CAnalAdvAdvDevModeDoc : public CAnalAdvDevModeDoc
{
    wxDECLARE_DYNAMIC_CLASS(CAnalAdvAdvDevModeDoc);

public:
    static constexpr const char* kTitle = "Advanced Device Emulation";
    static constexpr const char* kNewCommand = "New Command";

    explicit CAnalAdvAdvDevModeDoc(const SProjectEnvironment& environment = {},
                                   const CString& deviceModeFolder = "");
    ~CAnalAdvAdvDevModeDoc() override;

    int GetEmulationKind() const override { return KindAdvanced; }
    // The easy stream, a u32 zero (ignored when read) and the command list;
    // the first device's emulation kind becomes 2.
    void Serialize(CArchive& ar) override;
    // The easy tables, one command "New Command" at full speed, the title,
    // the host loop counter 2.
    void InitDefaultTables() override;
    void LoadDefaultDevice(int speed) override;
    // The easy import, then the supported commands.
    BOOL ImportScript() override;
    // The supported commands and the response mode of the last compile. A
    // command without transactions keeps an empty program.
    void ImportCommands();

    CAnalAdvDevModeCmdsData& GetCommandList() { return *m_pCommands; }
    IDevEmCommands* GetCommands() override { return m_pCommands.get(); }

protected:
    CAnalAdvAdvDevModeDoc(const SProjectEnvironment& environment, const CString& deviceModeFolder, ScratchTag);
    std::unique_ptr<CAnalAdvDevModeDoc> makeScratch() const override;
    void takeLoaded(CAnalAdvDevModeDoc& other) override;

private:
    std::unique_ptr<CAnalAdvDevModeCmdsData> m_pCommands;
};

class CAnalAdvOTGDualRoleExrDoc : public CAnalAdvDevModeDoc
{
    wxDECLARE_DYNAMIC_CLASS(CAnalAdvOTGDualRoleExrDoc);

public:
    static constexpr const char* kTitle = "Advanced OTG Dual-Role Device";

    explicit CAnalAdvOTGDualRoleExrDoc(const SProjectEnvironment& environment = {},
                                       const CString& deviceModeFolder = "");

    int GetEmulationKind() const override { return KindOtg; }
    // The easy tables with the OTG kind's own title (a new or default OTG
    // project is never named as an easy one).
    void InitDefaultTables() override;
    // The easy stream; a file of a format version below 5 has the settings
    // after it. The first device's emulation kind becomes 1.
    void Serialize(CArchive& ar) override;
    void LoadDefaultDevice(int speed) override;
    bool OnNewDocument() override;

protected:
    CAnalAdvOTGDualRoleExrDoc(const SProjectEnvironment& environment, const CString& deviceModeFolder, ScratchTag);
    std::unique_ptr<CAnalAdvDevModeDoc> makeScratch() const override;
};
