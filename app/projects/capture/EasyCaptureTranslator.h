// The translation of an easy capture into the general form the run engine
// executes: the eight capture patterns (EasyCaptureMnemonics.h) and a
// trigger sequence of states. The sequence is assembled from two idle
// states (before and after the trigger), a template for the trigger and
// one for each data capture before and after it, then linked and merged;
// a "Custom Transaction" capture has a fixed layout of its own.
//
// Nothing here shows a message: what the sequencer cannot hold (a 33rd
// state, an eleventh Else If, an expression past its codes) is left out
// and counted, and the caller decides what to tell the user.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <string>
#include <string_view>
#include <vector>

class CAnalCapSettings;
class CAnalPrjSettings;
class CSeqState;
class CSequencer;

namespace easycapture
{
// The byte of an 8-digit binary text (most significant digit first); 0
// for any other text.
BYTE ExternalBitsValue(const CString& bits);

// What a translation left out.
struct STranslation
{
    // States, statements and expressions the sequencer could not hold.
    int refused = 0;
    // The token filter of the packet-recognition memory is used.
    BOOL tokenFilter = FALSE;
    BOOL Complete() const { return refused == 0; }
};

class CEasyCaptureTranslator
{
public:
    static constexpr int kMaxStates = 32;

    // externalBits: the value the trigger states drive on the external
    // output bits; maxStates: the states the target sequencer holds.
    CEasyCaptureTranslator(const CAnalCapSettings& settings, BYTE externalBits, int maxStates = kMaxStates);
    virtual ~CEasyCaptureTranslator();
    CEasyCaptureTranslator(const CEasyCaptureTranslator&) = delete;
    CEasyCaptureTranslator& operator=(const CEasyCaptureTranslator&) = delete;

    // Replaces every state of seq with the translated sequence (nothing when
    // seq is null). templateMode builds the developer's template variant.
    void BuildSequencer(CSequencer* seq, BOOL templateMode = FALSE);
    // What the sequencer refused during the last build.
    int GetRefusedCount() const { return m_refused; }
    // The check result of a "Bulk IN" custom transaction (0, 1 or 2).
    int GetCustomCheck() const { return m_customCheck; }

    // Codes of an expression, without the end marker.
    using Codes = std::vector<BYTE>;
    // One state of a split template (the tables of EasyCaptureTranslator.cpp).
    struct SSplitState;
    // One state of a trigger template: the lists it joins after the trigger
    // (the bits below), and its capture expression and rules.
    struct STriggerState
    {
        unsigned lists;
        const char* form;
    };
    static constexpr unsigned kTriggerCaptureList = 1;
    static constexpr unsigned kTriggerPreambleList = 2;
    static constexpr unsigned kTriggerAllList = 4;
    // The state is the trigger's.
    static constexpr unsigned kTriggerState = 8;

private:
    enum Flags : unsigned
    {
        None = 0,
        Tag = 1,
        Drop = 2
    };
    struct SRule
    {
        Codes expr;
        int target;
        unsigned flags;
    };

    // --- building blocks ----------------------------------------------------------
    CSeqState* newState();
    void setCapture(CSeqState* st, const Codes& expr);
    void addRule(CSeqState* st, const Codes& expr, int target, unsigned flags = None);
    void addRule(CSeqState* st, const SRule& rule) { addRule(st, rule.expr, rule.target, rule.flags); }
    // The state's If (index 0) and Else If rules as records.
    std::vector<SRule> rulesOf(const CSeqState* st) const;
    Codes captureOf(const CSeqState* st) const;
    void replaceRules(CSeqState* st, const std::vector<SRule>& rules);
    void trig(CSeqState* st);
    static void list(std::vector<CSeqState*>& to, CSeqState* st);
    int num(const CSeqState* st) const;
    int nextNumber() const;

    // --- choices ----------------------------------------------------------------------
    bool high() const;
    int captureCode(int i) const;  // 0 to 2; 0 when off
    bool recipe018() const;
    Codes triggerCode() const;  // T of the any-transaction and bus-event triggers
    Codes everythingExpr() const;
    Codes allBusEvents() const;
    int tokenSlot(int capture) const;

