/*
 * Works out what the performance and expression pages show and store, as plain functions that keep
 * no state of their own. The event functions edit an expression as text, token by token, while the
 * list functions match entries to condition codes and write a choice back as a parsed condition
 * plus a renamed variable. The easy-page functions build a fresh page from a kind's measurement
 * rows and the settings' selected items. The record functions write an expression to the clipboard
 * layout and read it back.
 */
#include "app/projects/capture/PerfPageRules.h"

#include "app/analysis/PAExpressionList.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/projects/capture/AnalPASettings.h"

#include <cmath>
#include <cstring>

namespace perfpage {

namespace {

// The bus events the lists offer, by their position in the bus-event table
// (the end of a packet, a disconnect and the OTG events are not counted).
constexpr int kOfferedBusEvents[] = {1, 2, 3, 5, 6, 7};

bool isOperator(char c)
{
    return c == '(' || c == ')' || c == '+' || c == '-' || c == '*' || c == '/';
}

} // namespace

// The bus-event values here are 64 plus the table position, so position 1 gives 65.
// EventListEntries uses the event's own number instead, so a value from one list must not be
// looked up in the other.
std::vector<SEventEntry> EventDialogEntries(const CSeqEventExpr::PatternNames& names)
{
    std::vector<SEventEntry> entries;
    for (int i = 0; i < 8; ++i)
        entries.push_back({names[static_cast<size_t>(i)], i});
    const auto& events = CSeqEventExpr::GetBusEvents();
    for (int position : kOfferedBusEvents)
        entries.push_back({events[static_cast<size_t>(position)].name, 64 + position});
    return entries;
}

bool ExpectsOperand(const CString& text)
{
    if (text.IsEmpty())
        return true;
    const char last = text[text.GetLength() - 1];
    return last == '+' || last == '*';
}

bool AppendEvent(CString& text, const CString& event)
{
    if (!ExpectsOperand(text) || event.IsEmpty())
        return false;
    text += event;
    return true;
}

bool AppendOr(CString& text)
{
    if (ExpectsOperand(text))
        return false;
    text += "+";
    return true;
}

// Repeated calls take "IN+OUT" to "IN+", then to "IN", then to an empty text, which comes back
// unchanged.
CString RemoveLastToken(const CString& text)
{
    if (text.IsEmpty())
        return text;
    int length = text.GetLength();
    if (isOperator(text[length - 1]))
        return text.Left(length - 1);
    while (length > 0 && !isOperator(text[length - 1]))
        --length;
    return text.Left(length);
}

bool CanAcceptEventText(const CString& text)
{
    return !ExpectsOperand(text);
}

std::vector<SEventEntry> EventListEntries(const CSeqEventExpr::PatternNames& names, bool counter)
{
    std::vector<SEventEntry> entries;
    for (int i = 0; i < 8; ++i)
        entries.push_back({names[static_cast<size_t>(i)], i});
    const auto& events = CSeqEventExpr::GetBusEvents();
    for (int position : kOfferedBusEvents) {
        const SSeqBusEvent& event = events[static_cast<size_t>(position)];
        entries.push_back({event.name, CSeqEventExpr::codeFirstBusEvent + event.number});
    }
    if (counter)
        entries.push_back({"Protocol_Error", CSeqEventExpr::codeProtocolError});
    entries.push_back({kTextExpressionEntry, kExpressionMarker});
    return entries;
}

SCurrentEntry CurrentEntry(const CSeqEventExpr& condition, const std::vector<SEventEntry>& entries)
{
    SCurrentEntry current;
    // A second code before the end mark makes this a compound condition, which no single event
    // entry can show.
    if (condition.GetCode(1) != CSeqEventExpr::codeEnd) {
        current.expression = true;
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].value == kExpressionMarker)
                current.index = static_cast<int>(i);
        return current;
    }
    const int code = condition.GetCode(0);
    // The first match wins. The marker is excluded so that a single code equal to it cannot select
    // the text-expression entry; without a match the index stays -1.
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].value == code && code != kExpressionMarker) {
            current.index = static_cast<int>(i);
            break;
        }
    return current;
}

int VariableSlot(bool counter, int n)
{
    return counter ? n : n + 4;
}

// Entry "IN" gives "IN_Count" for a counter. For an expression the entry text is ignored and
// counter n = 0 becomes "Counter1".
CString VariableName(bool counter, int n, const CString& entryText, bool expression)
{
    if (expression) {
        CString name;
        name.Format(counter ? "Counter%d" : "Timer%d", n + 1);
        return name;
    }
    return entryText + (counter ? "_Count" : "_Time");
}

