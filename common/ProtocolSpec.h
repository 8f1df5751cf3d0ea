// The decoder framework's spec side: what a protocol decoder knows about its
// protocol.
//
//   SSpecFieldAttr   the description of one field kind (id, names, lengths)
//                    and, with its start bit filled in, of one occurrence
//   SFieldOption     a named value, or named range of values, of a field
//   SFieldOptionList the options of one field
//   CProtocolSpec    the base of every decoder spec
//
// Every decoder of the suite is a pair: a spec (derived from CProtocolSpec)
// that turns raw data into fields, and a packet (derived from
// CProtocolPacket, common/ProtocolPacket.h) holding the fields of one
// decoded message. A concrete spec:
// 1. is a process-wide single object: derive it from
//    CSingleProtocolSpec<CMySpec>, which gives the static GetInstance
//    (creates it on first use) and KillInstance (the suite never calls it,
//    so specs live until the process ends);
// 2. fills its option lists (AddFieldOptionList) and its formats
//    (AddFormat) in its constructor, and keeps the base's directions unless
//    it overrides InitDirections (then its constructor calls
//    ClearDirections() and InitDirections(): a base constructor only ever
//    runs the base's own InitDirections);
// 3. owns a block of field ids with static tables of their default
//    attributes and names, from which GetDefaultFieldAttr (passing other
//    ids on to the base), GetNumberOfLayerFields, GetLayerFieldId and
//    GetLayerFieldName answer;
// 4. in InterpretPacketData cleans the packet, reads the fields from the
//    front of the data one after another (AddNextField does one step: the
//    default attribute with its start bit set to the bits already read, the
//    next bits, the field added with the spec's kept copy of the attribute),
//    records protocol errors with the packet's AddPError and returns nonzero
//    when there were none.
// Field ids are 16-bit and unique in the whole suite; the base owns 2005
// (an unexpected field) and 2006 (a fixed pattern).
//
// Field limit: a packet holds CAdvAnlzPacket::MaxFields fields. The field
// reader, about to add a packet's last field while more data is left than
// that field takes, adds instead one field of the spec's rest field
// (GetRestFieldId, 2005 unless the spec names its own) holding all that is
// left; the packet is then full and every further read adds nothing.
//
// Threads: decoding is safe on several threads at once, through one spec or
// several. A decoding keeps its own state in the call (the cursor, its
// counts); the kept attribute copies the spec shares and grows are guarded
// by its lock, their recent-copy cache is read lock-free. Option lists,
// formats and directions are filled in the constructor and only read after.
#pragma once

#include "common/AdvAnlzData.h"
#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Stream.h"
#include "platform/Types.h"

#include <array>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

class CProtocolPacket;

// How the field reader stores a field of more than 8 bits: as captured
// (byte 0 lowest, the USB order), or with its bytes reversed, for fields
// that arrive most significant byte first.
enum FieldByteOrder : DWORD
{
    FieldBytesAsCaptured = 0,
    FieldBytesReversed = 1
};

// --- field attributes ------------------------------------------------------------

struct SSpecFieldAttr
{
    // Id 0, all numbers 0, texts empty.
    SSpecFieldAttr();
    SSpecFieldAttr(const SSpecFieldAttr& other);
    // Minimum and maximum equal to the length.
    SSpecFieldAttr(WORD fieldId, const CString& name, const CString& abbr, const CString& description,
                   DWORD startBit, DWORD length);
    // Maximum equal to the length; the minimum is never more than the length.
    SSpecFieldAttr(WORD fieldId, const CString& name, const CString& abbr, const CString& description,
                   DWORD startBit, DWORD length, DWORD minLength);
    // The minimum is never more and the maximum never less than the length.
    SSpecFieldAttr(WORD fieldId, const CString& name, const CString& abbr, const CString& description,
                   DWORD startBit, DWORD length, DWORD minLength, DWORD maxLength);
    virtual ~SSpecFieldAttr();

    SSpecFieldAttr& operator=(const SSpecFieldAttr& other);

    // Equal when id, start bit and the three lengths are equal; the texts
    // take no part.
    bool operator==(const SSpecFieldAttr& other) const;
    bool operator!=(const SSpecFieldAttr& other) const { return !(*this == other); }
    // By field id alone.
    bool operator<(const SSpecFieldAttr& other) const { return m_wFieldId < other.m_wFieldId; }
    bool operator>(const SSpecFieldAttr& other) const { return m_wFieldId > other.m_wFieldId; }
    // The strict comparison, or equality.
    bool operator<=(const SSpecFieldAttr& other) const { return *this < other || *this == other; }
    bool operator>=(const SSpecFieldAttr& other) const { return *this > other || *this == other; }

