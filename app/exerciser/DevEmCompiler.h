// The device-emulation compilers: they fill the board's descriptor memory
// (group 36) and emulation register file (group 37) from a device-emulation
// document's device model(s), strings, independent descriptors and request
// responses, switch the emulated device on and off, and, for an OTG
// dual-role device, drive the OTG registers (group 39) and compile the host
// role's exerciser program.
//
// What the compilers read of a document comes through IDevEmSource; what
// they ask of the program around them (the analyzer's operating mode, the
// main frame's status timer, the board type) through IDevEmHost. Every
// board access goes through the analyzer hardware object's interface and
// every write is checked: the first one that fails ends the compile.
//
// A device the board's tables cannot hold is refused before anything is
// written, with a message that names what does not fit: a string over 126
// characters, an independent descriptor or a response over 256 bytes, a
// configuration's descriptor set over 512 bytes, a model of speed code 3,
// a configuration value above 3, an interface number above 1, an endpoint
// number above 7, or more endpoints than the board has slots.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <memory>
#include <vector>

class CAnalyzerHardware;
class CDataBlockList;
class CHwRam;
class CMnemonicSet;
class CExrProgram;
class CTransferList;
class CUSBDesEP;
class CUSBDev;

// The command list of an advanced device-emulation document: each command
// compiles its response program into whole blocks of 2048 records.
class IDevEmCommands
{
public:
    virtual ~IDevEmCommands() = default;
    virtual int GetCount() = 0;
    virtual CString GetName(int i) = 0;
    // Stores the loop counter in every command.
    virtual void SetLoopCounter(BYTE value) = 0;
    virtual void SetDataBlocks(int i, CDataBlockList* blocks) = 0;
    // Compiles command i into the image from record 32,768 + recordOffset;
    // blocks receives its block count. FALSE (31 blocks) when it would pass
    // 31 blocks.
    virtual BOOL Compile(int i, CHwRam& image, int recordOffset, int& blocks) = 0;
    // Each command's request pattern into the slot of its first block.
    virtual void FillMatchPatterns(CMnemonicSet& patterns) = 0;
    virtual DWORD GetActiveCommandMask() = 0;
    virtual DWORD GetEndpointCommandMask(int endpoint) = 0;
};

// The records of a device-emulation document the compilers read.
class IDevEmSource
{
public:
    struct SString
    {
        bool present = false;
        CString text;
        BOOL enabled = FALSE;
    };
    struct SIndependent
    {
        bool present = false;
        CString hex;
        BYTE type = 0; // the low two bits are the record's index
        BOOL enabled = FALSE;
    };
    struct SRequest
    {
        bool present = false;
        BYTE code = 0; // the low three bits are the record's index
        int direction = 0;
        int type = 0;
        CString hex;
        BOOL responseEnabled = FALSE;
    };

    virtual ~IDevEmSource() = default;
    virtual CUSBDev* GetFirstModel() = 0;
    // The model for the other speed, or null.
    virtual CUSBDev* GetSecondModel() = 0;
    virtual CDataBlockList* GetDataBlocks() = 0;
    virtual SString GetString(int i) = 0;          // 0 to 6
    virtual SIndependent GetIndependent(int j) = 0; // 0 to 3
    virtual SRequest GetRequest(int i) = 0;         // 0 to 7
    virtual BOOL GetAutoToggle() = 0;
    // The project settings' exerciser loop counter, clock output and
    // analyzer speed.
    virtual BYTE GetLoopCounter() = 0;
    virtual int GetClockEnable() = 0;
    virtual int GetClockChoice() = 0;
    virtual int GetClockRange() = 0;
    virtual int GetAnalyzerSpeed() = 0;
    // The host role's program (OTG dual-role documents).
    virtual CTransferList* GetHostProgramList() = 0;
    virtual CExrProgram* GetHostProgram() = 0;
    // The command list of an advanced document (null for the other kinds).
    virtual IDevEmCommands* GetCommands() { return nullptr; }
};

// What the compilers ask of the program around them.
class IDevEmHost
{
public:
    virtual ~IDevEmHost() = default;
    // Makes the analyzer's FPGA hold the operating mode's configuration.
    virtual void LoadHardwareMode(int analyzerSpeed, int flag) = 0;
    // (Re)starts the main frame's timer of that id with that period.
    virtual void StartTimer(int id, int periodMs) = 0;
    virtual BOOL IsFixedSpeedBoard() const = 0;
    // The folder of the device-emulation files ("MatchingRam.txt").
    virtual CString GetDeviceModeDir() const { return CString(); }
};

class CDevEmCompiler
{
public:
    static constexpr const char* kProgressName = "Device Emulation";
    // Board areas and limits.
    static constexpr int kSlots = 8;            // slot 0 is endpoint 0
    static constexpr int kOtgSlots = 4;
    static constexpr int kMaxStringChars = 126;
    static constexpr int kIndependentArea = 0x100;
    static constexpr int kResponseArea = 0x100;
    static constexpr int kConfigurationArea = 0x200;
    // The main frame's emulation status timer.
    static constexpr int kStatusTimer = 4;
    static constexpr int kStatusTimerMs = 500;
    // The advanced emulation image: the request-matching table, then the
    // commands' blocks, written from this address of the descriptor memory.
    static constexpr int kMatchingRecords = 32768;
    static constexpr int kBlockRecords = 2048;
    static constexpr int kMaxBlocks = 31;
    static constexpr int kOverflowRecords = 96256;
    static constexpr DWORD kImageAddress = 0x20000;
    static constexpr const char* kMatchingDumpName = "MatchingRam.txt";
    // The message of a command area that overflows (name, command number,
    // commands activated).
    static constexpr const char* kTextAdvancedFilled =
        "\nAdvanced Device Emulation memory is filled.\nOnly part of command named \" %s \" is compiled (Cmd#%d). "
        "\n\n\n\r Note: First %d command(s) are\\is activated.";