CSeqEventExpr::PatternNames PatternNamesOf(const CAnalPrjSettings& settings)
{
    CSeqEventExpr::PatternNames names;
    for (int i = 0; i < 8; ++i)
        names[static_cast<size_t>(i)] = settings.m_capturePatterns.GetName(i);
    return names;
}

void ApplyChoice(CAnalPrjSettings& settings, bool counter, int n, const CString& text, bool expression)
{
    // Only 0 to 3 are taken: counter 4 would name slot 4, which belongs to timer 0.
    if (n < 0 || n > 3)
        return;
    auto& conditions = counter ? settings.m_counterConditions : settings.m_timerConditions;
    conditions[static_cast<size_t>(n)].Parse(text, PatternNamesOf(settings));
    settings.m_expressions.SetVariableName(VariableSlot(counter, n), VariableName(counter, n, text, expression));
}

SScale ChooseScaleMode(DWORD mode, WORD current)
{
    SScale scale;
    scale.mode = mode;
    switch (mode) {
    case 1:
        scale.value = current;
        break;
    case 3:
        scale.value = 100;
        scale.fieldEnabled = true;
        break;
    default:
        scale.value = 0;
        break;
    }
    return scale;
}

std::optional<WORD> ScaleValueFromNumber(double number)
{
    // An infinity or NaN would reach the integer conversion below as NaN, and that conversion is
    // undefined.
    if (!std::isfinite(number))
        return std::nullopt;
    // The remainder by 2 to the power 32 first brings a huge number into integer range. 65537.9
    // becomes 65537 and then 1, -1 becomes 65535, and 65536 gives nothing because its low half is
    // zero.
    const double truncated = std::trunc(number);
    // The low 16 bits of the integer, as a 32-bit conversion keeps them.
    const auto whole = static_cast<long long>(std::fmod(truncated, 4294967296.0));
    const WORD value = static_cast<WORD>(whole & 0xFFFF);
    if (value == 0)
        return std::nullopt;
    return value;
}

std::vector<SExpressionLine> ExpressionLines(const CPAExpressionList& list)
{
    std::vector<SExpressionLine> lines;
    for (int i = 0; i < list.GetExpressionCount(); ++i) {
        const CString text = list.GetExpressionText(i);
        // A rejected text gets no line, so a line's position can differ from its expression's
        // index: with expression 1 of 0 to 2 rejected, the lines carry 0 and 2.
        if (list.ValidateExpression(text) < 0)
            continue;
        SExpressionLine line;
        const CString name = list.GetExpressionName(i);
        line.text = name.IsEmpty() ? text : name + ": " + text;
        line.index = i;
        line.enabled = list.CheckExpression(text) > 0;
        line.checked = list.IsExpressionEnabled(i) != 0;
        lines.push_back(line);
    }
    return lines;
}

// An index absent from the checks, such as one ExpressionLines skipped, stays disabled after the
// first loop. A repeated index keeps its last check.
void TakeExpressionChecks(CPAExpressionList& list, const std::vector<std::pair<int, bool>>& checks)
{
    for (int i = 0; i < list.GetExpressionCount(); ++i)
        list.SetExpressionEnabled(i, 0);
    for (const auto& [index, checked] : checks)
        list.SetExpressionEnabled(index, checked ? 1 : 0);
}

namespace {

SEasyPage easyRows(int kind)
{
    SEasyPage page;
    page.kind = kind;
    for (const CAnalPASettings::SMeasurement& row : CAnalPASettings::GetMeasurements(kind)) {
        page.rows.push_back(row.name);
        page.items.push_back(row.item);
    }
    page.checked.assign(page.rows.size(), false);
    page.enabled.assign(page.rows.size(), true);
    return page;
}

// With no row checked, every row stays open to choice. With row 1 of three checked, rows 0 and 2
// are disabled until it is unchecked.
void disableUnchecked(SEasyPage& page)
{
    bool any = false;
    for (bool checked : page.checked)
        any = any || checked;
    for (size_t i = 0; i < page.rows.size(); ++i)
        page.enabled[i] = !any || page.checked[i];
}

CString formulaLine(int kind, size_t row)
{
    const auto& rows = CAnalPASettings::GetMeasurements(kind);
    return row < rows.size() ? CString(rows[row].formula) + "\r\n" : CString();
}

} // namespace

