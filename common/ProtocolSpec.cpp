/*
 * Cuts a message into packet fields and keeps the attribute, option, format and direction tables
 * that decoding looks things up in. Field reads end in ReadField, which limits the length to the
 * data left, gets a shared attribute copy from KeepFieldReference, adds the bits to the packet and
 * moves the cursor. KeepFieldReference first searches a small array without a lock, then a map
 * under m_RefsLock, and makes a copy only when both miss. m_FieldRefs owns the copies while the
 * map and the array merely point to them, so Clean must empty all three together.
 */
#include "common/ProtocolSpec.h"

#include "common/AdvAnlzTools.h"
#include "common/ProtocolPacket.h"
#include "common/StreamString.h"
#include "platform/Archive.h"

#include <algorithm>
#include <bit>
#include <utility>
#include <new>

namespace {

// The generic attributes of the base, for every spec.
const SSpecFieldAttr& unexpectedFieldAttr()
{
    // Built once, on the first call, and shared from then on. The nominal length is 0, so a read
    // of this id without an explicit length takes no bits; callers pass one, such as RestOfData.
    static const SSpecFieldAttr attr(CProtocolSpec::UnexpectedFieldId, "Unexpeced Field", "Unexpeced",
                                     "Unexpeced Field", 0, 0, 0, 0xFFFFFFFFu);
    return attr;
}

const SSpecFieldAttr& fixedPatternAttr()
{
    static const SSpecFieldAttr attr(CProtocolSpec::FixedPatternFieldId, "Fixed Pattern", "fixed", "Fixed Pattern",
                                     0, 0, 0, 0xFFFFFFFFu);
    return attr;
}

} // namespace

// --- SSpecFieldAttr ----------------------------------------------------------------

SSpecFieldAttr::SSpecFieldAttr() = default;

// The members first get their in-class defaults and are then overwritten, so operator= is the one
// place that lists what a copy takes over.
SSpecFieldAttr::SSpecFieldAttr(const SSpecFieldAttr& other)
{
    *this = other;
}

SSpecFieldAttr::SSpecFieldAttr(WORD fieldId, const CString& name, const CString& abbr, const CString& description,
                               DWORD startBit, DWORD length)
    : m_wFieldId(fieldId),
      m_dwStartBit(startBit),
      m_dwLength(length),
      m_dwMinLength(length),
      m_dwMaxLength(length),
      m_strName(name),
      m_strAbbr(abbr),
      m_strDescription(description)
{
}

SSpecFieldAttr::SSpecFieldAttr(WORD fieldId, const CString& name, const CString& abbr, const CString& description,
                               DWORD startBit, DWORD length, DWORD minLength)
    : SSpecFieldAttr(fieldId, name, abbr, description, startBit, length)
{
    // Clamped to keep minimum <= length: a length of 8 with a minLength of 16 gives a minimum of
    // 8.
    m_dwMinLength = std::min(minLength, length);
}

SSpecFieldAttr::SSpecFieldAttr(WORD fieldId, const CString& name, const CString& abbr, const CString& description,
                               DWORD startBit, DWORD length, DWORD minLength, DWORD maxLength)
    : SSpecFieldAttr(fieldId, name, abbr, description, startBit, length)
{
    // These two lines replace the equal limits set by the delegated constructor. With length 16,
    // minLength 0 and maxLength 4, the limits become 0 and 16.
    m_dwMinLength = std::min(minLength, length);
    m_dwMaxLength = std::max(maxLength, length);
}

SSpecFieldAttr::~SSpecFieldAttr() = default;

SSpecFieldAttr& SSpecFieldAttr::operator=(const SSpecFieldAttr& other)
{
    // A member added to the struct must be copied here too, or the copy constructor and the kept
    // copies of the spec lose it.
    m_dwVersion = other.m_dwVersion;
    m_wFieldId = other.m_wFieldId;
    m_dwStartBit = other.m_dwStartBit;
    m_dwLength = other.m_dwLength;
    m_dwMinLength = other.m_dwMinLength;
    m_dwMaxLength = other.m_dwMaxLength;
    m_strName = other.m_strName;
    m_strAbbr = other.m_strAbbr;
    m_strDescription = other.m_strDescription;
    return *this;
}

