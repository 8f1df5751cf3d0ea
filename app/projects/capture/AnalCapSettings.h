// CAnalCapSettings: the settings of an easy data-capture project (.ecp):
// what triggers the capture, up to three capture filters, the packets and
// events left out, the data, timing, VBus and current trigger values, the
// easy exerciser's command list and the device scanner. The easy project
// window edits them, its document stores them, and the translation turns
// them into the mnemonics and trigger sequence the run engine executes.
//
// The class lives with the exerciser's command list, which it holds. What
// it needs of the program (the board type and speed facts, the folders)
// comes in through SProjectEnvironment.
//
// Serialize writes version 13 and reads every version from 1 on: groups a
// stored version lacks keep their defaults (or take the older meaning, see
// AnalCapSettings.cpp). A short or damaged stream ends in the archive's
// exception; members read before it keep what they read.
#pragma once

#include "app/descriptors/USBDev.h"
#include "app/exerciser/ExrCommand.h"
#include "app/model/USBTransaction.h"
#include "app/projects/AnalPrjSettings.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <array>

class CAnalCapSettings : public CAnalPrjSettings
{
public:
    // The stream version written.
    static constexpr int kVersion = 13;

    // Trigger type codes with a rule of their own.
    enum : int
    {
        triggerAnyTransaction = 0,
        triggerSnapShot = 22,
        triggerData = 23,
        triggerDataPattern = 31,
        triggerManual = 32,
        triggerExternal = 33
    };

    // Data-trigger kinds of the base.
    enum : DWORD
    {
        dataKindPattern = 0,
        dataKindLength = 1,
        dataKindPacket = 2
    };

    explicit CAnalCapSettings(const SProjectEnvironment& environment = {});
    ~CAnalCapSettings() override;

    void Serialize(CArchive& ar) override;
    using CAnalPrjSettings::operator=;

    int GetTriggerType() const { return m_nTriggerType; }
    BYTE GetExerciserListSpeed() const { return m_ExrCommandList.GetSpeed(); }
    // The stream version last read (kVersion for settings never loaded).
    int GetStoredVersion() const { return m_nStoredVersion; }

    // --- classification of the trigger and the captures -------------------------

    BOOL IsSplitTrigger(int code) const;
    static BOOL IsSplitCaptureType(int code);
    BOOL UsesPreamble() const;
    BOOL IsPreambleTrigger() const;
    BOOL IsPreambleCapture(int i) const;
    BOOL HasPreambleCapture() const;
    BOOL IsSplitTriggerOfCapture1Kind() const;
    BOOL NeedsHighSpeed() const;
    BOOL IsPlainTransactionTrigger() const;
    // The sequencer bus event of a bus-event trigger; -1 for other codes.
    int GetTriggerBusEvent() const;

    // The recipe of the trigger's sequence.
    CString GetTriggerRecipe() const;
    // The recipe of data capture i (0 to 2), whether or not it is on.
    CString GetCaptureRecipe(int i) const;
    // The name of the translated template these settings use.
    CString GetSettingsKey() const;

    // Left-pads the address texts with '0' to 7 characters and the endpoint
    // texts to 4; longer texts stay.
    void PadAddressTexts();

    // The settings' own assignment: the members a custom project takes from
    // easy settings, then the base part. The data trigger's PID, block and
    // pattern, the custom-transaction choices and the trigger source stay.
    void CopyFrom(const CAnalCapSettings& other);
    // The auto-run choice of a performance project, then the base part.
    void CopyFromPerformance(const CAnalPrjSettings& other);

    // Passes when no sequencer state starts the exerciser, when the
    // command list's speed is not high speed, or when the program starts with a bus
    // reset transfer and an SOF transfer.
    BOOL CheckHighSpeedProgramStart();

    // --- the settings --------------------------------------------------------------

    CExrCommandList m_ExrCommandList;
    CUSBDevScanner m_DevScanner;
    DWORD m_bRunExerciser = 0;
    DWORD m_bAutoRun = 0;
    DWORD m_nAutoRunCount = 20;
    std::array<int, 3> m_nDataCaptureType{1, 0, 0};
    int m_nTriggerType = 0;
    std::array<DWORD, 3> m_bDataCaptureOn{1, 0, 0};
    DWORD m_bExcludeNAK = 0;
    DWORD m_bExcludeNYET = 0;
    DWORD m_bExcludeSOF = 0;
    DWORD m_bExcludeKeepAlive = 0;
    DWORD m_bManualTrig = 0;
    // 3 DATA0, 11 DATA1, 7 DATA2, 15 MDATA, 16 any data PID.
    int m_nTriggerDataPid = 16;
    // -1: the pattern is m_strTriggerDataPattern; n: data block n.
    int m_nTriggerDataBlock = 0;
    CString m_strTriggerDataPattern;
    // Index 0 the trigger, 1 to 3 the data captures; binary digits and 'X'.
    std::array<CString, 4> m_strEndpoint{"XXXX", "XXXX", "XXXX", "XXXX"};
    std::array<CString, 4> m_strAddress{"XXXXXXX", "XXXXXXX", "XXXXXXX", "XXXXXXX"};
    std::array<BYTE, 4> m_nAddressRadix{5, 5, 5, 5};
    std::array<BYTE, 4> m_nEndpointRadix{5, 5, 5, 5};
    BYTE m_nPatternRadix = 3;
    // Bits: 1 less, 2 equal, 4 greater.
    int m_nLengthCondition = 4;
    int m_nLengthValue = 0;
    DWORD m_bMultipleTransaction = 0;
    int m_nDataOption1 = 1;
    int m_nDataOption2 = 4;
    CString m_strSecondEndpoint = "0000";
    CString m_strSecondAddress = "0000000";
    BYTE m_nSecondEndpointRadix = 4;
    BYTE m_nSecondAddressRadix = 4;
    DWORD m_bExcludeCustom = 0;
    DWORD m_bCustomExcludeSOF = 0;
    DWORD m_bCustomExcludeKeepAlive = 0;
    CUSBTransaction m_CustomTransaction;
    // With m_bManualTrig: 0 manual, 1 external input.
    int m_nTriggerSource = 0;
    int m_nVersion = kVersion;

private:
    // An int stored as a DWORD.
    static void ioInt(CArchive& ar, int& value);
    void serializeBaseCopies(CArchive& ar);
    void serializeDataTrigger(CArchive& ar, int version);

    int m_nStoredVersion = kVersion;
    // The data-trigger kind the stream held: a board that cannot use it
    // reads it as a plain packet trigger, and it is written back as it was.
    DWORD m_nKeptDataTriggerKind = dataKindPacket;
};

// The exerciser program's start check of any project: passes when no
// sequencer state starts the exerciser or the exerciser speed is not 0 (high
// speed); otherwise the program must begin with a transfer holding a bus
// reset, followed by one holding an SOF packet.
BOOL ProgramStartsRightForSpeed(const CAnalPrjSettings& settings, int exerciserSpeed);

