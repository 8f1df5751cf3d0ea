// The timing capture's search: what the user looks for (PIDs, packet
// fields, error kinds and bus events, the bus speeds allowed, the direction
// and where the search starts) and the search itself over the extracted
// data, forward or backward from a sample.
#pragma once

#include "platform/Object.h"
#include "platform/Types.h"

#include <array>

class CTAExtractedData;

// The criteria a timing document keeps for its searches (not stored in the
// file).
class CTASearchCriteria : public CObject
{
public:
    static constexpr int kPids = 16, kFields = 16, kErrors = 10, kEvents = 13;
    enum EDirection : DWORD
    {
        Forward = 0,
        Backward = 1,
    };
    // Where a search starts.
    enum EStart : DWORD
    {
        StartEnds = 0,  // before the first sample forward, after the last backward
        StartTrigger = 1,
        StartX = 2,
        StartY = 3,
        StartSearchPointer = 4,
    };

    std::array<DWORD, kPids> pids{};
    std::array<DWORD, kFields> fields{};
    std::array<DWORD, kErrors> errors{};
    std::array<DWORD, kEvents> events{};
    DWORD fullSpeed = 1;
    DWORD highSpeed = 1;
    DWORD lowSpeed = 1;
    DWORD direction = Forward;
    DWORD startPoint = StartEnds;
    // The last sample found; -1 before any.
    int searchPointer = -1;

    // Whether a sampling speed code (0 high, 1 full, 2 low) is allowed; any
    // other code never is.
    bool AllowsSpeed(int speed) const;
};

// A search bound to a document's criteria and extracted data.
class CTASearcher : public CObject
{
public:
    CTASearcher(const CTASearchCriteria* criteria, const CTAExtractedData* data)
        : m_pCriteria(criteria), m_pData(data)
    {
    }

    // The nearest sample after (before, backward) `from` where a chosen
    // error starts, a chosen packet field starts, a chosen bus event starts
    // or a packet of a chosen PID has its PID field, at an allowed speed;
    // -1 when there is none.
    int Find(int from, BOOL backward) const;

private:
    bool allowedAt(int sample) const;
    // The sample an event is found at: its start, a packet's PID field;
    // -1 for an event not asked for.
    int eventCandidate(int index) const;
    int findForward(int from) const;
    int findBackward(int from) const;

    const CTASearchCriteria* m_pCriteria;
    const CTAExtractedData* m_pData;
};