// SLayoutKey and isRecentMatch compare the same five values. A value added to one of them has to
// be added to the others, or the kept copies no longer agree with this operator.
bool SSpecFieldAttr::operator==(const SSpecFieldAttr& other) const
{
    return m_wFieldId == other.m_wFieldId && m_dwStartBit == other.m_dwStartBit && m_dwLength == other.m_dwLength &&
           m_dwMinLength == other.m_dwMinLength && m_dwMaxLength == other.m_dwMaxLength;
}

// The order of the transfers is the format, so both branches must change together. The version
// takes no part: loading leaves m_dwVersion as it was.
void SSpecFieldAttr::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_wFieldId << m_strName << m_strAbbr << m_strDescription;
        ar << m_dwStartBit << m_dwLength << m_dwMinLength << m_dwMaxLength;
    } else {
        ar >> m_wFieldId >> m_strName >> m_strAbbr >> m_strDescription;
        ar >> m_dwStartBit >> m_dwLength >> m_dwMinLength >> m_dwMaxLength;
    }
}

HRESULT SSpecFieldAttr::Save(IStream* stream, int /*flags*/) const
{
    if (!stream)
        return E_POINTER;
    // Each later step runs only while the result is exactly S_OK, so a success code such as
    // S_FALSE ends the sequence as well. What was written before a failing step stays in the
    // stream.
    HRESULT hr = StreamWriteDword(stream, m_dwVersion);
    if (hr == S_OK)
        hr = StreamWriteWord(stream, m_wFieldId);
    if (hr == S_OK)
        hr = AfxAtlWriteString(stream, m_strName);
    if (hr == S_OK)
        hr = AfxAtlWriteString(stream, m_strAbbr);
    if (hr == S_OK)
        hr = AfxAtlWriteString(stream, m_strDescription);
    if (hr == S_OK)
        hr = StreamWriteDword(stream, m_dwStartBit);
    if (hr == S_OK)
        hr = StreamWriteDword(stream, m_dwLength);
    if (hr == S_OK)
        hr = StreamWriteDword(stream, m_dwMinLength);
    if (hr == S_OK)
        hr = StreamWriteDword(stream, m_dwMaxLength);
    return hr;
}

// Reads in the order Save writes. A failure part way leaves the members read so far changed, the
// texts not yet reached empty and the other members at their old values, so a failed attribute
// should not be used.
HRESULT SSpecFieldAttr::Load(IStream* stream)
{
    if (!stream)
        return E_POINTER;
    // A stored empty text is a string record of length 0, which leaves its
    // target as it is: empty the texts first so the loaded attribute is the
    // saved one.
    m_strName.Empty();
    m_strAbbr.Empty();
    m_strDescription.Empty();
    HRESULT hr = StreamReadDword(stream, m_dwVersion);
    if (hr == S_OK)
        hr = StreamReadWord(stream, m_wFieldId);
    if (hr == S_OK)
        hr = AfxAtlReadString(stream, m_strName);
    if (hr == S_OK)
        hr = AfxAtlReadString(stream, m_strAbbr);
    if (hr == S_OK)
        hr = AfxAtlReadString(stream, m_strDescription);
    if (hr == S_OK)
        hr = StreamReadDword(stream, m_dwStartBit);
    if (hr == S_OK)
        hr = StreamReadDword(stream, m_dwLength);
    if (hr == S_OK)
        hr = StreamReadDword(stream, m_dwMinLength);
    if (hr == S_OK)
        hr = StreamReadDword(stream, m_dwMaxLength);
    return hr;
}

// --- SFieldOption -------------------------------------------------------------------

SFieldOption::SFieldOption() = default;

SFieldOption::SFieldOption(const SFieldOption& other)
    : m_strName(other.m_strName),
      m_strAbbr(other.m_strAbbr),
      m_wOptionId(other.m_wOptionId),
      m_Lowest(other.m_Lowest),
      m_Highest(other.m_Highest)
{
}

// A single value is stored as a range whose two ends are equal, so Matches needs no case of its
// own for it.
SFieldOption::SFieldOption(const CString& name, WORD optionId, const CAdvAnlzData& value, const CString& abbr)
    : SFieldOption(name, optionId, value, value, abbr)
{
}