    // --- the sequence -----------------------------------------------------------------
    void buildTrigger();
    void buildCapture(int i, bool pre);
    void buildIdle(bool pre);
    void buildIdleNeighbours();
    void buildPreambleState(CSeqState* st, bool pre);
    void link();
    void mergeFollow(bool pre);
    void mergeCaptures(bool pre);
    void preambleSkip();
    void snapShot();
    void anyTransaction();
    void dropDanglingRules();

    // --- templates ----------------------------------------------------------------------
    void r2Trigger();
    // A trigger template: its states in order (the tables of
    // EasyCaptureTranslator.cpp), their rules going on or back to the idle
    // state after the trigger.
    void triggerTemplate(const STriggerState* states, size_t count);
    void r2Capture(bool pre, int t);
    void r3Capture(bool pre);
    void r4Capture(bool pre);
    void preambleCapture(bool pre, bool r5);
    // A split template: the split token's state (splitStart), then the
    // template's states as its table gives them (EasyCaptureTranslator.cpp)
    // for a variant (0 before the trigger, 1 after it, 2 the trigger, which
    // keeps NAKs and NYETs) and whether NAKs (n) and NYETs (y) are kept; t
    // is the template's token slot, s its split token's.
    void splitTemplate(const SSplitState* states, size_t count, int t, int s, int variant, bool n, bool y);
    // Gives a template's state the capture expression and the rules its
    // form writes (the notation of the tables); t and s stand for the
    // template's token and split token, idle and back for the states its
    // rules go back to.
    void fillState(CSeqState* st, std::string_view form, int t, int s, int idle, int back);
    void everything(bool pre);
    void anyTransactions(bool pre);
    // The split templates' S0 and the variant's idle state and list.
    void splitStart(int t, int variant);
    int splitIdle(int variant) const;
    void splitList(CSeqState* st, int variant, bool trigger);

    // --- custom transaction -------------------------------------------------------------
    void buildCustom();
    Codes excludedCapture() const;

    const CAnalCapSettings& m_settings;
    BYTE m_externalBits;
    int m_maxStates;
    CSequencer* m_seq = nullptr;
    BOOL m_template = FALSE;
    int m_refused = 0;
    std::vector<CSeqState*> m_ifSet;  // states whose If a rule has taken

    CSeqState* m_pPreIdle = nullptr;
    CSeqState* m_pTriggerCheck = nullptr;
    CSeqState* m_pPreamble = nullptr;
    CSeqState* m_pSplitMatchPre = nullptr;
    CSeqState* m_pTriggerFollow = nullptr;
    CSeqState* m_pPostIdle = nullptr;
    CSeqState* m_pPreambleCapture = nullptr;
    CSeqState* m_pSplitMatchPost = nullptr;

    std::vector<CSeqState*> m_preCapture, m_prePreamble, m_postCapture, m_postPreamble, m_postAll;
    std::vector<CSeqState*> m_preFollow, m_postFollow;

    int m_triggerFirst = -1;
    int m_preFirst[3] = {-1, -1, -1};
    int m_postFirst[3] = {-1, -1, -1};
    int m_customCheck = 0;
};

// Translates the settings into target's capture patterns and sequencer.
// While translating, a trigger that needs high speed (or left-out NYETs)
// sets both speeds to high; both are restored after. externalBits is the
// 8-digit binary text of the trigger's external output bits.
STranslation TranslateToGeneral(CAnalCapSettings& settings, CAnalPrjSettings& target,
                                const CString& externalBits = "00000000");

// The developer's template of the settings: the patterns and the sequence
// (built without the custom-transaction layout) in a new advanced capture
// document stored as "CapTemp/<key>.acp" under systemDataDir (which ends
// with '/'). FALSE when the folder or the file cannot be made.
BOOL GenerateTemplate(const CAnalCapSettings& settings, const CString& key, const std::string& systemDataDir,
                      const CString& externalBits = "00000000");

// The message an easy run shows instead of starting when the translation
// left something out.
CString RefusedRunMessage(const STranslation& translation);
}  // namespace easycapture