    // Archive form: 16-bit id, name, abbreviation, description (archive
    // strings), then start bit, length, minimum and maximum (32 bits each).
    void Serialize(CArchive& ar);

    // Stream form, little-endian: 32-bit version, 16-bit id, name,
    // abbreviation and description as stream strings (common/StreamString.h),
    // then start bit, length, minimum and maximum (32 bits each). Both return
    // the first failing transfer's result, else S_OK; the int is not used.
    // Load replaces all three texts (an empty stored text empties them).
    virtual HRESULT Save(IStream* stream, int flags = 0) const;
    virtual HRESULT Load(IStream* stream);

    DWORD m_dwVersion = 1;
    WORD m_wFieldId = 0;
    // Position of the field's first bit from the start of the packet's data.
    DWORD m_dwStartBit = 0;
    // Nominal length in bits; minLength <= length <= maxLength.
    DWORD m_dwLength = 0;
    DWORD m_dwMinLength = 0;
    // 0xFFFFFFFF for unbounded.
    DWORD m_dwMaxLength = 0;
    CString m_strName;         // "Fixed Pattern"
    CString m_strAbbr;         // "fixed"
    CString m_strDescription;  // a longer text
};

// --- field options ------------------------------------------------------------------

struct SFieldOption
{
    SFieldOption();
    SFieldOption(const SFieldOption& other);
    // A single value. An empty abbreviation takes the name.
    SFieldOption(const CString& name, WORD optionId, const CAdvAnlzData& value, const CString& abbr = CString());
    // A range lowest..highest (inclusive).
    SFieldOption(const CString& name, WORD optionId, const CAdvAnlzData& lowest, const CAdvAnlzData& highest,
                 const CString& abbr = CString());
    SFieldOption& operator=(const SFieldOption& other);

    // Nonzero when lowest <= value <= highest, compared as unsigned numbers
    // (values of different lengths compare by number).
    BOOL Matches(const CAdvAnlzData& value) const;

    CString m_strName;
    CString m_strAbbr;
    WORD m_wOptionId = 0;
    CAdvAnlzData m_Lowest;
    CAdvAnlzData m_Highest;
};

using CFieldOptionArray = CTypedPtrArray<CPtrArray, SFieldOption*>;

// The options of one field. Owns its options.
struct SFieldOptionList
{
    explicit SFieldOptionList(WORD fieldId = 0) : m_wFieldId(fieldId) {}
    ~SFieldOptionList();
    SFieldOptionList(const SFieldOptionList&) = delete;
    SFieldOptionList& operator=(const SFieldOptionList&) = delete;

    // Appends a new option named for the values lowest..highest (inclusive);
    // returns its index, the list's size before (0 for the first option).
    // An empty abbreviation takes the name.
    int AddOptionRange(const CString& name, WORD optionId, const CAdvAnlzData& lowest, const CAdvAnlzData& highest,
                       const CString& abbr = CString());
    // The same for a single value.
    int AddOption(const CString& name, WORD optionId, const CAdvAnlzData& value, const CString& abbr = CString());

    CFieldOptionArray m_Options;
    WORD m_wFieldId;
};

// --- the spec base ---------------------------------------------------------------------

// A decoding under way, for the field reader: the data, the packet, and the
// bit where the next field starts, which is the packet's length so far,
// kept here rather than summed again at every field.
struct SFieldCursor
{
    SFieldCursor(const CAdvAnlzData& data, CProtocolPacket& packet);

    // True while the data holds bits beyond the fields read.
    bool DataRemains() const { return startBit < data.GetLength(); }

    const CAdvAnlzData& data;
    CProtocolPacket& packet;
    DWORD startBit;
};

class CProtocolSpec : public CObject
{
public:
    // The ids of the base's own generic fields.
    static constexpr WORD UnexpectedFieldId = 2005;
    static constexpr WORD FixedPatternFieldId = 2006;
    // AddNextField: the rest of the data.
    static constexpr DWORD RestOfData = 0xFFFFFFFFu;

    CProtocolSpec();
    ~CProtocolSpec() override;
    CProtocolSpec(const CProtocolSpec&) = delete;
    CProtocolSpec& operator=(const CProtocolSpec&) = delete;