    // The advanced image after a compile (null before the first).
    const CHwRam* GetEmulationImage() const { return m_pImage.get(); }

    // Nothing is allocated: a compiler made to ask IsDeviceActive or
    // GetClockSettings costs nothing.
    CDevEmCompiler(CAnalyzerHardware& hardware, IDevEmHost& host);
    virtual ~CDevEmCompiler() = default;
    CDevEmCompiler(const CDevEmCompiler&) = delete;
    CDevEmCompiler& operator=(const CDevEmCompiler&) = delete;

    void SetSource(IDevEmSource* source);

    // Compiles the document into groups 36 and 37; activates the device at
    // the end when asked. TRUE on success. In simulation only the clock
    // settings are remembered.
    virtual BOOL Compile(BOOL activate);
    // Bit 0 of (37, 0) and bit 3 of (15, 1); (37, 1) := 0 after the first.
    BOOL ActivateDevice(BOOL on);
    // Bit 0 of (37, 0); FALSE in simulation, on fixed-speed boards and when
    // the read fails.
    BOOL IsDeviceActive();
    // The clock settings the hardware object remembers (a range of 3 reads
    // 0, above 3 reads 1); the enable value.
    int GetClockSettings(int& enable, int& choice, int& range) const;

    // The reason of the last refusal (empty when none).
    const CString& GetRefusal() const { return m_strRefusal; }

    // The emulation kind of the first model of the last compiled document.
    static int LastEmulationKind();
    static BOOL IsAdvancedEmulationCompiled();

    // Hexadecimal text to bytes ("0" in front of an odd length); characters
    // that are not digits count 0.
    static std::vector<BYTE> HexToBytes(const CString& text);

protected:
    BOOL write(BYTE group, DWORD address, BYTE value);
    BOOL write16(BYTE group, DWORD address, DWORD value);
    BOOL writeBlock(BYTE group, DWORD address, const std::vector<BYTE>& bytes);
    BOOL writeRam(BYTE select, DWORD address, const std::vector<BYTE>& bytes, BOOL busy = FALSE);
    BOOL read(BYTE group, DWORD address, BYTE& value);
    // Refuses the document with a message: FALSE.
    BOOL refuse(const CString& reason);

    CAnalyzerHardware& m_hardware;
    IDevEmHost& m_host;
    IDevEmSource* m_pSource = nullptr;
    CUSBDev* m_pFirst = nullptr;
    CUSBDev* m_pSecond = nullptr;
    CDataBlockList* m_pDataBlocks = nullptr;

private:
    BOOL validate(const CUSBDev& model, int kind);
    BOOL devicePass(CUSBDev& model, int kind);
    BOOL endpointVisit(CUSBDev& model, int kind, CUSBDesEP& record, int k, int a, int f, int configurationValue,
                       int alternates, bool secondVisit, DWORD& setAddress);
    BOOL writeFields(const std::vector<std::pair<int, DWORD>>& fields, DWORD& address);
    BOOL setEmulationRunBit(BOOL on);

    BOOL compileMatchingRam();
    BOOL compileCommands(IDevEmCommands& commands);

    // The advanced emulation image (4-byte records), allocated by the first
    // advanced compile.
    std::unique_ptr<CHwRam> m_pImage;
    std::vector<BYTE> m_endpointTable;
    DWORD m_nConfigurationMask = 0;
    DWORD m_nInterfaceMask = 0;
    int m_nSlotCounter = 0;
    CString m_strRefusal;
};

class CAdvDevEmCompiler : public CDevEmCompiler
{
public:
    CAdvDevEmCompiler(CAnalyzerHardware& hardware, IDevEmHost& host) : CDevEmCompiler(hardware, host) {}
    // Deactivate, compile without activation, activate: the first failure.
    virtual BOOL CompileAndActivate();
};

class COTGDevEmCompiler : public CDevEmCompiler
{
public:
    COTGDevEmCompiler(CAnalyzerHardware& hardware, IDevEmHost& host) : CDevEmCompiler(hardware, host) {}

    // A peripheral-only device compiles as an easy one; a dual-role device
    // also gets its OTG control bits, the host role's loop counter, run
    // control bit 13 and its host program. The first failure is returned.
    BOOL CompileAndActivate();
    // TRUE while bit 2 of the OTG status (39, 0) is clear; TRUE in
    // simulation; FALSE when the status cannot be read.
    BOOL IsDeviceActive();
    BOOL ReadStatusBit0();
    // TRUE while bit 1 of the OTG status is clear (a failed read counts 0).
    BOOL IsStatusBit1Clear();
    BOOL SetSessionStart(BOOL on) { return writeCommand(on ? 2 : 0); }
    BOOL SetSessionDrop(BOOL on) { return writeCommand(on ? 1 : 0); }
    BOOL SetHostTerminate(BOOL on) { return writeCommand(on ? 4 : 0); }
    BOOL SetSrpBit(BOOL on, BOOL bDevice) { return setControlBit(bDevice ? 0x01 : 0x04, on); }
    BOOL SetHnpSupport(BOOL on) { return setControlBit(0x02, on); }
    BOOL SetDataLinePulsing(BOOL on) { return setControlBit(0x08, on); }

    WORD GetControlShadow() const { return m_nControl; }
    WORD GetCommandShadow() const { return m_nCommand; }

private:
    BOOL writeCommand(WORD value);
    BOOL setControlBit(WORD bit, BOOL on);
    BOOL readStatus(BYTE& value);
    BOOL prepareHostRole();
    BOOL compileHostProgram();

    WORD m_nControl = 0;
    WORD m_nCommand = 0;
};
