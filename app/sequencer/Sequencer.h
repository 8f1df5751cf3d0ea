// The trigger sequencer: a small state machine the analyzer board runs while
// it records. In each state a capture condition says which events are
// stored, an If rule and up to ten Else If rules move to another state when
// their condition occurs (optionally tagging or discarding the event), and
// the state's actions raise the trigger, start the exerciser, drive the
// external bits and load and run two timer/counter units.
//
// CSequencer owns its states, a state owns its Else If rules; the If rule
// and the expressions are members. The sequencer is stored inside the
// project files; a state is also copied through the clipboard as a flat
// image.
#pragma once

#include "app/sequencer/SeqEventExpr.h"
#include "platform/Collections.h"
#include "platform/CString.h"
#include "platform/Object.h"
#include "platform/Types.h"

#include <array>
#include <memory>
#include <vector>

class CArchive;

// One rule of a state: when its condition occurs, go to the next state,
// tagging or discarding the event when asked.
class CSeqStatement : public CObject
{
public:
    // Bytes of the flat image: u32 132, the condition's image, the rule
    // word, Tag_Event, Discard and the next state.
    static constexpr UINT kImageSize = 4 + CSeqEventExpr::kImageSize + 4 + 4 + 4 + 1;

    CSeqStatement();
    ~CSeqStatement() override;

    // The record: the condition's record, u32 rule word, u32 Tag_Event,
    // u32 Discard, u8 next state.
    void Serialize(CArchive& ar) override;

    CSeqEventExpr& GetCondition() { return m_condition; }
    const CSeqEventExpr& GetCondition() const { return m_condition; }
    DWORD GetTagEvent() const { return m_tagEvent; }
    void SetTagEvent(DWORD tag) { m_tagEvent = tag; }
    DWORD GetDiscard() const { return m_discard; }
    void SetDiscard(DWORD discard) { m_discard = discard; }
    BYTE GetNextState() const { return m_nextState; }
    void SetNextState(BYTE state) { m_nextState = state; }
    DWORD GetWord() const { return m_word; }

    // Copies the condition's codes, Tag_Event, Discard and the next state
    // (not the rule word).
    void CopyFrom(const CSeqStatement& other);
    BOOL UsesEvent(int code) const { return m_condition.Contains(code); }
    // "Tag_Event" or "Discard" (any letter case) sets or clears that flag;
    // other names change nothing.
    void SetAction(const char* name);
    void ClearAction(const char* name);

    static UINT GetImageSize() { return kImageSize; }
    void WriteImage(BYTE* out) const;
    // FALSE, and nothing read, when the image does not start with the size
    // of an expression image.
    BOOL ReadImage(const BYTE* in);

private:
    CSeqEventExpr m_condition;
    DWORD m_tagEvent = 0;
    DWORD m_discard = 0;
    BYTE m_nextState = 0;
    DWORD m_word = 1;
};

// One state of the sequencer.
class CSeqState : public CObject
{
public:
    // The state's action flags, in the order the actions text lists them.
    enum Action
    {
        SetTrigger,
        StartExerciser,
        ExternalBits,
        SetTimer1,
        SetTimer2,
        SetCounter1,
        SetCounter2,
        EnableTimer1,
        EnableTimer2,
        EnableCounter1,
        EnableCounter2,
        ActionCount
    };
    // At most this many Else If rules a state.
    static constexpr int kMaxStatements = 10;
    // The version of the state record written.
    static constexpr DWORD kVersion = 2;
    // Counted texts of the record hold at most this many bytes with their
    // NUL; the texts of a state are kept within it.
    static constexpr DWORD kMaxCountedText = 100;

    explicit CSeqState(int number);
    ~CSeqState() override;

    int GetNumber() const { return m_number; }
    DWORD GetVersion() const { return m_version; }

    // Action flags, as stored (any nonzero value is set).
    DWORD GetAction(Action action) const { return m_actions[action]; }
    void SetAction(Action action, DWORD value) { m_actions[action] = value; }
    // Not stored, imaged or copied; builders of run-time sequencers set it.
    DWORD GetStopFlag() const { return m_stop; }
    void SetStopFlag(DWORD stop) { m_stop = stop; }
    // The exerciser program Start_Exerciser starts.
    BYTE GetProgramNumber() const { return m_programNumber; }
    void SetProgramNumber(BYTE number) { m_programNumber = number; }
    BYTE GetExternalBitsValue() const { return m_externalBits; }
    void SetExternalBitsValue(BYTE value) { m_externalBits = value; }