SFieldOption::SFieldOption(const CString& name, WORD optionId, const CAdvAnlzData& lowest,
                           const CAdvAnlzData& highest, const CString& abbr)
    : m_strName(name), m_strAbbr(abbr.IsEmpty() ? name : abbr), m_wOptionId(optionId), m_Lowest(lowest),
      m_Highest(highest)
{
}

SFieldOption& SFieldOption::operator=(const SFieldOption& other)
{
    m_strName = other.m_strName;
    m_strAbbr = other.m_strAbbr;
    m_wOptionId = other.m_wOptionId;
    m_Lowest = other.m_Lowest;
    m_Highest = other.m_Highest;
    return *this;
}

BOOL SFieldOption::Matches(const CAdvAnlzData& value) const
{
    // Both ends belong to the range: 4..7 holds 4 and 7 but not 8. A range entered with its ends
    // swapped matches nothing.
    return m_Lowest <= value && value <= m_Highest;
}

// --- SFieldOptionList ---------------------------------------------------------------

SFieldOptionList::~SFieldOptionList()
{
    for (SFieldOption* option : m_Options)
        delete option;
}

int SFieldOptionList::AddOptionRange(const CString& name, WORD optionId, const CAdvAnlzData& lowest,
                                     const CAdvAnlzData& highest, const CString& abbr)
{
    // The list owns the new option from here on and deletes it in its destructor, so pointers to
    // options end with the list.
    return static_cast<int>(m_Options.Add(new SFieldOption(name, optionId, lowest, highest, abbr)));
}

int SFieldOptionList::AddOption(const CString& name, WORD optionId, const CAdvAnlzData& value, const CString& abbr)
{
    return AddOptionRange(name, optionId, value, value, abbr);
}

// --- CProtocolSpec ------------------------------------------------------------------

CProtocolSpec::CProtocolSpec()
{
    // A base constructor runs the base's own InitDirections; see the top of
    // the header for specs with other directions.
    CProtocolSpec::InitDirections();
}

CProtocolSpec::~CProtocolSpec()
{
    // Named with its class because an override in a derived spec can no longer run at this point.
    // Clean leaves its containers empty, so a derived destructor that has already called it causes
    // no second delete.
    CProtocolSpec::Clean();
}

int CProtocolSpec::InterpretPacketData(const CByteArray& bytes, CProtocolPacket& packet, int flag)
{
    // The temporary data lives only until this call returns, so an implementation must not keep a
    // reference to it or a cursor over it.
    return InterpretPacketData(CAdvAnlzData(bytes), packet, flag);
}

CString CProtocolSpec::GetFieldDescription(WORD fieldId, const CAdvAnlzData* /*value*/) const
{
    // The lookup is virtual, so a derived spec that answers for its own ids gets their
    // descriptions without overriding this method.
    const SSpecFieldAttr* attr = GetDefaultFieldAttr(fieldId);
    return attr ? attr->m_strDescription : CString();
}

CString CProtocolSpec::GetFieldOptionName(WORD fieldId, const CAdvAnlzData& value) const
{
    const SFieldOption* option = GetFieldOption(fieldId, value);
    return option ? option->m_strName : CString();
}

CString CProtocolSpec::GetFieldOptionAbbr(WORD fieldId, const CAdvAnlzData& value) const
{
    const SFieldOption* option = GetFieldOption(fieldId, value);
    return option ? option->m_strAbbr : CString();
}

const SSpecFieldAttr* CProtocolSpec::GetDefaultFieldAttr(WORD fieldId) const
{
    if (fieldId == UnexpectedFieldId)
        return &unexpectedFieldAttr();
    if (fieldId == FixedPatternFieldId)
        return &fixedPatternAttr();
    // The end of the chain: an id passed on by a derived spec that is not one of the base's two
    // has no attribute, and ReadNextField then adds nothing.
    return nullptr;
}

const CFieldOptionArray* CProtocolSpec::GetFieldOptions(WORD fieldId) const
{
    // Stops at the first list with the id, unlike GetFieldOption, which goes through all of them.
    // GetNumberOfFieldOptions therefore counts the first list only.
    for (const SFieldOptionList* list : m_OptionLists) {
        if (list && list->m_wFieldId == fieldId)
            return &list->m_Options;
    }
    return nullptr;
}

int CProtocolSpec::GetNumberOfFieldOptions(WORD fieldId) const
{
    const CFieldOptionArray* options = GetFieldOptions(fieldId);
    return options ? static_cast<int>(options->GetSize()) : 0;
}

