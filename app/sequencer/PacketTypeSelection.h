// CPacketTypeSelection: PID patterns and the choice of packet types behind
// the packet-type selection dialog.
//
// A PID pattern is 4 characters of '0', '1' and 'X' (don't care), most
// significant bit first, matched against a 4-bit PID; it names a set of
// data PIDs or of handshake PIDs in one packet. The selection lists the
// types of the pattern's kind that the packet's speed allows, marks those
// the pattern matches, and builds the pattern of the marked types. The same
// object serves without a window as a toolbox: classifying a pattern,
// narrowing it to what full and low speed allow, listing the PIDs it
// matches.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <vector>

class CPacketTypeSelection
{
public:
    enum Kind
    {
        KindData = 0,
        KindHandshake = 1,
        KindNeither = 2
    };
    // One type of a list: its text and PID code.
    struct SType
    {
        Kind kind;
        const char* text;
        int pid;
    };
    // The types, each kind in list order (the full and low speed ones first).
    static const std::vector<SType>& Types();

    // The PID code as pattern text, 4 bits most significant first; empty
    // for codes outside 0 to 15.
    static CString PidText(int pid);
    // The pattern of PIDs: the first one's text with 'X' where any other
    // differs from it; empty for none.
    static CString PatternOfPids(const std::vector<int>& pids);

    // --- toolbox ----------------------------------------------------------------

    // Data (kind 0) when the pattern matches any data PID, else handshake
    // (1) when it matches any handshake PID, at any speed; the kind becomes
    // the result. Otherwise the kind stays as it was and is returned.
    int ClassifyPattern(const CString& pattern);
    // The pattern of the marked items: the first one's PID with 'X' where
    // any other differs; empty when none is marked.
    CString BuildPattern() const;
    // The pattern of the types full and low speed allow (DATA0 and DATA1,
    // or ACK, NAK and STALL) that the pattern matches; DATA0 (data kind) or
    // ACK (otherwise) when it matches none.
    CString NarrowToFullSpeed(const CString& pattern);
    // Sets to 1 the entry of the table (16 entries, by PID code) of every
    // data and handshake PID the pattern matches; other entries stay.
    void GetMatchingPids(const CString& pattern, DWORD* table) const;

    // --- the list -----------------------------------------------------------------

    // The pattern in and out (empty: no type chosen).
    const CString& GetPattern() const { return m_pattern; }
    void SetPattern(const CString& pattern) { m_pattern = pattern; }
    // The packet's speed code: 0 high, 1 full, 2 low (3 until set, taken
    // as high).
    int GetSpeed() const { return m_nSpeed; }
    void SetSpeed(int speed) { m_nSpeed = speed; }
    int GetKind() const { return m_nKind; }

    // Classifies the pattern and lists the types of its kind that the speed
    // allows (none for neither kind), each marked when the pattern matches
    // its PID.
    void LoadItems();
    // The dialog's caption for the listed kind ("" for neither).
    const char* GetCaption() const;
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    const char* GetItemText(int item) const { return m_items[static_cast<size_t>(item)].type->text; }
    int GetItemPid(int item) const { return m_items[static_cast<size_t>(item)].type->pid; }
    BOOL IsMarked(int item) const { return m_items[static_cast<size_t>(item)].marked ? TRUE : FALSE; }
    void SetMark(int item, BOOL mark) { m_items[static_cast<size_t>(item)].marked = mark != FALSE; }
    void CheckAll() { setAllMarks(true); }

    // What OK makes of the marks: the pattern of the marked items; refused
    // when none is marked; an overlap when the pattern also matches listed
    // items that are not marked, with the warning that lists every item the
    // pattern takes ("%d - " position, text). The marks stay as they are.
    struct SConfirmation
    {
        CString pattern;
        bool refused = false;
        bool overlap = false;
        CString warning;
    };
    SConfirmation Confirm() const;
    static constexpr const char* kNoTypeMessage = "Please select at least one Type.";
    static constexpr const char* kOverlapCaption = "Overlap Warning";
    void ResetAll() { setAllMarks(false); }

private:
    struct SItem
    {
        const SType* type;
        bool marked;
    };
    // The first count types of a kind, unmarked.
    static std::vector<SItem> itemsOf(int kind, int count);
    // The pattern of the marked items.
    static CString patternOf(const std::vector<SItem>& items);
    void setAllMarks(bool mark);

    int m_nKind = KindNeither;
    CString m_pattern;
    int m_nSpeed = 3;
    std::vector<SItem> m_items;
};
