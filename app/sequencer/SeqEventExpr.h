// CSeqEventExpr: an event expression of the trigger sequencer: up to 127
// event codes ended by 255, in infix order (pattern hits, bus events, the
// protocol error and the operators "(", ")", "!", "+", "*"). Rule
// conditions, capture conditions, counter conditions and the performance
// analyzer's timer and counter conditions are expressions.
//
// The 128 code bytes are kept as they are: the bytes after the end marker
// mean nothing but go into files unchanged, and an expression read without
// an end marker keeps its 128 codes (every walk of the codes stops at 128).
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <array>

class CArchive;

// One named bus event: its number (the event code is 64 + number).
struct SSeqBusEvent
{
    const char* name;
    int number;
};

class CSeqEventExpr
{
public:
    // The eight capture pattern names in pattern order (codes 0 to 7).
    using PatternNames = std::array<CString, 8>;

    static constexpr int kCodeBytes = 128;
    // At most this many codes stand before the end marker.
    static constexpr int kMaxCodes = 127;
    // Bytes of the flat image: the expression word and the code bytes.
    static constexpr UINT kImageSize = 4 + kCodeBytes;

    // Codes with a meaning of their own.
    enum : BYTE
    {
        codeFirstPattern = 0,
        codeLastPattern = 7,
        codeFirstNotPattern = 32,  // a packet that does not match pattern code - 32
        codeLastNotPattern = 39,
        codeFirstBusEvent = 64,  // bus event number code - 64
        codeLastBusEvent = 100,
        codeProtocolError = 128,
        codeNoProtocolError = 129,
        codeAnyEvent = 130,
        codeAnyPacket = 131,
        codeNothing = 132,  // capture nothing
        codeOpen = 164,
        codeClose = 165,
        codeNot = 166,
        codeOr = 167,
        codeAnd = 169,
        codeTimer1Elapsed = 180,
        codeTimer2Elapsed = 181,
        codeCounter1Zero = 182,
        codeCounter2Zero = 183,
        codeTimeout = 184,
        codeEnd = 255
    };

    // A new expression holds the single code 130 (every event).
    CSeqEventExpr();
    virtual ~CSeqEventExpr();
    CSeqEventExpr(const CSeqEventExpr&) = default;
    CSeqEventExpr& operator=(const CSeqEventExpr&) = default;

    // The record: u32 expression word, the 128 code bytes.
    virtual void Serialize(CArchive& ar);

    // 0 for an operand code, 1 for an operator, 2 for the end marker, 255
    // for every other value.
    static int ClassifyCode(int code);
    static BOOL IsBusEventCode(int code) { return code >= codeFirstBusEvent && code <= codeLastBusEvent; }
    // The twelve named bus events in the order the text lookup tries them.
    static const std::array<SSeqBusEvent, 12>& GetBusEvents();
    // The name of bus event number n; nullptr when it has none.
    static const char* FindBusEventName(int number);

    // The codes become code and the end marker. The cursor of the Add
    // operations stays where it is.
    void SetSingleEvent(BYTE code);
    BOOL SetMnemonic(int pattern);  // FALSE unless 0 to 7
    BOOL SetBusEvent(int number);   // FALSE unless 0 to 36 (codes 64 to 100)
    void SetProtocolError() { SetSingleEvent(codeProtocolError); }
    void SetAnyEvent() { SetSingleEvent(codeAnyEvent); }
    void SetCode132() { SetSingleEvent(codeNothing); }
    void SetTimeout() { SetSingleEvent(codeTimeout); }

    // Append a code at the cursor, joined to the codes before it by OR (the
    // previous end marker becomes 167). FALSE, and nothing changes, for an
    // argument out of range or when the expression would pass 127 codes.
    BOOL AddMnemonic(int pattern);  // 0 to 7
    BOOL AddBusEvent(int number);   // 0 to 15
    BOOL AddProtocolError();
    DWORD GetCursor() const { return m_cursor; }

    // Codes before the end marker: 0 to 127, or 128 without end marker.
    int GetCodeCount() const;
    // Index of the first 255; -1 when there is none.
    int FindEnd() const;
    // Code byte at index 0 to 127; 255 outside.
    BYTE GetCode(int index) const;
    const BYTE* GetCodes() const { return m_codes.data(); }
    // Sets the code bytes from codes[0..count) (at most 128); the bytes
    // after them stay.
    void SetCodes(const BYTE* codes, int count);
    // Whether the code occurs before the end marker.
    BOOL Contains(int code) const;
    // Copies the 128 code bytes only (not the cursor or the word).
    void CopyFrom(const CSeqEventExpr& other);

    DWORD GetWord() const { return m_word; }
    void SetWord(DWORD word) { m_word = word; }

    // The codes as infix text: names, operator characters, no spaces; codes
    // without a name add nothing.
    CString ToString(const PatternNames& names) const;
    // Reads an infix text (at most 128 characters, up to the NUL) into the
    // codes and returns TRUE when it is a well-formed expression; the codes
    // are written in any case. withUnitEvents also takes the timer,
    // counter and timeout names (the editor's rule conditions).
    BOOL Parse(const char* text, const PatternNames& names, BOOL withUnitEvents = FALSE);

    // The flat image: u32 expression word, the 128 code bytes.
    static UINT GetImageSize() { return kImageSize; }
    void WriteImage(BYTE* out) const;
    void ReadImage(const BYTE* in);

private:
    BOOL add(BYTE code);

    std::array<BYTE, kCodeBytes> m_codes{};
    DWORD m_cursor = 0;
    DWORD m_word = 1;
};