const SFieldOption* CProtocolSpec::GetFieldOption(WORD fieldId, const CAdvAnlzData& value) const
{
    const SFieldOption* match = nullptr;
    for (const SFieldOptionList* list : m_OptionLists) {
        if (!list || list->m_wFieldId != fieldId)
            continue;
        for (const SFieldOption* option : list->m_Options) {
            if (option && option->Matches(value)) {
                match = option;
                // Ends the search of this list only; the outer loop goes on, so a later list can
                // override an earlier one. If the first list names 0..255 and a second names 5,
                // the value 5 gets the second name and 6 the first.
                break;
            }
        }
    }
    return match;
}

void CProtocolSpec::AddFieldOptionList(SFieldOptionList* list)
{
    // A null list is ignored. The list must come from new and be added once only, since Clean
    // deletes every entry.
    if (list)
        m_OptionLists.Add(list);
}

int CProtocolSpec::AddFormat(BYTE formatId, const CString& name)
{
    m_FormatIds.Add(formatId);
    // Names are indexed by id, while m_FormatIds keeps the order of addition. Adding id 3 first
    // gives one id but four name slots, with 0 to 2 empty. Adding an id again lists it twice and
    // replaces its name.
    m_FormatNames.SetAtGrow(formatId, name);
    return static_cast<int>(m_FormatIds.GetSize());
}

BYTE CProtocolSpec::GetAvailableFormats(CByteArray& formats) const
{
    formats.Copy(m_FormatIds);
    return static_cast<BYTE>(m_FormatIds.GetSize());
}

CString CProtocolSpec::GetFormatName(BYTE formatId) const
{
    // An id below the size that was never added falls in a gap and gives an empty name as well.
    return formatId < m_FormatNames.GetSize() ? m_FormatNames[formatId] : CString();
}

int CProtocolSpec::AddDirection(BYTE directionId, const CString& name)
{
    m_DirectionIds.Add(directionId);
    // Stored as in AddFormat: the name at index id, the id at the end of its own list.
    m_DirectionNames.SetAtGrow(directionId, name);
    return static_cast<int>(m_DirectionIds.GetSize());
}

BYTE CProtocolSpec::GetAvailableDirections(CByteArray& directions) const
{
    directions.Copy(m_DirectionIds);
    return static_cast<BYTE>(m_DirectionIds.GetSize());
}

CString CProtocolSpec::GetDirectionName(BYTE directionId) const
{
    return directionId < m_DirectionNames.GetSize() ? m_DirectionNames[directionId] : CString();
}

void CProtocolSpec::ClearDirections()
{
    // The base constructor has already added its three directions. A derived constructor that adds
    // its own without clearing first would list ids 0 to 2 twice.
    m_DirectionIds.RemoveAll();
    m_DirectionNames.RemoveAll();
}

void CProtocolSpec::InitDirections()
{
    AddDirection(0, "M --> S");
    AddDirection(1, "M <-- S");
    AddDirection(2, "M <-> S");
}

const SSpecFieldAttr* CProtocolSpec::GetFieldReference(const SSpecFieldAttr& attr, KeptCopyMatch match)
{
    return KeepFieldReference(attr, attr.m_dwStartBit, attr.m_dwLength, match);
}

INT_PTR CProtocolSpec::GetNumberOfFieldReferences() const
{
    // The lock covers only the reading of the size; another thread may add a copy before the
    // caller uses the number.
    std::lock_guard<std::mutex> guard(m_RefsLock);
    return m_FieldRefs.GetSize();
}

size_t CProtocolSpec::SLayoutHash::operator()(const SLayoutKey& key) const noexcept
{
    // Mixes in all five values of the key, with products wrapping at the width of size_t. The last
    // step folds high bits into the low ones, so that a table choosing buckets by low bits also
    // sees them.
    size_t h = key.id;
    for (DWORD part : {key.startBit, key.length, key.minLength, key.maxLength})
        h = h * 0x9E3779B97F4A7C15ull + part;
    return h ^ (h >> 29);
}

