/*
 * Converts between PID patterns and sets of packet types. LoadItems classifies the stored pattern,
 * lists types of that kind and marks those it matches; Confirm goes the other way, merging the
 * marked PIDs into one pattern. An 'X' accepts both bit values, so a merged pattern can take types
 * nobody marked, which Confirm reports. The kind found by ClassifyPattern is kept in the object
 * and shared by later calls.
 */
#include "app/sequencer/PacketTypeSelection.h"

#include "common/ConvertBases.h"

namespace {

// Types of each kind listed at full and low speed; the others list them all.
constexpr int kFullSpeedDataTypes = 2;
// Both limits take the first entries of a kind in Types(), so they depend on that table's order.
constexpr int kFullSpeedHandshakeTypes = 3;

bool matches(const CString& pattern, int pid)
{
    return CConvertBases::Match(pattern, CPacketTypeSelection::PidText(pid)) != FALSE;
}

bool fullOrLowSpeed(int speed)
{
    return speed == 1 || speed == 2;
}

} // namespace

const std::vector<CPacketTypeSelection::SType>& CPacketTypeSelection::Types()
{
    // List items keep pointers into this table, which is why it is static and constant. Reordering
    // it changes the lists and what the speed limits let through.
    static const std::vector<SType> types = {
        {KindData, "Data0", 3},      {KindData, "Data1", 11},     {KindData, "Data2", 7},
        {KindData, "MData", 15},     {KindHandshake, "ACK", 2},   {KindHandshake, "NAK", 10},
        {KindHandshake, "Stall", 14}, {KindHandshake, "NYet", 6}, {KindHandshake, "ERR", 12},
    };
    return types;
}

CString CPacketTypeSelection::PidText(int pid)
{
    if (pid < 0 || pid > 15)
        return CString();
    CString text;
    for (int bit = 3; bit >= 0; --bit)
        text += ((pid >> bit) & 1) ? '1' : '0';
    return text;
}

int CPacketTypeSelection::ClassifyPattern(const CString& pattern)
{
    // Data is tried first, so a pattern that fits both kinds, such as "XX1X" (Data0 0011 and ACK
    // 0010), counts as data.
    for (Kind kind : {KindData, KindHandshake})
        for (const SType& type : Types())
            if (type.kind == kind && matches(pattern, type.pid))
                return m_nKind = kind;
    return m_nKind;
}

std::vector<CPacketTypeSelection::SItem> CPacketTypeSelection::itemsOf(int kind, int count)
{
    std::vector<SItem> items;
    for (const SType& type : Types())
        if (type.kind == kind && static_cast<int>(items.size()) < count)
            items.push_back({&type, false});
    return items;
}

CString CPacketTypeSelection::PatternOfPids(const std::vector<int>& pids)
{
    if (pids.empty())
        return CString();
    // Comparing with the first PID is enough: if two PIDs differ in a bit, at least one of them
    // differs from the first there. ACK 0010, NAK 1010 and Stall 1110 give differing 1100 and the
    // pattern "XX10".
    int differing = 0;
    for (int pid : pids)
        differing |= pid ^ pids.front();
    CString pattern = PidText(pids.front());
    // A first PID outside 0 to 15 has no text, and SetAt below needs four characters.
    if (pattern.IsEmpty())
        return pattern;
    for (int bit = 3; bit >= 0; --bit)
        if ((differing >> bit) & 1)
            pattern.SetAt(3 - bit, 'X');
    return pattern;
}

CString CPacketTypeSelection::patternOf(const std::vector<SItem>& items)
{
    std::vector<int> pids;
    for (const SItem& item : items)
        if (item.marked)
            pids.push_back(item.type->pid);
    return PatternOfPids(pids);
}

CString CPacketTypeSelection::BuildPattern() const
{
    return patternOf(m_items);
}

CString CPacketTypeSelection::NarrowToFullSpeed(const CString& pattern)
{
    // This also changes the object's stored kind when the pattern matches a type.
    const int kind = ClassifyPattern(pattern);
    std::vector<SItem> items;
    if (kind == KindData)
        items = itemsOf(KindData, kFullSpeedDataTypes);
    else if (kind == KindHandshake)
        items = itemsOf(KindHandshake, kFullSpeedHandshakeTypes);
    for (SItem& item : items)
        item.marked = matches(pattern, item.type->pid);
    const CString narrowed = patternOf(items);
    if (!narrowed.IsEmpty())
        return narrowed;
    // Reached when no allowed type matches: "0111" (Data2) is data but neither Data0 nor Data1, so
    // the result is "0011".
    return PidText(kind == KindData ? 3 : 2);
}

void CPacketTypeSelection::GetMatchingPids(const CString& pattern, DWORD* table) const
{
    for (const SType& type : Types())
        if (matches(pattern, type.pid))
            table[type.pid] = 1;
}

void CPacketTypeSelection::LoadItems()
{
    ClassifyPattern(m_pattern);
    const bool narrow = fullOrLowSpeed(m_nSpeed);
    // A pattern that matches nothing keeps the kind of an earlier classification, so that kind's
    // list appears with no marks. The counts 4 and 5 are all the types of each kind.
    if (m_nKind == KindData)
        m_items = itemsOf(KindData, narrow ? kFullSpeedDataTypes : 4);
    else if (m_nKind == KindHandshake)
        m_items = itemsOf(KindHandshake, narrow ? kFullSpeedHandshakeTypes : 5);
    else
        m_items.clear();
    for (SItem& item : m_items)
        item.marked = matches(m_pattern, item.type->pid);
}

const char* CPacketTypeSelection::GetCaption() const
{
    switch (m_nKind) {
    case KindData:
        return "Data Packet Types";
    case KindHandshake:
        return "Handshake Packet Types";
    default:
        return "";
    }
}

void CPacketTypeSelection::setAllMarks(bool mark)
{
    for (SItem& item : m_items)
        item.marked = mark;
}

CPacketTypeSelection::SConfirmation CPacketTypeSelection::Confirm() const
{
    SConfirmation result;
    result.pattern = BuildPattern();
    if (result.pattern.IsEmpty()) {
        result.refused = true;
        return result;
    }
    CString lines;
    for (size_t i = 0; i < m_items.size(); ++i) {
        const SItem& item = m_items[i];
        // Only listed items are tested. ACK, NAK and Stall give "XX10", which also matches NYet
        // (0110): with the full list that is an overlap, but at full speed NYet is not listed and
        // no warning arises.
        const bool taken = item.marked || matches(result.pattern, item.type->pid);
        if (!item.marked && taken)
            result.overlap = true;
        if (taken) {
            CString line;
            // The number is the item's position in the list, counted from 0, not its PID.
            line.Format("%d - ", static_cast<int>(i));
            lines += line + item.type->text + "\n";
        }
    }
    if (result.overlap)
        result.warning = "Your selection automatically includes these packets: \n\n" + lines + "\n Do you want to proceed?";
    return result;
}
