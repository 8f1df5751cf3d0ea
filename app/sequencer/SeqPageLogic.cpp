/*
 * Turns a caret offset in the sequencer page's text into a region, tells which keys and list
 * entries that region takes, and writes a finished item into the state model. LayoutText lays out
 * the states one after another, SetCaret then finds the state, region and Else If rule under an
 * offset, and ApplyFieldText, DeleteField and Choices work on what SetCaret stored. The text
 * objects in m_texts run parallel to the sequencer's states, index for index, and each change has
 * to keep both lists in step. After a change the text must be laid out again before offsets are
 * looked up.
 */
#include "app/sequencer/SeqPageLogic.h"

#include "app/sequencer/SeqTermBuilder.h"
#include "platform/Clipboard.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace seqpage {

namespace {

constexpr char kQuote = '"';
constexpr unsigned char kCollapsedMarker = 0xC5;
constexpr unsigned char kExpandedMarker = 0x51;

// The order is fixed: applyCondition takes 180 plus the index as the event code, so
// "COUNTER1_ZERO" at index 2 becomes 182. The names are in upper case because they are searched
// for in upper-cased text.
const char* const kUnitEventNames[] = {"TIMER1_ELAPSED", "TIMER2_ELAPSED", "COUNTER1_ZERO", "COUNTER2_ZERO",
                                       "TIMEOUT"};
// Offered by Choices only when the whole condition is being replaced, because applyCondition
// refuses a unit event joined to something else.
const char* const kWholeUnitEntries[] = {"Timer1_Elapsed", "Timer2_Elapsed", "Counter1_Zero", "Counter2_Zero",
                                         "Timeout"};
const char* const kTimerUnits[] = {"HS Bit Time", "FS Bit Time", "LS Bit Time", "ns", "us", "ms", "sec"};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

CString upper(CString text)
{
    text.MakeUpper();
    return text;
}

CString trimmed(CString text)
{
    text.Trim(" \t\r\n");
    return text;
}

// The bus events a board of the type knows, in table order.
std::vector<const SSeqBusEvent*> busEventsOf(int boardType)
{
    std::vector<const SSeqBusEvent*> events;
    for (const SSeqBusEvent& event : CSeqEventExpr::GetBusEvents()) {
        const CString name(event.name);
        // Board types 0 and 1 are not offered these three events. The filter affects only the
        // lists; it does not stop a typed name from being converted.
        if (boardType < 2 && (name == "Session" || name == "SRP" || name == "HNP"))
            continue;
        events.push_back(&event);
    }
    return events;
}

// Whether the text names a bus event or the protocol error (a word of it,
// any letter case).
bool namesEvent(const CString& text)
{
    // The search is for a substring, so a longer word that merely contains an event name counts as
    // well. In ConvertCondition that sends the text to the full parser instead of the single-name
    // lookup.
    const CString up = upper(text);
    if (up.Find("PROTOCOL_ERROR") >= 0)
        return true;
    for (const SSeqBusEvent& event : CSeqEventExpr::GetBusEvents())
        if (up.Find(upper(CString(event.name))) >= 0)
            return true;
    return false;
}

bool isStateActionName(const CString& word)
{
    for (const CString& name : CSeqPageLogic::StateActionNames())
        if (word.CompareNoCase(name) == 0)
            return true;
    return false;
}

// The quotes of text[from, to).
std::vector<int> quotesIn(const CString& text, int from, int to)
{
    std::vector<int> quotes;
    for (int i = from; i < to; ++i)
        if (text[i] == kQuote)
            quotes.push_back(i);
    return quotes;
}

// The field (0, 1, 2, ...) whose quotes hold the offset (both quotes
// included); -1 when none does.
int fieldAt(const std::vector<int>& quotes, int offset)
{
    // Quotes are taken in pairs, and an unpaired last quote opens no field. An offset is a
    // position between characters, so the one just behind the closing quote still belongs to the
    // field: with quotes at 3 and 9, offsets 3 to 10 give field 0. Where two fields touch, the
    // earlier one wins.
    for (size_t k = 0; k + 1 < quotes.size(); k += 2)
        if (quotes[k] <= offset && offset <= quotes[k + 1] + 1)
            return static_cast<int>(k / 2);
    return -1;
}

void setField(SCaret& caret, const std::vector<int>& quotes, int field)
{
    // Selects only the text between the quotes: with quotes at 3 and 9 the range is 4 to 9, end
    // excluded. The field must come from fieldAt on the same quotes, because the indexes are not
    // checked here.
    caret.start = quotes[static_cast<size_t>(field) * 2] + 1;
    caret.end = quotes[static_cast<size_t>(field) * 2 + 1];
}

// A decimal text of digits and at most one point, at most three digits after
// it; FALSE otherwise.
bool readDecimal(const CString& text, double& value)
{
    if (text.IsEmpty())
        return false;
    // The point may stand first or last, so ".5" and "5." pass, while a lone "." has no digit and
    // fails. A sign or an exponent is no digit and fails too. The value is written only on
    // success.
    int points = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char c = text[i];
        if (c == '.')
            ++points;
        else if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    if (points > 1 || text == ".")
        return false;
    value = std::strtod(text.c_str(), nullptr);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Regions

SCaret ClassifyCaret(const CString& text, int offset)
{
    // The region is decided in two steps: the first word of the line gives the kind of line, then
    // the quoted field holding the offset gives the part. A line of no known kind keeps the
    // default region, with start and end both at the offset.
    SCaret caret;
    const int n = text.GetLength();
    // Offsets outside the text are moved to its ends, so the scans below never index past it.
    offset = std::clamp(offset, 0, n);
    // Both line-end characters stop the scans, so neither "\r" nor "\n" becomes part of a line. An
    // offset between the two gives an empty line.
    int ls = offset;
    while (ls > 0 && text[ls - 1] != '\n' && text[ls - 1] != '\r')
        --ls;
    int le = offset;
    while (le < n && text[le] != '\n' && text[le] != '\r')
        ++le;
    caret.lineStart = ls;
    caret.lineEnd = le;
    caret.start = caret.end = offset;

    int p = ls;
    while (p < le && isBlank(text[p]))
        ++p;
    // A quote ends the word as well as a blank does, so a keyword written directly against its
    // field is still recognized.
    int w = p;
    while (w < le && !isBlank(text[w]) && text[w] != kQuote)
        ++w;
    const CString word = text.Mid(p, w - p);
    const std::vector<int> quotes = quotesIn(text, ls, le);

    // The quoted fields of a rule line are condition, actions and target, in that order. Only an
    // Else If line has a region for its leading words, because only that rule can be deleted; on
    // an If line an offset before the first quote keeps the default region.
    if (word == "If" || word == "After" || word == "Else" || word == "Before") {
        const bool elseIf = word == "Else" || word == "Before";
        if (elseIf && (quotes.empty() || offset < quotes[0])) {
            caret.region = Region::ElseIfWords;
            caret.start = p;
            caret.end = quotes.empty() ? le : quotes[0];
            return caret;
        }
        const int field = fieldAt(quotes, offset);
        static const Region kIf[] = {Region::IfCondition, Region::IfActions, Region::IfTarget};
        static const Region kElse[] = {Region::ElseIfCondition, Region::ElseIfActions, Region::ElseIfTarget};
        if (field >= 0 && field < 3) {
            caret.region = elseIf ? kElse[field] : kIf[field];
            setField(caret, quotes, field);
        }
        return caret;
    }
    // Before the first quote the words themselves are selected, from the first word up to the
    // quote; inside the first quoted field it is the capture condition. Behind that field the
    // region stays at its default.
    if (word == "While") {
        if (quotes.empty() || offset < quotes[0]) {
            caret.region = Region::WhileWords;
            caret.start = p;
            caret.end = quotes.empty() ? le : quotes[0];
        } else if (fieldAt(quotes, offset) == 0) {
            caret.region = Region::CaptureCondition;
            setField(caret, quotes, 0);
        }
        return caret;
    }
    if (word == "Stop") {
        caret.region = Region::StopWords;
        caret.start = p;
        caret.end = le;
        return caret;
    }
    if (isStateActionName(word)) {
        // The action between the nearest "&" separators.
        int segStart = p;
        // The scan starts one character before the offset. With the caret directly in front of an
        // "&" the action to the left is chosen, directly behind it the one to the right.
        for (int i = offset - 1; i >= p; --i)
            if (text[i] == '&') {
                segStart = i + 1;
                break;
            }
        int segEnd = le;
        // An offset in the blanks before the first word lies left of segStart, so the search for
        // the closing "&" starts at whichever of the two is further right.
        for (int i = std::max(offset, segStart); i < le; ++i)
            if (text[i] == '&') {
                segEnd = i;
                break;
            }
        int k = segStart;
        while (k < segEnd && isBlank(text[k]))
            ++k;
        int ke = k;
        while (ke < segEnd && !isBlank(text[ke]) && text[ke] != kQuote && text[ke] != ':')
            ++ke;
        caret.keyword = text.Mid(k, ke - k);
        const std::vector<int> fields = quotesIn(text, segStart, segEnd);
        const int field = fieldAt(fields, offset);
        const CString& key = caret.keyword;
        // The unit number is read from the last character of the name: "Set_Timer2" gives 2, and a
        // name with any other ending gives 1. It is stored only for the counter and timer fields
        // below.
        const int unit = key.Right(1) == "2" ? 2 : 1;
        caret.region = Region::ActionKeyword;
        caret.start = k;
        caret.end = ke;
        // Outside the quotes the action name itself is the selection, which is what DeleteField
        // needs. Inside quotes the name decides what field 0 and field 1 mean; 11 and 9 are the
        // lengths of "Set_Counter" and "Set_Timer", so units 1 and 2 share a branch.
        if (field >= 0) {
            if (key.CompareNoCase("External_Bits") == 0 && field == 0) {
                caret.region = Region::ExternalBits;
            } else if (key.Left(11).CompareNoCase("Set_Counter") == 0 && field < 2) {
                caret.region = field == 0 ? Region::CounterValue : Region::CounterCondition;
                caret.unit = unit;
            } else if (key.Left(9).CompareNoCase("Set_Timer") == 0 && field < 2) {
                caret.region = field == 0 ? Region::TimerValue : Region::TimerUnit;
                caret.unit = unit;
            } else {
                return caret;
            }
            setField(caret, fields, field);
        }
        return caret;
    }
    const bool marker = word.GetLength() == 1 && (static_cast<unsigned char>(word[0]) == kCollapsedMarker ||
                                                  static_cast<unsigned char>(word[0]) == kExpandedMarker);
    // After a marker the state name is the next word; without one the first word is the name and
    // must begin with "State".
    if (marker || word.Left(5) == "State") {
        int name = marker ? w : p;
        while (name < le && isBlank(text[name]))
            ++name;
        int nameEnd = name;
        while (nameEnd < le && !isBlank(text[nameEnd]) && text[nameEnd] != '{')
            ++nameEnd;
        // Everything up to and including the end of the name counts as the name, even the marker
        // and leading blanks. For "State3 {" offsets 0 to 6 give StateName and from 7 on
        // StateActions; start and end cover the name either way.
        caret.region = offset <= nameEnd ? Region::StateName : Region::StateActions;
        caret.start = name;
        caret.end = nameEnd;
        return caret;
    }
    return caret;
}

const char* RegionHint(Region region)
{
    // The words, condition, actions and target of one kind of rule share a hint. Regions of
    // counters, timers, external bits and action names fall through to the empty text.
    switch (region) {
    case Region::IfCondition:
    case Region::IfActions:
    case Region::IfTarget:
        return "If \"Event\" [Discard] Then Goto Target_State";
    case Region::ElseIfWords:
    case Region::ElseIfCondition:
    case Region::ElseIfActions:
    case Region::ElseIfTarget:
        return "Else If \"Event\" [Discard] Then Goto Target_State";
    case Region::WhileWords:
    case Region::CaptureCondition:
    case Region::StopWords:
        return "Store \"Event\"";
    case Region::StateName:
    case Region::StateActions:
        return "State ";
    default:
        return "";
    }
}

bool IsTypedRegion(Region region)
{
    // AcceptKey refuses every key outside these regions. Rule actions, action names and timer
    // units are not typed; Choices supplies their entries.
    switch (region) {
    case Region::IfCondition:
    case Region::IfTarget:
    case Region::ElseIfCondition:
    case Region::ElseIfTarget:
    case Region::CaptureCondition:
    case Region::ExternalBits:
    case Region::CounterValue:
    case Region::CounterCondition:
    case Region::TimerValue:
        return true;
    default:
        return false;
    }
}

bool IsConditionRegion(Region region)
{
    // Counter and timer values take keys too, but they hold numbers and not event expressions, so
    // they are not listed.
    return region == Region::IfCondition || region == Region::ElseIfCondition ||
           region == Region::CaptureCondition || region == Region::CounterCondition;
}

CString ErrorMessage(int code)
{
    // Any code outside 1001 to 1008, 0 included, gets the general syntax message, so the text
    // means something only after a failure.
    switch (code) {
    case 1001:
        return "Timer/Counter events cannot be combined with other events";
    case 1002:
        return "Initial value must be between : 0 - 262143";
    case 1003:
        return "Initial value must be between : 16.7 ns - 71.5 sec";
    case 1004:
        return "[Event/Packet] * [Event/Packet] is illegal expression";
    case 1005:
        return "[Event] * Protocol Error is illegal expression";
    case 1006:
        return "All Packets should be And with protocol error in this expression ";
    case 1007:
        return "Only one event can be counted";
    case 1008:
        return "!(Timer/Counter event) and !(Timeout) is illegal expression";
    default:
        return "Error found in your Expression \n \nPlease check your Expression's syntax or semantic";
    }
}

BOOL TimerNanoseconds(const CString& value, const CString& unit, double& ns)
{
    double number = 0;
    if (!readDecimal(value, number))
        return FALSE;
    // A bit lasts 1/480 us at high speed, 1/12 us at full and 1/1.5 us at
    // low speed.
    static const struct
    {
        const char* unit;
        double ns;
    } kUnits[] = {{"ns", 1.0},
                  {"us", 1e3},
                  {"ms", 1e6},
                  {"sec", 1e9},
                  {"HS Bit Time", 1000.0 / 480.0},
                  {"FS Bit Time", 1000.0 / 12.0},
                  {"LS Bit Time", 1000.0 / 1.5}};
    // The unit must match in spelling and letter case, so these names have to stay equal to those
    // in kTimerUnits. When the number or the unit is refused, ns is left as it was.
    for (const auto& u : kUnits)
        if (unit == u.unit) {
            ns = number * u.ns;
            return TRUE;
        }
    return FALSE;
}

BOOL TimerValueInRange(const CString& value, const CString& unit)
{
    // The limits are compared in nanoseconds whatever the unit: 16.7 ns passes because it is above
    // 16.667, 16.6 ns fails, and 71.5 sec itself passes. The tolerance of 1e-9 lets eight
    // high-speed bit times through even if rounding puts the product a hair below the limit.
    double ns = 0;
    if (!TimerNanoseconds(value, unit, ns))
        return FALSE;
    // The shortest time is one tick of the board's 60 MHz clock (16.67 ns,
    // shown as 16.7): eight high-speed bit times last exactly that.
    return ns >= 1000.0 / 60.0 - 1e-9 && ns <= 71.5e9;
}

// ---------------------------------------------------------------------------
// Keys

CString TermCharacter(const SKey& key)
{
    // Translates a key into the character it adds to a condition or a name; an empty result means
    // the key adds nothing. Letters arrive as upper-case codes, so without shift they are turned
    // to lower case.
    const int c = key.code;
    if (key.keypad) {
        if (c >= '1' && c <= '9')
            return CString(static_cast<char>(c));
        if (c == '*' || c == '+' || c == '-' || c == '.' || c == '/')
            return CString(static_cast<char>(c));
        return "";
    }
    // The digit and sign keys follow the US keyboard, where shift with 9 gives "(" and shift with
    // 8 gives "*". Only characters that names and expressions use are listed; other shifted keys
    // give nothing.
    if (key.shift) {
        switch (c) {
        case '-':
            return "_";
        case '=':
            return "+";
        case '9':
            return "(";
        case '0':
            return ")";
        case '8':
            return "*";
        case '1':
            return "!";
        default:
            break;
        }
        if (c >= 'A' && c <= 'Z')
            return CString(static_cast<char>(c));
        return "";
    }
    if (c >= 'A' && c <= 'Z')
        return CString(static_cast<char>(std::tolower(c)));
    if ((c >= '0' && c <= '9') || c == ' ')
        return CString(static_cast<char>(c));
    return "";
}

BOOL AcceptKey(const STyping& typing, const SKey& key)
{
    const Region region = typing.region;
    if (!IsTypedRegion(region))
        return FALSE;
    // The caret is a position inside the item, without its quotes. It is clamped so that the
    // length arithmetic below cannot go negative.
    const int length = typing.item.GetLength();
    const int caret = std::clamp(typing.caret, 0, length);
    // The quotes stay: nothing is removed across them.
    if (key.code == SKey::Back)
        return caret > 0;
    if (key.code == SKey::Delete)
        return caret < length;

    // Shift with a digit of the main row gives a sign, so it is refused, while a keypad digit
    // counts with or without shift. The limit of eight bits matches the check in ApplyFieldText.
    if (region == Region::ExternalBits) {
        const bool bit = (key.code == '0' || key.code == '1') && (key.keypad || !key.shift);
        return bit && length < 8;
    }
    if (region == Region::CounterValue || region == Region::TimerValue) {
        const bool digit = key.code >= '0' && key.code <= '9' && (key.keypad || !key.shift);
        const bool point = key.code == '.' && (key.keypad || !key.shift);
        const int dot = typing.item.Find('.');
        // A point turns the digits right of the caret into decimals, and at most three may end up
        // there. In "12345" a point at caret 2 leaves three and passes; at caret 1 it would leave
        // four and is refused. Bit times take no point at all.
        if (point) {
            if (region != Region::TimerValue || dot >= 0)
                return FALSE;
            const CString& unit = typing.timerUnit;
            if (unit != "ns" && unit != "us" && unit != "ms" && unit != "sec")
                return FALSE;
            return length - caret <= 3;
        }
        // In "1.234" the point is at 1 and three decimals follow, so another digit is refused
        // behind the point but accepted at caret 0 or 1, where it extends the whole part. The
        // value range is not tested per key; ApplyFieldText does that for the finished item.
        if (!digit)
            return FALSE;
        // At most three digits after the point.
        return dot < 0 || caret <= dot || length - dot - 1 < 3;
    }
    if (key.keypad && key.code == '0')
        return FALSE;
    return !TermCharacter(key).IsEmpty();
}

// ---------------------------------------------------------------------------
// CSeqPageLogic

CSeqPageLogic::CSeqPageLogic(CSequencer& sequencer, int boardType, std::function<void()> modified)
    : m_sequencer(sequencer), m_boardType(boardType), m_modified(std::move(modified))
{
    // Until the caller sets its own pattern names they are "Name1" to "Name8". SetPatternNames
    // also builds the operand list and reads m_boardType for it, which the initializer list has
    // already set.
    CSeqEventExpr::PatternNames names;
    for (int i = 0; i < 8; ++i)
        names[static_cast<size_t>(i)] = FormatString("Name%d", i + 1);
    SetPatternNames(names);
    Rebuild();
}

CSeqPageLogic::~CSeqPageLogic() = default;

const CSeqPageLogic::Names& CSeqPageLogic::StateActionNames()
{
    // Both ClassifyCaret and ApplyFieldText recognize actions through this list. An action missing
    // here would give its line no region and could not be applied.
    static const Names kNames = {"Set_Trigger",   "Start_Exerciser", "External_Bits", "Set_Timer1",
                                 "Set_Timer2",    "Set_Counter1",    "Set_Counter2",  "Enable_Timer1",
                                 "Enable_Timer2", "Enable_Counter1", "Enable_Counter2"};
    return kNames;
}

void CSeqPageLogic::SetPatternNames(const CSeqEventExpr::PatternNames& names)
{
    m_patterns = names;
    // Choices depends on this order: it starts at index 2 to pass over the first two entries,
    // which it adds under its own conditions. The pattern names follow at 2 to 9 and their negated
    // forms at 10 to 17, then the bus events. A new entry at the front needs a new start index
    // there.
    m_operands = {"Any_USB_Event", "Any_USB_Packet"};
    for (const CString& name : m_patterns)
        m_operands.push_back(name);
    for (const CString& name : m_patterns)
        m_operands.push_back("!" + name);
    for (const SSeqBusEvent* event : busEventsOf(m_boardType))
        m_operands.push_back(event->name);
    m_operands.push_back("Protocol_Error");
    m_operands.push_back("!");
    m_operands.push_back("(");
}

void CSeqPageLogic::modified() const
{
    // Calling an empty std::function throws, so the callback is optional only because of this
    // test.
    if (m_modified)
        m_modified();
}

CString CSeqPageLogic::RenderCondition(const CSeqEventExpr& expr) const
{
    // Writes the codes one by one without spaces; a code without a name adds nothing. With the
    // default names the codes 0, 167, 33 give "Name1+!Name2". No codes at all give "...", which
    // ConvertCondition reads back as the single code 130.
    const int count = expr.GetCodeCount();
    if (count == 0)
        return "...";
    CString text;
    for (int i = 0; i < count && i < 128; ++i) {
        const int code = expr.GetCode(i);
        if (code <= 7)
            text += m_patterns[static_cast<size_t>(code)];
        else if (code >= 32 && code <= 39)
            text += "!" + m_patterns[static_cast<size_t>(code - 32)];
        else if (code >= 64 && code < 128) {
            // The braces around this test are needed: without them the else below would belong to
            // the inner if.
            if (const char* name = CSeqEventExpr::FindBusEventName(code - 64))
                text += name;
        } else {
            switch (code) {
            case 128: text += "Protocol_Error"; break;
            case 130: text += "Any_USB_Event"; break;
            case 131: text += "Any_USB_Packet"; break;
            case 164: text += "("; break;
            case 165: text += ")"; break;
            case 166: text += "!"; break;
            case 167: text += "+"; break;
            case 169: text += "*"; break;
            case 180: text += "Timer1_Elapsed"; break;
            case 181: text += "Timer2_Elapsed"; break;
            case 182: text += "Counter1_Zero"; break;
            case 183: text += "Counter2_Zero"; break;
            case 184: text += "Timeout"; break;
            default: break;
            }
        }
    }
    return text;
}

CString CSeqPageLogic::RenderCapture(const CSeqEventExpr& expr) const
{
    // Only the first code decides whether the condition shows as "...": both 130 and 132 do, which
    // are the codes that Stop and While store.
    const int count = expr.GetCodeCount();
    if (count == 0 || expr.GetCode(0) == CSeqEventExpr::codeAnyEvent ||
        expr.GetCode(0) == CSeqEventExpr::codeNothing)
        return "...";
    CString text;
    for (int i = 0; i < count && i < 128; ++i) {
        const int code = expr.GetCode(i);
        if (code == CSeqEventExpr::codeAnyPacket) {
            text += "Every_Packet";
        } else if (code != CSeqEventExpr::codeAnyEvent) {
            // Each remaining code is rendered through an expression of its own, so names come from
            // RenderCondition and only 131 reads differently here. The codes 131, 169, 128 give
            // "Every_Packet*Protocol_Error". A later 130 is left out.
            CSeqEventExpr one;
            one.SetSingleEvent(static_cast<BYTE>(code));
            text += RenderCondition(one);
        }
    }
    return text;
}

void CSeqPageLogic::Rebuild()
{
    // Builds one text per state in the sequencer's order, and removeCurrent relies on that match
    // of indexes. The stored caret belongs to the old text, so it is dropped, and state 0 of the
    // list becomes the current one. Offsets are usable again only after LayoutText.
    m_texts.clear();
    for (int i = 0; i < m_sequencer.GetStateCount(); ++i) {
        auto text = std::make_unique<CSeqStateText>(m_sequencer.GetState(i));
        text->SetRenderer(this);
        m_texts.push_back(std::move(text));
    }
    m_current = 0;
    ResetCaret();
}

CSeqStateText* CSeqPageLogic::GetStateText(int index) const
{
    // The text stays owned by m_texts. The pointer holds until its state is removed or the texts
    // are rebuilt; adding a state does not move it.
    if (index < 0 || index >= GetStateTextCount())
        return nullptr;
    return m_texts[static_cast<size_t>(index)].get();
}

CString CSeqPageLogic::LayoutText()
{
    CString text;
    // Layout takes the offset where a state starts and returns the one where the next starts. It
    // runs before GetText for each state, and FindStateAt later compares against the positions it
    // leaves behind.
    int offset = 0;
    for (const auto& state : m_texts) {
        offset = state->Layout(offset);
        text += state->GetText();
    }
    return text;
}

int CSeqPageLogic::FindStateAt(int offset) const
{
    // Both ends count as inside, so an offset shared by two states goes to the earlier one. An
    // offset in no state gives the last state, and without states the result is -1.
    for (int i = 0; i < GetStateTextCount(); ++i)
        if (m_texts[static_cast<size_t>(i)]->GetStart() <= offset && offset <= m_texts[static_cast<size_t>(i)]->GetEnd())
            return i;
    return GetStateTextCount() - 1;
}

CSeqPageLogic::Names CSeqPageLogic::StateNames() const
{
    Names names;
    for (const auto& state : m_texts)
        names.push_back(state->GetStateName());
    return names;
}

const SCaret& CSeqPageLogic::SetCaret(const CString& text, int offset)
{
    // The text must be the one from the latest LayoutText, because ClassifyCaret reads the text
    // while the state and rule lookups use stored positions. The current state has to be set
    // before its Else If rule can be looked for.
    m_caret = ClassifyCaret(text, offset);
    m_current = FindStateAt(offset);
    m_elseIf = -1;
    const Region r = m_caret.region;
    if (r == Region::ElseIfWords || r == Region::ElseIfCondition || r == Region::ElseIfActions ||
        r == Region::ElseIfTarget) {
        if (const CSeqStateText* state = current())
            m_elseIf = state->FindElseIfAt(offset);
        // A line that reads like an Else If but matches no rule of the state loses its region, so
        // that no edit reaches a wrong rule.
        if (m_elseIf < 0)
            m_caret.region = Region::None;
    }
    return m_caret;
}

void CSeqPageLogic::ResetCaret()
{
    // The current state is kept, so commands such as AddElseIf and CopyState still have one to
    // work on.
    m_caret = SCaret();
    m_elseIf = -1;
}

STyping CSeqPageLogic::TypingFor(const CString& item, int caretInItem) const
{
    STyping typing{m_caret.region, item, caretInItem, ""};
    // AcceptKey allows a decimal point only with ns, us, ms and sec, so it has to know the unit
    // stored beside the value.
    if (m_caret.region == Region::TimerValue)
        if (const CSeqStateText* state = current())
            typing.timerUnit = state->GetState()->GetTimerUnitText(m_caret.unit);
    return typing;
}

CSeqRuleText* CSeqPageLogic::currentRule() const
{
    // The region tells whether the If rule or an Else If rule is meant, and m_elseIf tells which
    // one. Regions outside a rule give nullptr, so callers test the result.
    CSeqStateText* state = current();
    if (!state)
        return nullptr;
    switch (m_caret.region) {
    case Region::IfCondition:
    case Region::IfActions:
    case Region::IfTarget:
        return &state->GetIfText();
    case Region::ElseIfWords:
    case Region::ElseIfCondition:
    case Region::ElseIfActions:
    case Region::ElseIfTarget:
        return state->GetElseIfText(m_elseIf);
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Choices

CSeqPageLogic::Names CSeqPageLogic::Choices(bool wholeItem, bool afterOperand, int openParens) const
{
    Names list;
    const CSeqStateText* state = current();
    if (!state)
        return list;
    const Region region = m_caret.region;
    // A closing parenthesis is offered only while one is open, so that the list cannot unbalance
    // the expression.
    auto operators = [&] {
        list = {"+", "*"};
        if (openParens > 0)
            list.push_back(")");
    };
    switch (region) {
    case Region::StateActions: {
        if (!state->IsExpanded())
            break;
        auto has = [&](const char* name) { return state->HasAction(name) != FALSE; };
        if (!has("Set_Trigger"))
            list.push_back("Set_Trigger");
        // Only the state with number 0 is offered this action; the number counts, not the position
        // in the list.
        if (state->GetStateNumber() == 0 && !has("Start_Exerciser"))
            list.push_back("Start_Exerciser");
        if (!has("External_Bits"))
            list.push_back("External_Bits");
        if (m_boardType >= 2) {
            // A timer and a counter with the same digit exclude each other: any one of the four
            // actions of a unit takes all four out of the list. With Set_Timer1 present,
            // Enable_Counter1 is no longer offered, while unit 2 is not affected.
            const bool free1 = !has("Set_Timer1") && !has("Set_Counter1") && !has("Enable_Timer1") &&
                               !has("Enable_Counter1");
            const bool free2 = !has("Set_Timer2") && !has("Set_Counter2") && !has("Enable_Timer2") &&
                               !has("Enable_Counter2");
            if (free1) {
                list.push_back("Set_Timer1");
                list.push_back("Set_Counter1");
            }
            if (free2) {
                list.push_back("Set_Timer2");
                list.push_back("Set_Counter2");
            }
            // free1 and free2 are tested a second time only to list the Set entries of both units
            // before the Enable entries.
            if (free1) {
                list.push_back("Enable_Timer1");
                list.push_back("Enable_Counter1");
            }
            if (free2) {
                list.push_back("Enable_Timer2");
                list.push_back("Enable_Counter2");
            }
        }
        break;
    }
    case Region::IfTarget:
    case Region::ElseIfTarget:
        list = StateNames();
        break;
    case Region::IfActions:
    case Region::ElseIfActions: {
        const CSeqRuleText* rule = currentRule();
        if (!rule)
            break;
        // The two flags are offered only while neither is set. Once one is set the single entry is
        // "<Delete>", in line with DeleteField, which clears both together.
        const CSeqStatement* st = rule->GetStatement();
        if (!st->GetTagEvent() && !st->GetDiscard())
            list = {"Tag_Event", "Discard"};
        else
            list = {"<Delete>"};
        break;
    }
    case Region::ActionKeyword:
    case Region::ElseIfWords:
        list = {"<Delete>"};
        break;
    case Region::IfCondition:
    case Region::ElseIfCondition:
    case Region::CaptureCondition: {
        if (afterOperand) {
            operators();
            break;
        }
        const bool capture = region == Region::CaptureCondition;
        // Entries that stand for a complete condition are offered only when the whole item is
        // replaced. A capture condition uses the Every_ names, which RenderCapture also writes for
        // code 131.
        if (wholeItem) {
            if (capture) {
                list.push_back("Every_Event");
                list.push_back("Every_Packet");
            } else {
                list.push_back("Any_USB_Event");
            }
        }
        if (!capture)
            list.push_back("Any_USB_Packet");
        if (wholeItem && !capture && m_boardType >= 2)
            for (const char* name : kWholeUnitEntries)
                list.push_back(name);
        // Starts behind the two Any_ entries, which were dealt with above.
        for (size_t i = 2; i < m_operands.size(); ++i)
            if (m_operands[i] != "End_Of_Packet")
                list.push_back(m_operands[i]);
        break;
    }
    case Region::CounterCondition: {
        if (afterOperand) {
            operators();
            break;
        }
        // This list is narrower than the one for rules: it has no negated patterns, no Any_
        // entries and no unit events. BuildCounterEvent still checks what is finally entered.
        for (const CString& name : m_patterns)
            list.push_back(name);
        for (const SSeqBusEvent* event : busEventsOf(m_boardType)) {
            const CString name(event->name);
            if (name != "End_Of_Packet" && name != "Bus_Idle")
                list.push_back(name);
        }
        list.push_back("Protocol_Error");
        list.push_back("(");
        break;
    }
    case Region::TimerUnit:
        for (const char* unit : kTimerUnits)
            list.push_back(unit);
        if (openParens > 0)
            list.push_back(")");
        break;
    default:
        break;
    }
    return list;
}

int CSeqPageLogic::ChoiceWidth(const Names& entries, bool afterOperand) const
{
    size_t longest = 0;
    for (const CString& entry : entries)
        longest = std::max(longest, static_cast<size_t>(entry.GetLength()));
    // The fixed widths do not follow the entries. 15 is the length of "Start_Exerciser" and 11
    // that of "HS Bit Time", so a longer entry in one of those lists needs a larger number here.
    switch (m_caret.region) {
    case Region::StateActions:
        return 15;
    case Region::ActionKeyword:
    case Region::ElseIfWords:
        return 9;
    case Region::TimerUnit:
        return 11;
    case Region::CounterCondition:
        return afterOperand ? 9 : 13;
    case Region::IfCondition:
    case Region::ElseIfCondition:
    case Region::CaptureCondition:
        return afterOperand ? 9 : static_cast<int>(longest);
    case Region::IfTarget:
    case Region::ElseIfTarget:
        return static_cast<int>(longest) + 2;
    default:
        return 7;
    }
}

// ---------------------------------------------------------------------------
// Applying an item

BOOL CSeqPageLogic::ConvertCondition(const CString& source, CSeqEventExpr& expr, BOOL withUnitEvents) const
{
    // A text without parentheses, operators or event names and with at most one "!" is looked up
    // as a single name; anything else goes to the parser. A plain text that matches no name fails
    // at once and never reaches the parser.
    const CString text = trimmed(source);
    const bool grouped = text.FindOneOf("()*+") >= 0;
    int nots = 0;
    for (int i = 0; i < text.GetLength(); ++i)
        nots += text[i] == '!';
    if (!grouped && nots <= 1 && !namesEvent(text)) {
        // The table takes unit events whatever withUnitEvents says, so the capture branch of
        // ApplyFieldText looks for them before it calls this method.
        static const struct
        {
            const char* name;
            BYTE code;
        } kSingle[] = {{"Timer1_Elapsed", 180}, {"Timer2_Elapsed", 181}, {"Counter1_Zero", 182},
                       {"Counter2_Zero", 183},  {"Timeout", 184},        {"...", 130},
                       {"Any_USB_Event", 130},  {"Every_Event", 130},    {"Any_USB_Packet", 131},
                       {"Every_Packet", 131}};
        for (const auto& single : kSingle)
            if (text.CompareNoCase(single.name) == 0) {
                expr.SetSingleEvent(single.code);
                return TRUE;
            }
        // The "!" counts only in first place, and blanks behind it are dropped. With the default
        // names "Name3" gives code 2 and "! Name3" gives 32 + 2 = 34, while "Name3!" matches
        // nothing.
        const bool negated = nots == 1 && text[0] == '!';
        const CString name = trimmed(negated ? text.Mid(1) : text);
        for (int i = 0; i < 8; ++i)
            if (name.CompareNoCase(m_patterns[static_cast<size_t>(i)]) == 0 && (nots == 0 || negated)) {
                expr.SetSingleEvent(static_cast<BYTE>((negated ? 32 : 0) + i));
                return TRUE;
            }
        return FALSE;
    }
    // Parse writes its codes even when it fails, so it works on an expression of its own and expr
    // changes only on success. CopyFrom takes the code bytes alone and leaves the cursor and word
    // of expr.
    CSeqEventExpr parsed;
    if (text.GetLength() > 128 || !parsed.Parse(text.c_str(), m_patterns, withUnitEvents))
        return FALSE;
    expr.CopyFrom(parsed);
    return TRUE;
}

BOOL CSeqPageLogic::applyCondition(const CString& text)
{
    CSeqRuleText* rule = currentRule();
    if (!rule)
        return FALSE;
    CSeqStatement* st = rule->GetStatement();
    const CString up = upper(text);
    // Unit events are handled before the conversion because they may only stand alone. The test
    // for "+" and "*" comes first, so "!Timeout+Name1" reports the combination and not the
    // negation. "(Timeout)" passes and is stored as the single code 184.
    for (size_t i = 0; i < std::size(kUnitEventNames); ++i) {
        if (up.Find(kUnitEventNames[i]) < 0)
            continue;
        if (text.FindOneOf("+*") >= 0) {
            m_error = errUnitCombined;
            return FALSE;
        }
        if (text.Find('!') >= 0) {
            m_error = errUnitNegated;
            return FALSE;
        }
        // A unit event moves on by itself: the rule neither tags nor
        // discards.
        st->SetTagEvent(0);
        st->SetDiscard(0);
        st->GetCondition().SetSingleEvent(static_cast<BYTE>(180 + i));
        return TRUE;
    }
    CSeqEventExpr expr;
    if (!ConvertCondition(text, expr, TRUE)) {
        m_error = errGeneral;
        return FALSE;
    }
    st->GetCondition().CopyFrom(expr);
    return TRUE;
}

BOOL CSeqPageLogic::ApplyFieldText(const CString& source)
{
    CSeqStateText* state = current();
    // Without a state or region nothing happens, and m_error keeps its earlier value.
    if (!state || m_caret.region == Region::None)
        return FALSE;
    CSeqState* st = state->GetState();
    const CString text = trimmed(source);
    const int unit = m_caret.unit;
    BOOL ok = FALSE;
    // The general error is set in advance, so a branch that just breaks out reports it. Branches
    // with a more exact reason overwrite it, and success resets it to 0 at the end.
    m_error = errGeneral;
    switch (m_caret.region) {
    case Region::IfCondition:
        ok = applyCondition(text);
        break;
    case Region::ElseIfCondition:
        ok = applyCondition(text);
        break;
    case Region::CaptureCondition: {
        // A capture condition cannot wait for a timer, a counter or the timeout, so a text naming
        // one is refused with the general error before any conversion.
        const CString up = upper(text);
        bool unitEvent = false;
        for (const char* name : kUnitEventNames)
            unitEvent = unitEvent || up.Find(name) >= 0;
        CSeqEventExpr expr;
        if (!unitEvent && ConvertCondition(text, expr, FALSE)) {
            st->GetCaptureCondition().CopyFrom(expr);
            ok = TRUE;
        }
        break;
    }
    case Region::IfActions:
    case Region::ElseIfActions:
        if (CSeqRuleText* rule = currentRule()) {
            rule->SetAction(text.c_str());
            ok = TRUE;
        }
        break;
    case Region::IfTarget:
    case Region::ElseIfTarget:
        // The rule stores the number of the target state, not its index in m_texts. Names are
        // compared without regard to letter case, the first match wins, and an unknown name leaves
        // the rule as it was.
        if (CSeqRuleText* rule = currentRule())
            for (const auto& other : m_texts)
                if (text.CompareNoCase(other->GetStateName()) == 0) {
                    rule->GetStatement()->SetNextState(static_cast<BYTE>(other->GetStateNumber()));
                    ok = TRUE;
                    break;
                }
        break;
    case Region::StateActions:
        if (isStateActionName(text)) {
            // An action the state already has is not set again, but the call still counts as a
            // success.
            if (!state->HasAction(text.c_str()))
                state->SetAction(text.c_str());
            ok = TRUE;
        }
        break;
    case Region::WhileWords:
        // The typed text plays no part here: choosing these words stores code 132, and the Stop
        // words below store 130.
        st->GetCaptureCondition().SetSingleEvent(CSeqEventExpr::codeNothing);
        ok = TRUE;
        break;
    case Region::StopWords:
        st->GetCaptureCondition().SetSingleEvent(CSeqEventExpr::codeAnyEvent);
        ok = TRUE;
        break;
    case Region::ExternalBits: {
        // One to eight characters, each 0 or 1, are accepted, so the result fits a byte: "101"
        // gives 5 and eight ones give 255.
        if (text.IsEmpty() || text.GetLength() > 8 || text.SpanIncluding("01") != text)
            break;
        st->SetExternalBitsValue(static_cast<BYTE>(std::strtoul(text.c_str(), nullptr, 2)));
        ok = TRUE;
        break;
    }
    case Region::CounterValue: {
        if (text.IsEmpty() || text.SpanIncluding("0123456789") != text)
            break;
        // The length is tested first, so strtol sees six digits at most and cannot overflow. The
        // value 262143 itself is accepted.
        if (text.GetLength() > 6 || std::strtol(text.c_str(), nullptr, 10) > 262143) {
            m_error = errCounterRange;
            break;
        }
        st->SetCounterText(unit, text);
        ok = TRUE;
        break;
    }
    case Region::CounterCondition: {
        CSeqEventExpr expr;
        if (!ConvertCondition(text, expr, FALSE))
            break;
        DWORD word = 0;
        int error = 0;
        // Here the builder serves as a check: its word is not kept, and its error code becomes
        // m_error. The codes are stored only when it accepts them.
        if (!CSeqTermBuilder::BuildCounterEvent(expr, word, error)) {
            m_error = error;
            break;
        }
        st->GetCounterCondition(unit).CopyFrom(expr);
        ok = TRUE;
        break;
    }
    case Region::TimerValue:
    case Region::TimerUnit: {
        // Value and unit are checked as a pair, the edited half from the text and the other from
        // the state. With the value 100, changing the unit from "ms" to "sec" gives 100 sec, above
        // the limit of 71.5, so the stored pair stays as it was. A missing half fails with the
        // general error.
        const bool value = m_caret.region == Region::TimerValue;
        const CString valueText = value ? text : st->GetTimerValueText(unit);
        const CString unitText = value ? st->GetTimerUnitText(unit) : text;
        if (valueText.IsEmpty() || unitText.IsEmpty())
            break;
        if (!TimerValueInRange(valueText, unitText)) {
            m_error = errTimerRange;
            break;
        }
        st->SetTimer(unit, valueText, unitText);
        ok = TRUE;
        break;
    }
    default:
        break;
    }
    if (ok) {
        m_error = 0;
        modified();
    }
    return ok;
}

BOOL CSeqPageLogic::DeleteField()
{
    CSeqStateText* state = current();
    if (!state)
        return FALSE;
    // Each failing branch returns before modified(), so the callback runs only when something was
    // deleted.
    switch (m_caret.region) {
    case Region::IfActions:
    case Region::ElseIfActions: {
        CSeqRuleText* rule = currentRule();
        if (!rule)
            return FALSE;
        const CSeqStatement* st = rule->GetStatement();
        if (!st->GetTagEvent() && !st->GetDiscard())
            return FALSE;
        rule->ClearAction("Tag_Event");
        rule->ClearAction("Discard");
        break;
    }
    case Region::ActionKeyword:
        if (!state->HasAction(m_caret.keyword.c_str()))
            return FALSE;
        state->ClearAction(m_caret.keyword.c_str());
        break;
    case Region::ElseIfWords:
        if (!state->RemoveElseIf(m_elseIf))
            return FALSE;
        // The index pointed to the removed rule, and after the removal it could name the rule that
        // followed it.
        m_elseIf = -1;
        break;
    default:
        return FALSE;
    }
    modified();
    return TRUE;
}

// ---------------------------------------------------------------------------
// Commands

int CSeqPageLogic::AddState(IPageUi& ui)
{
    if (GetStateTextCount() >= kMaxStates) {
        platform::ShowMessageBox("Maximum number of available states is 32 ", "Over Flow", MB_OK | MB_ICONERROR);
        return -1;
    }
    int number = m_sequencer.GetFreeStateNumber();
    // If the free number equals the count, the new state simply continues the numbering.
    // Otherwise, for example with number 2 free among three states, the user is asked, and a
    // negative answer cancels.
    if (number != m_sequencer.GetStateCount()) {
        number = ui.AskStateIndex(number);
        if (number < 0)
            return -1;
    }
    CSeqState* added = m_sequencer.AddStateNumbered(number);
    if (!added)
        return -1;
    auto text = std::make_unique<CSeqStateText>(added);
    text->SetRenderer(this);
    // The text goes to the end of the list, which fits as long as the sequencer also adds its new
    // state last. The result is this index, not the state number.
    m_texts.push_back(std::move(text));
    m_current = GetStateTextCount() - 1;
    modified();
    return m_current;
}

BOOL CSeqPageLogic::AddElseIf()
{
    CSeqStateText* state = current();
    if (!state)
        return FALSE;
    if (state->GetElseIfCount() >= CSeqState::kMaxStatements) {
        platform::ShowMessageBox("You cannot have more than 10 Else If statements per state",
                                 "Else If Over Flow Alert ", MB_OK | MB_ICONERROR);
        return FALSE;
    }
    if (!state->AddElseIf())
        return FALSE;
    modified();
    return TRUE;
}

BOOL CSeqPageLogic::IsLinked(int number) const
{
    for (int i = 0; i < m_sequencer.GetStateCount(); ++i) {
        const CSeqState* state = m_sequencer.GetState(i);
        // Rules of a state that lead back to itself do not count: they disappear together with it.
        if (state->GetNumber() == number)
            continue;
        if (state->GetIfStatement().GetNextState() == number)
            return TRUE;
        for (int r = 0; r < state->GetStatementCount(); ++r)
            if (state->GetStatement(r)->GetNextState() == number)
                return TRUE;
    }
    return FALSE;
}

BOOL CSeqPageLogic::canRemoveCurrent() const
{
    CSeqStateText* state = current();
    if (!state)
        return FALSE;
    const int number = state->GetStateNumber();
    // Shared by deleting and cutting, so both obey the same two rules: the state numbered 0 stays,
    // and so does a state that a rule elsewhere leads to. The user is told the reason here, so
    // callers just return.
    if (number == 0) {
        platform::ShowMessageBox("You cannot delete State0", "Delete Alert", MB_OK | MB_ICONERROR);
        return FALSE;
    }
    if (IsLinked(number)) {
        platform::ShowMessageBox("You cannot delete linked states", "Delete Alert", MB_OK | MB_ICONERROR);
        return FALSE;
    }
    return TRUE;
}

void CSeqPageLogic::removeCurrent()
{
    // Callers must have passed canRemoveCurrent, because the index is not checked here. The text
    // goes before the state it was built on, so it never refers to a state that is gone.
    const int index = m_current;
    m_texts.erase(m_texts.begin() + index);
    m_sequencer.RemoveStateAt(index);
    // The state that moved up becomes current, or the new last one: after removing index 2 of
    // three, min(2, 1) gives 1. The region is set to StateName, so another Delete again concerns a
    // whole state.
    m_current = std::min(index, GetStateTextCount() - 1);
    m_caret.region = Region::StateName;
    modified();
}

BOOL CSeqPageLogic::deleteState()
{
    // The refusals come before the question, so nobody is asked to confirm a deletion that cannot
    // happen.
    if (!canRemoveCurrent())
        return FALSE;
    const CString question =
        FormatString("You are about to delete %s\n\n Are you sure?", current()->GetStateName().c_str());
    if (platform::ShowMessageBox(question.c_str(), "Delete Alert", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return FALSE;
    removeCurrent();
    return TRUE;
}

BOOL CSeqPageLogic::Delete()
{
    // The caret decides what is deleted: on the name or the action part the whole state, after a
    // question; on rule actions, an action name or the Else If words only that part, without one.
    // Other regions delete nothing.
    switch (m_caret.region) {
    case Region::StateName:
    case Region::StateActions:
        return deleteState();
    case Region::IfActions:
    case Region::ElseIfActions:
    case Region::ActionKeyword:
    case Region::ElseIfWords:
        return DeleteField();
    default:
        return FALSE;
    }
}

BOOL CSeqPageLogic::DeleteAll()
{
    if (platform::ShowMessageBox("You are about to delete all states\n\n Are you sure?", "Delete Alert",
                                 MB_YESNO | MB_ICONQUESTION) != IDYES)
        return FALSE;
    // The texts are cleared before the states they were built on. State 0 is added again so that
    // the sequencer is not left empty, and Rebuild then makes its text and resets the caret.
    m_texts.clear();
    m_sequencer.RemoveAllStates();
    m_sequencer.AddStateNumbered(0);
    Rebuild();
    modified();
    return TRUE;
}

CString CSeqPageLogic::FindMissingTarget() const
{
    // Targets are state numbers, so they are looked up by number and not by index. IsLinked keeps
    // linked states from being deleted, but PasteState does not check where the rules of a pasted
    // state lead. The first missing target is reported, and an empty text means that all exist.
    auto missing = [&](int number) { return m_sequencer.FindState(number) < 0; };
    for (int i = 0; i < m_sequencer.GetStateCount(); ++i) {
        const CSeqState* state = m_sequencer.GetState(i);
        const int target = state->GetIfStatement().GetNextState();
        if (missing(target))
            return FormatString("The If rule of State%d goes to State%d, which does not exist.\n\nChoose an existing "
                                "state for it.",
                                state->GetNumber(), target);
        for (int r = 0; r < state->GetStatementCount(); ++r) {
            const int next = state->GetStatement(r)->GetNextState();
            if (missing(next))
                return FormatString("Else If rule %d of State%d goes to State%d, which does not exist.\n\nChoose "
                                    "an existing state for it.",
                                    r + 1, state->GetNumber(), next);
        }
    }
    return "";
}


// ---------------------------------------------------------------------------
// Clipboard

BOOL CSeqPageLogic::CopyState()
{
    const CSeqStateText* state = current();
    if (!state)
        return FALSE;
    const CSeqState& model = *state->GetState();
    platform::ClipboardBytes image(model.GetImageSize());
    // A byte count that differs from the image size ends the copy before the clipboard is touched,
    // so its earlier content survives.
    if (model.WriteImage(image.data(), static_cast<UINT>(image.size())) != image.size())
        return FALSE;
    return platform::GetClipboard().SetData(kClipboardFormat, image) ? TRUE : FALSE;
}

BOOL CSeqPageLogic::CutState()
{
    // Unlike deleteState this asks no question, since the state can be pasted back. The copy needs
    // the state in place, so it comes before the removal.
    if (!canRemoveCurrent())
        return FALSE;
    // A state that did not reach the clipboard is not removed: it would be
    // lost.
    if (!CopyState())
        return FALSE;
    removeCurrent();
    return TRUE;
}

EPaste CSeqPageLogic::PasteState()
{
    platform::IClipboard& clipboard = platform::GetClipboard();
    if (!clipboard.HasFormat(kClipboardFormat))
        return EPaste::NoData;
    const std::optional<platform::ClipboardBytes> data = clipboard.GetData(kClipboardFormat);
    // The content can change between the two calls, so a missing block is treated like a missing
    // format.
    if (!data)
        return EPaste::NoData;
    if (GetStateTextCount() >= kMaxStates) {
        platform::ShowMessageBox("Maximum number of available states is 32 ", "Over Flow", MB_OK | MB_ICONERROR);
        return EPaste::Full;
    }
    // Pasting takes the count as the number and never asks. If the numbers have gaps it can be in
    // use: with states 0, 1 and 3 the count is 3, and the result is NumberTaken, without a
    // message.
    const int number = m_sequencer.GetStateCount();
    if (m_sequencer.FindState(number) >= 0)
        return EPaste::NumberTaken;
    // Any process can put a block under the format: it is read into a
    // state of its own first, so that a damaged one changes nothing.
    CSeqState probe(number);
    // The image size is a 32-bit value, so a larger block is capped instead of having its length
    // cut to the low bits.
    const UINT size = static_cast<UINT>(std::min<size_t>(data->size(), 0xFFFFFFFFu));
    if (!probe.ReadImage(data->data(), size)) {
        platform::ShowMessageBox(kPasteDamagedMessage, "Paste", MB_OK | MB_ICONERROR);
        return EPaste::Damaged;
    }
    CSeqState* added = m_sequencer.AddStateNumbered(number);
    if (!added)
        return EPaste::NumberTaken;
    // The same bytes were just read into the probe without error, so the result is not tested
    // again.
    added->ReadImage(data->data(), size);
    auto text = std::make_unique<CSeqStateText>(added);
    text->SetRenderer(this);
    m_texts.push_back(std::move(text));
    // Unlike AddState this leaves m_current alone: the pasted state is last in the list but does
    // not become the current one.
    modified();
    return EPaste::Pasted;
}

} // namespace seqpage