const SSpecFieldAttr* CProtocolSpec::KeepFieldReference(const SSpecFieldAttr& attr, DWORD startBit, DWORD length,
                                                        KeptCopyMatch match)
{
    const WORD id = attr.m_wFieldId;
    // Compares texts only. Both users have matched the layout beforehand, one by isRecentMatch and
    // the other by the map's key.
    const auto textsMatch = [&](const SSpecFieldAttr* kept) {
        switch (match) {
        case KeptCopyMatch::Layout:
            return true;
        case KeptCopyMatch::LayoutAndName:
            return kept->m_strName == attr.m_strName;
        case KeptCopyMatch::LayoutAndDescription:
            return kept->m_strDescription == attr.m_strDescription;
        case KeptCopyMatch::LayoutAndTexts:
            return kept->m_strName == attr.m_strName && kept->m_strAbbr == attr.m_strAbbr &&
                   kept->m_strDescription == attr.m_strDescription;
        }
        // Reached only for a value outside the enumeration; nothing matches then, so each such
        // request makes a new copy.
        return false;
    };
    // Start bit and length come from the parameters, the limits from the attribute. A field cut
    // short by the end of the data thus gets a copy of its own, whose length may lie below its
    // minimum.
    const SLayoutKey key{id, startBit, length, attr.m_dwMinLength, attr.m_dwMaxLength};
    // The set of recent copies the layout goes to: the top bits of id,
    // start bit and length multiplied by a large odd number, so that the
    // fields of one message, which differ in all three by small steps,
    // spread over the sets.
    static_assert((kRecentSets & (kRecentSets - 1)) == 0 && kRecentSets > 1);
    constexpr int kSetBits = std::countr_zero(kRecentSets);
    // Shifting the start bit by 40 drops its top 8 bits. That can only put more layouts in one
    // set, never give a wrong hit, because isRecentMatch compares the full values.
    const ULONGLONG mixed = ((static_cast<ULONGLONG>(startBit) << 40) ^ (static_cast<ULONGLONG>(length) << 20) ^ id) *
                            0x9E3779B97F4A7C15ull;
    // With 512 sets kSetBits is 9, so the shift by 55 leaves 0 to 511. The last set begins at
    // entry 511 * 4 = 2044 and ends at 2047, the last one of the array.
    const size_t setIndex = static_cast<size_t>(mixed >> (64 - kSetBits));
    std::atomic<const SSpecFieldAttr*>* const set = &m_RecentRefs[setIndex * kRecentWays];
    const auto isRecentMatch = [&](const SSpecFieldAttr* recent) {
        return recent && recent->m_wFieldId == id && recent->m_dwStartBit == startBit &&
               recent->m_dwLength == length && recent->m_dwMinLength == attr.m_dwMinLength &&
               recent->m_dwMaxLength == attr.m_dwMaxLength && textsMatch(recent);
    };

    for (size_t way = 0; way < kRecentWays; ++way) {
        // The acquire pairs with the release in remember: whoever sees the pointer also sees the
        // finished copy behind it. A hit returns without touching the lock.
        if (const SSpecFieldAttr* recent = set[way].load(std::memory_order_acquire); isRecentMatch(recent))
            return recent;
    }

    // Another thread may have made the same copy since the search above missed. Searching the map
    // again under the lock keeps one matching copy from being made twice.
    std::lock_guard<std::mutex> guard(m_RefsLock);

    // A copy found or made goes into the set's first free way, else in
    // place of the one entered longest ago.
    const auto remember = [&](const SSpecFieldAttr* kept) {
        // Relaxed loads are enough here because the ways are written only under the lock, which
        // this thread holds. Two threads that miss together may enter one copy in two ways, which
        // merely uses up a way.
        size_t way = 0;
        while (way < kRecentWays && set[way].load(std::memory_order_relaxed))
            ++way;
        // A full set is replaced in turn: ways 0, 1, 2, 3, then 0 again. The BYTE counter wraps
        // from 255 to 0 without breaking the turn, because 256 is a multiple of 4; another number
        // of ways must also divide 256.
        if (way == kRecentWays)
            way = m_RecentVictim[setIndex]++ % kRecentWays;
        set[way].store(kept, std::memory_order_release);
    };
    // Creates an empty list for a new layout. If the copy below then fails, the empty list stays
    // behind and a later request simply finds nothing in it.
    std::vector<SSpecFieldAttr*>& sameLayout = m_RefsByLayout[key];
    for (SSpecFieldAttr* kept : sameLayout) {
        if (textsMatch(kept)) {
            remember(kept);
            return kept;
        }
    }
    // Nothing is entered when memory runs out, so every kept entry is a
    // real copy.
    auto* copy = new (std::nothrow) SSpecFieldAttr(attr);
    if (!copy)
        return nullptr;
    // Only start bit and length differ from the given attribute. They must be set before remember
    // publishes the copy, since readers without the lock take it as unchanging.
    copy->m_dwStartBit = startBit;
    copy->m_dwLength = length;
    // The kept copies are ordered by descending id: a new copy goes after
    // the last of its id.
    SSpecFieldAttr* const* at = std::partition_point(
        m_FieldRefs.begin(), m_FieldRefs.end(), [id](const SSpecFieldAttr* kept) { return kept->m_wFieldId >= id; });
    // With ids 2006, 2005, 2005 kept, a new 2006 goes in at index 1 and a new 2005 at index 3. The
    // search relies on this order, so nothing may be inserted elsewhere.
    m_FieldRefs.InsertAt(at - m_FieldRefs.begin(), copy);
    sameLayout.push_back(copy);
    remember(copy);
    return copy;
}

