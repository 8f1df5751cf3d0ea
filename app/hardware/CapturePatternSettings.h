// CCapturePatternSettings: how a capture was set up, kept with the trace it
// made: the data-packet trigger of an easy capture, descriptive texts and
// values of the run, and the partial data payload capture settings. The
// analyzer holds one for the capture being prepared; each trace document
// holds a copy and stores it in its sample file.
#pragma once

#include "platform/CString.h"
#include "platform/Object.h"
#include "platform/Types.h"

class CArchive;

class CCapturePatternSettings : public CObject
{
public:
    // The record version written.
    static constexpr WORD kVersion = 1;

    CCapturePatternSettings();
    ~CCapturePatternSettings() override;
    CCapturePatternSettings(const CCapturePatternSettings& other);
    CCapturePatternSettings& operator=(const CCapturePatternSettings& other);

    // Everything but the version and the partial-capture settings back to
    // the defaults.
    void Reset();

    // The record: u16 version, trigger transaction type, trigger data
    // packet type, pattern, address and endpoint texts, the partial-capture
    // flag (read only from records of version 1 on) and, when the flag is
    // set, the partial-capture values. A version-0 record leaves the
    // partial-capture values as they were.
    void Serialize(CArchive& ar) override;

    // Trigger of an easy capture: transaction type (0 OUT, 1 any, 2 IN,
    // 3 SETUP), data packet type (0 Data0, 2 Data1, 1 Data2, 3 MData,
    // 4 any data), pattern, device address (7 binary digits) and endpoint
    // (4 binary digits).
    int m_nTriggerTransactionType = 1;
    int m_nTriggerDataType = 16;
    CString m_strTriggerPattern;
    CString m_strTriggerAddress;
    CString m_strTriggerEndpoint;

    // Values and texts of the run that travel with the settings but are not
    // stored in the trace file.
    int m_nValues[14] = {};
    CString m_strTexts[13];

    // Where a member of the record, numbered in the record's order (the
    // version is 1), lies in the two arrays: values are members 2, 3, 4, 6
    // to 9, 26 to 31 and 33; texts are members 11, 12, 14 to 23 and 32. -1
    // for any other member.
    static constexpr int ValueIndex(int member)
    {
        if (member >= 2 && member <= 4)
            return member - 2;
        if (member >= 6 && member <= 9)
            return member - 3;
        if (member >= 26 && member <= 31)
            return member - 19;
        return member == 33 ? 13 : -1;
    }
    static constexpr int TextIndex(int member)
    {
        if (member == 11 || member == 12)
            return member - 11;
        if (member >= 14 && member <= 23)
            return member - 12;
        return member == 32 ? 12 : -1;
    }

    // Partial data payload capture: enabled, bytes to capture, payload
    // offset, transaction kind (1 any, 3 setup, 2 in, 0 out), device address
    // (2 hex digits, X allowed) and endpoint (4 binary digits, X allowed).
    // The packet rows read the enabled flag to mark truncated payloads.
    int m_nPartialEnabled = 0;
    int m_nPartialBytes = 0;
    int m_nPartialOffset = 0;
    int m_nPartialTransaction = 1;
    CString m_strPartialAddress = "XX";
    CString m_strPartialEndpoint = "XXXX";

private:
    WORD m_wVersion = kVersion;
};