    // Timer/counter unit 1, or unit 2 for any other value. Texts longer
    // than a record holds are cut.
    const CString& GetCounterText(int unit) const { return m_counterText[index(unit)]; }
    void SetCounterText(int unit, const CString& text);
    CSeqEventExpr& GetCounterCondition(int unit) { return m_counterCondition[index(unit)]; }
    const CSeqEventExpr& GetCounterCondition(int unit) const { return m_counterCondition[index(unit)]; }
    const CString& GetTimerValueText(int unit) const { return m_timerValue[index(unit)]; }
    const CString& GetTimerUnitText(int unit) const { return m_timerUnit[index(unit)]; }
    void SetTimer(int unit, const CString& value, const CString& unitText);
    // The counter's initial value: its text read as a leading decimal
    // integer.
    LONG GetCounterValue(int unit) const;
    // The timer's initial value in board ticks of 16.66 ns, from its value
    // and unit texts ("ns", "us", "ms", "sec", or "HS Bit Time", "FS Bit
    // Time", "LS Bit Time" for a whole number of bit times); 0 for another
    // unit. Cut toward zero; a value beyond the 32 bits of the board's timer
    // gives 0 when negative, 0xFFFFFFFF when too large.
    DWORD GetTimerTicks(int unit) const;

    CSeqEventExpr& GetCaptureCondition() { return m_capture; }
    const CSeqEventExpr& GetCaptureCondition() const { return m_capture; }
    CSeqStatement& GetIfStatement() { return m_ifRule; }
    const CSeqStatement& GetIfStatement() const { return m_ifRule; }

    // The Else If rules in priority order.
    int GetStatementCount() const { return static_cast<int>(m_rules.size()); }
    // nullptr outside 0 to count - 1.
    CSeqStatement* GetStatement(int index) const;
    // A new rule going to this state; nullptr when the state has ten.
    CSeqStatement* AddStatement();
    BOOL RemoveStatementAt(int index);
    void RemoveAllStatements() { m_rules.clear(); }

    // Whether the code occurs in the capture condition or a rule's
    // condition.
    BOOL UsesEvent(int code) const;
    // Copies everything but the number, the version and the stop flag; the
    // Else If rules are replaced by copies.
    void CopyFrom(const CSeqState& other);

    // The record, version 2 when written. Loading reads the version from
    // the record; a version-1 record has no counter, timer and enable
    // fields and leaves them as they were.
    void Serialize(CArchive& ar) override;

    // The flat image (no version word): 645 + 153 x rules + the lengths of
    // the six texts bytes.
    UINT GetImageSize() const;
    // Writes the image into out; the bytes written, 0 when size is too
    // small.
    UINT WriteImage(BYTE* out, UINT size) const;
    // Reads an image from data[0..size): FALSE, and the state unchanged,
    // when it is cut short or damaged. The state keeps its number and stop
    // flag.
    BOOL ReadImage(const BYTE* data, UINT size);

private:
    class ImageReader;
    static size_t index(int unit) { return unit == 1 ? 0 : 1; }
    void readImage(ImageReader& in);

    DWORD m_stop = 0;
    std::array<DWORD, ActionCount> m_actions{};
    std::array<CString, 2> m_counterText{"0", "0"};
    std::array<CSeqEventExpr, 2> m_counterCondition;
    std::array<CString, 2> m_timerValue{"16.7", "16.7"};
    std::array<CString, 2> m_timerUnit{"ns", "ns"};
    BYTE m_programNumber = 0;
    BYTE m_externalBits = 0;
    CSeqEventExpr m_capture;
    CSeqStatement m_ifRule;
    std::vector<std::unique_ptr<CSeqStatement>> m_rules;
    DWORD m_version = kVersion;
    int m_number;
};

// The sequencer: its states in display order, eight labels and a mode word.
class CSequencer
{
public:
    static constexpr int kLabelCount = 8;

    // Two states: state 0 goes to state 1 at the first packet that matches
    // pattern 0; state 1 sets the trigger.
    CSequencer();
    virtual ~CSequencer();
    CSequencer(const CSequencer&) = delete;
    // Copies the labels and the states (each by CSeqState::CopyFrom into a
    // state of the same number); the mode word stays.
    CSequencer& operator=(const CSequencer& other);

    // The record: u32 mode word, u32 state count, u8 label count (8), the
    // eight labels, the state records. A record whose label count is not 8
    // is damaged. Loading replaces everything only when the whole record
    // was read.
    void Serialize(CArchive& ar);

    int GetStateCount() const { return static_cast<int>(m_states.size()); }
    // nullptr outside 0 to count - 1.
    CSeqState* GetState(int index) const;
    // Index of the state with that number; -1 when none.
    int FindState(int number) const;
    // The lowest number no state has.
    int GetFreeStateNumber() const;
    // Appends a state numbered GetFreeStateNumber(); no limit is checked
    // (callers keep to 32 states).
    CSeqState* AddState();
    // Appends a state of that number; nullptr when the number is in use.
    CSeqState* AddStateNumbered(int number);
    BOOL RemoveStateAt(int index);
    void RemoveAllStates() { m_states.clear(); }
    BOOL UsesExerciser() const;

    DWORD GetModeWord() const { return m_mode; }
    // Labels 0 to 7; empty, or ignored, outside.
    CString GetLabel(int index) const;
    void SetLabel(int index, const CString& label);
    // A list of texts kept with the sequencer; neither stored nor copied.
    CStringArray& GetTextList() { return m_textList; }

private:
    CStringArray m_textList;
    std::array<CString, kLabelCount> m_labels;
    DWORD m_mode = 1;
    std::vector<std::unique_ptr<CSeqState>> m_states;
};