void CProtocolSpec::Clean()
{
    {
        // The lock does not cover pointers already handed out. No decoding may be running, and no
        // packet may use its attributes afterwards.
        std::lock_guard<std::mutex> guard(m_RefsLock);
        for (std::atomic<const SSpecFieldAttr*>& recent : m_RecentRefs)
            recent.store(nullptr, std::memory_order_relaxed);
        // The map and the recent entries hold the same pointers as m_FieldRefs without owning
        // them, so they are emptied before the copies are deleted.
        m_RefsByLayout.clear();
        for (SSpecFieldAttr* attr : m_FieldRefs)
            delete attr;
        m_FieldRefs.RemoveAll();
    }
    // Option lists have no lock: they are meant to be filled during construction and only read
    // until here. Deleting a list deletes its options.
    for (SFieldOptionList* list : m_OptionLists)
        delete list;
    m_OptionLists.RemoveAll();
}

// Only references are held, so data and packet must outlive the cursor. The packet's length is
// asked for once; a field added by other means later leaves the cursor behind.
SFieldCursor::SFieldCursor(const CAdvAnlzData& data, CProtocolPacket& packet)
    : data(data), packet(packet), startBit(packet.GetPacketLength())
{
}

BYTE CProtocolSpec::AddNextField(const CAdvAnlzData& data, CProtocolPacket& packet, WORD fieldId,
                                 FieldByteOrder order, ULONGLONG* number)
{
    // A new cursor each time finds its start from the packet's length, so single steps can follow
    // one another without shared state. It does not move a cursor the caller may hold, so one
    // decoding should not mix the two ways.
    SFieldCursor cursor(data, packet);
    return ReadNextField(cursor, fieldId, order, number);
}

BYTE CProtocolSpec::AddNextField(const CAdvAnlzData& data, CProtocolPacket& packet, WORD fieldId, DWORD length,
                                 FieldByteOrder order, ULONGLONG* number)
{
    SFieldCursor cursor(data, packet);
    return ReadNextField(cursor, fieldId, length, order, number);
}

BYTE CProtocolSpec::ReadNextField(SFieldCursor& cursor, WORD fieldId, FieldByteOrder order, ULONGLONG* number)
{
    // Cleared before the lookup, because ReadField writes the number only after a field was added
    // and an unknown id never gets that far.
    if (number)
        *number = 0;
    const SSpecFieldAttr* defaults = GetDefaultFieldAttr(fieldId);
    return defaults ? ReadField(cursor, *defaults, defaults->m_dwLength, order, number) : 0;
}

BYTE CProtocolSpec::ReadNextField(SFieldCursor& cursor, WORD fieldId, DWORD length, FieldByteOrder order,
                                  ULONGLONG* number)
{
    if (number)
        *number = 0;
    const SSpecFieldAttr* defaults = GetDefaultFieldAttr(fieldId);
    // The given length replaces the nominal one and is not checked against the attribute's minimum
    // and maximum.
    return defaults ? ReadField(cursor, *defaults, length, order, number) : 0;
}