    // Rebuilds the packet from the data (see the top of this file); nonzero
    // when the data could be interpreted. The meaning of flag is the
    // concrete spec's; packets pass 0.
    virtual int InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int flag) = 0;
    // The same over all bits of the bytes. (A spec overriding the virtual
    // form brings this one back with a using-declaration.)
    int InterpretPacketData(const CByteArray& bytes, CProtocolPacket& packet, int flag);
    // A packet of the given format, asked for by the packet's
    // RestructBy(format); the suite's specs answer 0 and leave it as it is.
    virtual int GetSuggestedPacket(BYTE format, CProtocolPacket& packet) = 0;

    // The description of GetDefaultFieldAttr(id); empty when there is none.
    // The base does not use the value.
    virtual CString GetFieldDescription(WORD fieldId, const CAdvAnlzData* value) const;
    // Name / abbreviation of the option of the field whose range holds the
    // value; empty when none does.
    virtual CString GetFieldOptionName(WORD fieldId, const CAdvAnlzData& value) const;
    virtual CString GetFieldOptionAbbr(WORD fieldId, const CAdvAnlzData& value) const;
    // The spec's attribute of the field id, or null. The base answers for
    // 2005 and 2006; derived specs answer for their own block and pass
    // other ids on.
    virtual const SSpecFieldAttr* GetDefaultFieldAttr(WORD fieldId) const;
    // The field ids the spec can produce (its layer): their number, the id
    // at an index and the name of an id.
    virtual int GetNumberOfLayerFields() const = 0;
    virtual WORD GetLayerFieldId(int index) const = 0;
    virtual CString GetLayerFieldName(WORD fieldId) const = 0;

    // The options of the field (of the first list carrying its id), or null.
    const CFieldOptionArray* GetFieldOptions(WORD fieldId) const;
    // Their number; 0 when the field has none.
    int GetNumberOfFieldOptions(WORD fieldId) const;

    // The format ids in order of addition; returns their count.
    BYTE GetAvailableFormats(CByteArray& formats) const;
    // The format's name; empty for an id beyond the stored names.
    CString GetFormatName(BYTE formatId) const;
    // The same for directions.
    BYTE GetAvailableDirections(CByteArray& directions) const;
    CString GetDirectionName(BYTE directionId) const;

    // Which kept copy stands for an attribute: one equal to it (operator==:
    // id, start bit and the three lengths), or one whose name, description
    // or all three texts match as well, for decoders that give one id
    // texts of their own making (a name per port or per position, a
    // description per command).
    enum class KeptCopyMatch : BYTE
    {
        Layout,
        LayoutAndName,
        LayoutAndDescription,
        LayoutAndTexts
    };

    // The spec's own copy of an attribute that matches the given one, made
    // and kept on first request; it lives as long as the spec. Null only
    // when memory runs out.
    const SSpecFieldAttr* GetFieldReference(const SSpecFieldAttr& attr,
                                            KeptCopyMatch match = KeptCopyMatch::Layout);
    // The number of kept copies.
    INT_PTR GetNumberOfFieldReferences() const;

protected:
    // Deletes the kept attribute copies and the option lists with their
    // options.
    virtual void Clean();
    // Adds direction 0 "M --> S", 1 "M <-- S" and 2 "M <-> S".
    virtual void InitDirections();

    // The option that matches the value: in every list of the field, the
    // first option whose range holds it; when several lists carry the id,
    // the match of the last one wins. Null when none matches.
    const SFieldOption* GetFieldOption(WORD fieldId, const CAdvAnlzData& value) const;
    // Takes ownership of the list.
    void AddFieldOptionList(SFieldOptionList* list);

    // Appends the id and stores the name at index id; returns the new number
    // of ids.
    int AddFormat(BYTE formatId, const CString& name);
    int AddDirection(BYTE directionId, const CString& name);
    void ClearDirections();

    // One step of InterpretPacketData, the field reader: the default
    // attribute of the id with its start bit set to the packet's length so
    // far takes the next bits of data from there, as many as the attribute's
    // length (fewer, possibly none, when the data ends first), and the bits
    // are added as a field with the kept copy of the attribute, whose length
    // is the number of bits taken. With FieldBytesReversed a value of more
    // than 8 bits is stored with its bytes in reverse order. number, when
    // given, receives the value added as a number (its low 64 bits), for
    // the fields whose value decides how the message goes on. Returns the
    // sequence position of the new field; 0 when the id has no default
    // attribute or the packet holds no more fields (nothing is added then
    // and number is 0).
    BYTE AddNextField(const CAdvAnlzData& data, CProtocolPacket& packet, WORD fieldId,
                      FieldByteOrder order = FieldBytesAsCaptured, ULONGLONG* number = nullptr);
    // The same with a length decided by earlier fields (RestOfData: all
    // bits left).
    BYTE AddNextField(const CAdvAnlzData& data, CProtocolPacket& packet, WORD fieldId, DWORD length,
                      FieldByteOrder order = FieldBytesAsCaptured, ULONGLONG* number = nullptr);
    // The same steps for a decoding that reads field after field: the
    // field starts at the cursor, which then moves past it.
    BYTE ReadNextField(SFieldCursor& cursor, WORD fieldId, FieldByteOrder order = FieldBytesAsCaptured,
                       ULONGLONG* number = nullptr);
    BYTE ReadNextField(SFieldCursor& cursor, WORD fieldId, DWORD length, FieldByteOrder order = FieldBytesAsCaptured,
                       ULONGLONG* number = nullptr);
    // The same step for a field that takes an attribute of the decoder's
    // making rather than its id's default (the default named after the
    // item the field stands for, say), of length bits: its kept copy must
    // match the name as well, so that every name keeps a copy of its own.
    // A decoder that names fields so reads all fields of those ids this way.
    BYTE ReadNamedField(SFieldCursor& cursor, const SSpecFieldAttr& attr, DWORD length, ULONGLONG* number = nullptr);
    // The same with the texts the kept copy must match chosen.
    BYTE ReadFieldMatching(SFieldCursor& cursor, const SSpecFieldAttr& attr, DWORD length, KeptCopyMatch match,
                           FieldByteOrder order = FieldBytesAsCaptured, ULONGLONG* number = nullptr);
    // The id of the field that takes all that is left when a packet reaches
    // its last field (see the top of this file); the spec's GetDefaultFieldAttr
    // must answer it.
    virtual WORD GetRestFieldId() const { return UnexpectedFieldId; }

    CTypedPtrArray<CPtrArray, SFieldOptionList*> m_OptionLists;
    CByteArray m_FormatIds;
    CStringArray m_FormatNames;
    CByteArray m_DirectionIds;
    CStringArray m_DirectionNames;
    // The kept copies, ordered by descending field id, the copies of one id
    // in the order they were made. Guarded by m_RefsLock.
    CTypedPtrArray<CPtrArray, SSpecFieldAttr*> m_FieldRefs;