SEasyPage EasyPageFromSettings(const CAnalPASettings& settings)
{
    SEasyPage page = easyRows(settings.m_nCategory);
    // The outer loop follows the selection order, so the last selected item that is found sets the
    // formula; an identifier the kind lacks checks no row.
    for (DWORD selected : settings.m_selectedItems)
        for (size_t row = 0; row < page.items.size(); ++row)
            if (page.items[row] == selected) {
                page.formula = formulaLine(page.kind, row);
                page.checked[row] = true;
            }
    disableUnchecked(page);
    return page;
}

bool ChooseEasyKind(CAnalPASettings& settings, int kind)
{
    if (kind < 0 || kind >= CAnalPASettings::kCategories || kind == settings.m_nCategory)
        return false;
    // The stored identifiers were picked from the old kind's rows, so they are dropped together
    // with it.
    settings.m_selectedItems.clear();
    settings.m_nCategory = static_cast<BYTE>(kind);
    return true;
}

SEasyPage EasyItemsChanged(CAnalPASettings& settings, const std::vector<bool>& checked, int currentRow)
{
    SEasyPage page = easyRows(settings.m_nCategory);
    settings.m_selectedItems.clear();
    for (size_t row = 0; row < page.rows.size() && row < checked.size(); ++row)
        if (checked[row]) {
            page.checked[row] = true;
            settings.m_selectedItems.push_back(page.items[row]);
        }
    disableUnchecked(page);
    page.formula = formulaLine(page.kind, currentRow < 0 ? 0 : static_cast<size_t>(currentRow));
    return page;
}

} // namespace perfpage

namespace expspage {

namespace {

// Writes the lowest byte first, whatever the machine's own order: 300 becomes 2C 01 00 00.
void putDword(std::vector<BYTE>& out, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

DWORD getDword(const std::vector<BYTE>& in, size_t at)
{
    DWORD value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<DWORD>(in[at + static_cast<size_t>(i)]) << (8 * i);
    return value;
}

} // namespace

DWORD TextColour(const CPAExpressionList& list, const CString& text)
{
    return list.ValidateExpression(text) < 0 ? kColourInvalid : kColourValid;
}

std::vector<BYTE> EncodeRecord(const CString& name, const CString& text)
{
    const auto n = static_cast<DWORD>(name.GetLength());
    const auto e = static_cast<DWORD>(text.GetLength());
    std::vector<BYTE> record;
    // The 17 counts the tag byte and four 4-byte fields. Name "A" and text "B+C" give 21 bytes:
    // the text length sits at offset 10, the text at 14 and the reserved field at 17.
    record.reserve(n + e + 17);
    record.push_back(kRecordTag);
    putDword(record, n + e + 17);
    putDword(record, n);
    const char* nameBytes = name;
    record.insert(record.end(), nameBytes, nameBytes + n);
    putDword(record, e);
    const char* textBytes = text;
    record.insert(record.end(), textBytes, textBytes + e);
    putDword(record, 0);
    return record;
}

ERecord DecodeRecord(const std::vector<BYTE>& block, CString& name, CString& text)
{
    if (block.empty() || block[0] != kRecordTag)
        return ERecord::otherTag;
    // Every length is checked against the block before it is used: a record
    // any program may have put there must not read past it.
    const size_t size = block.size();
    if (size < 9)
        return ERecord::damaged;
    const size_t total = getDword(block, 1);
    const size_t n = getDword(block, 5);
    // The test of n must come first, as otherwise size - 9 - n could wrap round to a large
    // unsigned number. The 4 is the text length's own field.
    if (n > size - 9 || size - 9 - n < 4)
        return ERecord::damaged;
    const size_t e = getDword(block, 9 + n);
    // The total covers the reserved field too, so total > size catches a block cut off behind the
    // text. A block longer than its record is accepted.
    if (e > size - 13 - n || total != n + e + 17 || total > size)
        return ERecord::damaged;
    name = CString(reinterpret_cast<const char*>(block.data()) + 9, static_cast<int>(n));
    text = CString(reinterpret_cast<const char*>(block.data()) + 13 + n, static_cast<int>(e));
    return ERecord::ok;
}

// The division counts the full pages and the + 1 adds the page after them, so 0 rows still take
// one page and 120 rows take 3.
int PrintedPageCount(int gridRows)
{
    return gridRows / kRowsPerPage + 1;
}

} // namespace expspage