BYTE CProtocolSpec::ReadNamedField(SFieldCursor& cursor, const SSpecFieldAttr& attr, DWORD length, ULONGLONG* number)
{
    // Matching by layout alone would return the first copy made for this position and length, and
    // a field could then show another item's name.
    return ReadFieldMatching(cursor, attr, length, KeptCopyMatch::LayoutAndName, FieldBytesAsCaptured, number);
}

BYTE CProtocolSpec::ReadFieldMatching(SFieldCursor& cursor, const SSpecFieldAttr& attr, DWORD length,
                                      KeptCopyMatch match, FieldByteOrder order, ULONGLONG* number)
{
    if (number)
        *number = 0;
    return ReadField(cursor, attr, length, order, number, match);
}

BYTE CProtocolSpec::ReadField(SFieldCursor& cursor, const SSpecFieldAttr& defaults, DWORD length,
                              FieldByteOrder order, ULONGLONG* number, KeptCopyMatch match)
{
    // A packet holds at most CAdvAnlzPacket::MaxFields fields: a field it
    // cannot take is not read, and its last field holds all that is left.
    const int held = cursor.packet.GetNumberOfFields();
    // Position 0 tells the caller that nothing was added; cursor and number stay as they are.
    if (held >= CAdvAnlzPacket::MaxFields)
        return 0;
    const DWORD startBit = cursor.startBit;
    // The comparison keeps the unsigned subtraction from wrapping: with 20 bits of data and the
    // cursor at 24, 0 bits are left rather than a huge number.
    const DWORD left = cursor.data.GetLength() > startBit ? cursor.data.GetLength() - startBit : 0;
    // With one place free and 40 bits left, a field of 8 bits gives way to the rest field, while
    // one of 40 or more is read normally. The nested call asks for RestOfData, which is never less
    // than what is left, so it cannot come back here.
    if (held == CAdvAnlzPacket::MaxFields - 1 && length < left) {
        const SSpecFieldAttr* rest = GetDefaultFieldAttr(GetRestFieldId());
        // The call names the base class to bypass overrides: the base always answers its own id,
        // so rest is never null below.
        if (!rest)
            rest = CProtocolSpec::GetDefaultFieldAttr(UnexpectedFieldId);
        // The decoding ends here: its callers get no value to go on with.
        return ReadField(cursor, *rest, RestOfData, FieldBytesAsCaptured, nullptr, KeptCopyMatch::Layout);
    }
    // RestOfData is the largest DWORD, so it comes down to all bits left. At the end of the data 0
    // bits are taken, and the field is still added.
    const DWORD taken = std::min(length, left);
    const SSpecFieldAttr* kept = KeepFieldReference(defaults, startBit, taken, match);
    BYTE position = 0;
    DWORD stored = 0;
    ULONGLONG value = 0;
    if (taken <= 64) {
        // Up to 64 bits go through a number: no bit string is cut out of
        // the data and moved into the field.
        value = cursor.data.GetBitsValue(startBit, taken);
        stored = taken;
        // A field of up to 8 bits is at most one byte, so there is nothing to reverse.
        if (order == FieldBytesReversed && taken > 8) {
            const DWORD count = (taken + 7) / 8;
            // The swap moves the used bytes to the top and the shift brings them down again. For
            // 16 bits with value 0x1234, count is 2, the swap gives 0x3412000000000000 and the
            // shift by 48 gives 0x3412. As count is 2 to 8, the shift stays between 48 and 0.
            value = __builtin_bswap64(value) >> (8 * (8 - count));
            stored = count * 8;
        }
        position = cursor.packet.AddNumberField(value, static_cast<unsigned char>(stored), kept);
    } else {
        CAdvAnlzData bits = cursor.data.GetBits(startBit, length);
        // Reversed before the number is taken, so that number reflects the stored byte order, as
        // in the short branch.
        if (order == FieldBytesReversed)
            bits = CAdvAnlzTools().RevertByteOrder(bits);
        stored = bits.GetLength();
        // Converted only when asked for, and before the next call moves the bits away.
        value = number ? bits.Cast64Bits() : 0;
        position = cursor.packet.AddField(std::move(bits), kept);
    }
    // When the packet refused the field, the cursor stays where it was and number keeps the 0 its
    // caller set.
    if (position) {
        // Moves by the bits stored, which keeps the cursor equal to the packet's length, the same
        // start a new cursor would find.
        cursor.startBit += stored;
        if (number)
            *number = value;
    }
    return position;
}