private:
    // The layout of a kept copy: what operator== compares.
    struct SLayoutKey
    {
        WORD id;
        DWORD startBit;
        DWORD length;
        DWORD minLength;
        DWORD maxLength;
        bool operator==(const SLayoutKey&) const = default;
    };
    struct SLayoutHash
    {
        size_t operator()(const SLayoutKey& key) const noexcept;
    };

    // GetFieldReference for the attribute with another start bit and
    // length, without building that attribute unless it is new.
    const SSpecFieldAttr* KeepFieldReference(const SSpecFieldAttr& attr, DWORD startBit, DWORD length,
                                             KeptCopyMatch match = KeptCopyMatch::Layout);
    // The field reader's step for a known default attribute.
    BYTE ReadField(SFieldCursor& cursor, const SSpecFieldAttr& defaults, DWORD length, FieldByteOrder order,
                   ULONGLONG* number, KeptCopyMatch match = KeptCopyMatch::Layout);

    mutable std::mutex m_RefsLock;
    // The kept copies by layout, each list in the order the copies were
    // made: an id may have a copy per position, so they are found by key.
    std::unordered_map<SLayoutKey, std::vector<SSpecFieldAttr*>, SLayoutHash> m_RefsByLayout;
    // The kept copies last found, in sets of a few ways chosen by a hash of
    // id, start bit and length: a decoder asks for the same few again and
    // again, and the ways keep layouts whose hashes meet from driving each
    // other out. Read without the lock: a copy is complete before it is
    // entered and never changes after. The way each set fills next once
    // full is kept under the lock.
    static constexpr size_t kRecentWays = 4;
    static constexpr size_t kRecentSets = 512;
    std::array<std::atomic<const SSpecFieldAttr*>, kRecentSets * kRecentWays> m_RecentRefs{};
    std::array<BYTE, kRecentSets> m_RecentVictim{};
};

// The single instance of a concrete spec:
//   class CMySpec : public CSingleProtocolSpec<CMySpec> { ... };
//   CMySpec* spec = CMySpec::GetInstance();
template <class TSpec>
class CSingleProtocolSpec : public CProtocolSpec
{
public:
    // The spec, created on first use.
    static TSpec* GetInstance()
    {
        std::lock_guard<std::mutex> guard(s_lock);
        if (!s_instance)
            s_instance = new TSpec;
        return s_instance;
    }
    // Deletes the spec; packets that still point to it must not be used.
    static void KillInstance()
    {
        std::lock_guard<std::mutex> guard(s_lock);
        delete s_instance;
        s_instance = nullptr;
    }

protected:
    CSingleProtocolSpec() = default;

private:
    static inline TSpec* s_instance = nullptr;
    static inline std::mutex s_lock;
};
