#include "decoders/seriallink/ATCommandSpec.h"

#include "decoders/seriallink/ATCommandTexts.h"

#include <algorithm>
#include <cstring>
#include <string>

IMPLEMENT_DYNAMIC(CATCommandPacket, CReqRespProtocolPacket)

namespace {

const CFieldBlock kFieldBlock(ATCommandFieldRows());

constexpr BYTE CR = 0x0D;
constexpr BYTE LF = 0x0A;

BYTE Upper(BYTE c)
{
    return c >= 'a' && c <= 'z' ? static_cast<BYTE>(c - 'a' + 'A') : c;
}

BYTE Lower(BYTE c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<BYTE>(c - 'A' + 'a') : c;
}

// How a response line is told.
enum class Match : BYTE
{
    Line,        // it is the text, in upper case
    LineOrRate,  // it is the text, or the text, a blank and a rate ("CONNECT 115200")
    Prefix       // it begins with the text, all in upper case or all in lower case
};

struct SResponseRow
{
    const char* text;
    Match match;
    WORD option;
    WORD format;
};

// NO CARRIER and NO DIALTONE have option numbers but no named value.
const SResponseRow kResponses[] = {
    {"OK", Match::Line, 281, 267},
    {"ERROR", Match::Line, 282, 268},
    {"RING", Match::Line, 283, 269},
    {"CONNECT", Match::LineOrRate, 292, 278},
    {"BUSY", Match::Line, 293, 279},
    {"NO CARRIER", Match::Line, 294, 280},
    {"NO DIALTONE", Match::Line, 295, 281},
    {"+CIEV:", Match::Prefix, 284, 270},
    {"+BINP:", Match::Prefix, 285, 271},
    {"+CLIP:", Match::Prefix, 286, 272},
    {"+BVRA:", Match::Prefix, 287, 273},
    {"+VGM:", Match::Prefix, 288, 274},
    {"+VGS:", Match::Prefix, 289, 275},
    {"+BSIR:", Match::Prefix, 290, 276},
    {"+CCWA:", Match::Prefix, 291, 277},
};

// The row of the response line of length characters, or null; line holds
// its first characters, at least the 12 a row compares.
const SResponseRow* MatchResponse(const BYTE* line, size_t length)
{
    for (const SResponseRow& row : kResponses) {
        const size_t n = std::strlen(row.text);
        if (length < n)
            continue;
        const auto same = [&](BYTE (*fold)(BYTE)) {
            for (size_t i = 0; i < n; ++i)
                if (line[i] != fold(static_cast<BYTE>(row.text[i])))
                    return false;
            return true;
        };
        const auto asIs = [](BYTE c) { return c; };
        switch (row.match) {
        case Match::Line:
            if (length == n && same(asIs))
                return &row;
            break;
        case Match::LineOrRate:
            if (same(asIs) && (length == n || (length > n + 1 && line[n] == ' ' && line[n + 1] >= '0' &&
                                               line[n + 1] <= '9')))
                return &row;
            break;
        case Match::Prefix:
            if (same(Upper) || same(Lower))
                return &row;
            break;
        }
    }
    return nullptr;
}

// The text a value of TextValue holds.
std::string TextOf(ULONGLONG value)
{
    std::string text;
    for (; value != 0; value >>= 8)
        text += static_cast<char>(value & 0xFF);
    return text;
}

} // namespace

// A decoding under way: where it reads, what it has chosen and counted.
struct CAdvAnlzATCommandSpec::SDecoding
{
    SDecoding(const CAdvAnlzData& data, CATCommandPacket& packet)
        : cursor(data, packet), packet(packet), end(data.GetLength())
    {
    }

    // The bit the next field starts at.
    DWORD At() const { return cursor.startBit; }
    // Character k from there; 0 at or beyond bit limit. A last octet of
    // fewer than 8 bits is read as the character its bits make.
    BYTE Char(DWORD k, DWORD limit) const
    {
        const DWORD bit = At() + 8 * k;
        return bit < limit ? cursor.data[bit / 8] : 0;
    }
    BYTE Char(DWORD k) const { return Char(k, end); }

    SFieldCursor cursor;
    CATCommandPacket& packet;
    const DWORD end;
    WORD format = AtNoFormat;
    bool multiple = false;
    int requestFields = 0;
    int responseFields = 0;
    bool commandMark = false;
    bool responseMark = false;
    bool afterCommandMark = false;
    // The packet's last field is taken.
    bool full = false;
};

// --- CAdvAnlzATCommandSpec ------------------------------------------------------------------

CAdvAnlzATCommandSpec::CAdvAnlzATCommandSpec() : CFieldBlockSpec(kFieldBlock)
{
    InitOptions();
    InitFormat();
    InitCommands();
}

CAdvAnlzATCommandSpec::~CAdvAnlzATCommandSpec() = default;

void CAdvAnlzATCommandSpec::InitOptions()
{
    for (const SOptionListRows& list : ATCommandOptionLists())
        AddFieldOptionList(NewOptionList(list));
}

void CAdvAnlzATCommandSpec::InitFormat()
{
    for (const SFormatRow& row : ATCommandFormatRows())
        AddATFormat(row.id, row.name);
}

void CAdvAnlzATCommandSpec::InitCommands()
{
    // A command's option is the command body of its text, its format the
    // one named "AT" and the text ("ATA" is held whole).
    const auto formatOf = [](const std::string& name) -> WORD {
        for (const SFormatRow& row : ATCommandFormatRows())
            if (name == row.name)
                return row.id;
        return 0;
    };
    for (const SOptionListRows& list : ATCommandOptionLists()) {
        if (list.fieldId != AtCommandBody)
            continue;
        for (const SOptionRow& row : list.rows) {
            const std::string text = TextOf(row.low);
            if (text == "ATA") {
                m_Answer = {true, row.number, formatOf(text)};
                continue;
            }
            // Letters of the basic set with at most one digit; D, the dial
            // command, reads its dial string after it.
            const bool letter = text[0] >= 'A' && text[0] <= 'Z' && text[0] != 'D';
            if (!letter || text.size() > 2 || (text.size() == 2 && (text[1] < '0' || text[1] > '9')))
                continue;
            SLetterCommand& command = m_Letters[static_cast<size_t>(text[0] - 'A')];
            SCommandIds& ids = text.size() == 1 ? command.bare : command.digits[static_cast<size_t>(text[1] - '0')];
            ids = {true, row.number, formatOf("AT" + text)};
        }
    }
}

int CAdvAnlzATCommandSpec::AddATFormat(WORD formatId, const CString& name)
{
    m_ATFormatIds.Add(formatId);
    m_FormatNames.SetAtGrow(formatId, name);
    return static_cast<int>(m_ATFormatIds.GetSize());
}

WORD CAdvAnlzATCommandSpec::GetAvailableATFormats(CWordArray& formats) const
{
    formats.Copy(m_ATFormatIds);
    return static_cast<WORD>(m_ATFormatIds.GetSize());
}

CString CAdvAnlzATCommandSpec::GetATFormatName(WORD formatId) const
{
    return formatId < m_FormatNames.GetSize() ? m_FormatNames[formatId] : CString();
}

int CAdvAnlzATCommandSpec::InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int /*flag*/)
{
    // A packet decoded again shows nothing of its earlier decoding: no
    // fields, counts, names, command list or format.
    StartDecoding(packet);
    auto* at = dynamic_cast<CATCommandPacket*>(&packet);
    if (!at)
        return 0;
    at->CleanListElement();
    at->SetATPacketFormat(AtNoFormat);
    if (data.GetLength() == 0)
        return 0;

    SDecoding d(data, *at);
    ReadElements(d);
    CheckProtocol(*at);
    at->SetNumberOfRequestFields(static_cast<BYTE>(d.requestFields));
    at->SetNumberOfResponseFields(static_cast<BYTE>(d.responseFields));
    at->SetHasResponse(0);
    if (d.afterCommandMark)
        at->SetRequestName("AT Command And AT Command Response");
    else if (d.commandMark)
        at->SetRequestName("AT Command");
    else if (d.responseMark)
        at->SetRequestName("AT Command Response");
    else
        at->SetRequestName("Unexpected Data");
    at->SetATPacketFormat(d.multiple ? static_cast<WORD>(AtFormatMultiple) : d.format);
    return 1;
}

void CAdvAnlzATCommandSpec::ReadElements(SDecoding& d)
{
    int passes = 0;
    while (!d.full && d.At() < d.end) {
        const BYTE c = d.Char(0);
        const BYTE next = d.Char(1);
        if (c == CR) {
            if (next == LF) {
                InterpretResponseBody(d);
                (d.commandMark ? d.afterCommandMark : d.responseMark) = true;
            } else {
                Append(d, AtCarriageReturn, 8);
            }
        } else if (c == '+' && next == '+' && d.Char(2) == '+') {
            Append(d, AtSwitchToCommandMode, 24);
            d.commandMark = true;
        } else if ((c == 'A' || c == 'a') && (next == 'T' || next == 't')) {
            if (Append(d, AtCommandPrefix, 16))
                ReadCommandBody(d);
            d.commandMark = true;
        } else if ((c == 'A' || c == 'a') && next == '/') {
            // Nothing after the "A/" belongs to it.
            Append(d, AtRepeatLastCommand, 16);
            d.commandMark = true;
        } else {
            ReadUnknownBody(d, d.end);
        }
        if (++passes >= 2)
            d.multiple = true;
    }
}

void CAdvAnlzATCommandSpec::ReadCommandBody(SDecoding& d)
{
    // A bare "AT" at the end of the data has no body.
    if (d.At() >= d.end)
        return;
    // The line runs to its first CR among the whole octets; a line without
    // one, or a CR right after the "AT", is unknown data to the end.
    DWORD cr = d.end;
    for (DWORD bit = d.At(); bit + 8 <= d.end; bit += 8) {
        if (d.cursor.data[bit / 8] == CR) {
            cr = bit;
            break;
        }
    }
    if (cr == d.end || cr == d.At())
        ReadUnknownBody(d, d.end);
    else
        InterpretCommandBody(d, cr + 8);
}

void CAdvAnlzATCommandSpec::InterpretCommandBody(SDecoding& d, DWORD end)
{
    int passes = 0;
    while (!d.full && d.At() < end) {
        const BYTE c = Upper(d.Char(0, end));
        // The letters of the basic set; the dial command and the commands
        // after a symbol are not read here, and like any character that
        // starts no command they make the rest of the line unknown.
        if (c >= 'A' && c <= 'Z' && c != 'D') {
            InterpretLetterCommand(d, end);
            if (!d.full && d.At() < end && d.Char(0, end) == CR)
                Append(d, AtCarriageReturn, 8);
        } else {
            ReadUnknownBody(d, end);
        }
        if (++passes >= 2)
            d.multiple = true;
    }
}

void CAdvAnlzATCommandSpec::InterpretLetterCommand(SDecoding& d, DWORD end)
{
    const BYTE letter = Upper(d.Char(0, end));
    const BYTE next = d.Char(1, end);
    if (letter == 'A') {
        if (next == '/') {
            Append(d, AtRepeatLastCommand, 16);
        } else if (next == 'T' || next == 't') {
            // The answer command written with its own prefix, or a new
            // prefix whose commands follow in the next passes.
            if (Upper(d.Char(2, end)) == 'A')
                RecordCommand(d, 24, m_Answer);
            else
                Append(d, AtCommandPrefix, 16);
        } else if (next == CR) {
            // The answer command, last of its line (the line "ATA").
            RecordCommand(d, 8, m_Answer);
        } else {
            ReadUnknownBody(d, end);
        }
        return;
    }
    const SLetterCommand& command = m_Letters[static_cast<size_t>(letter - 'A')];
    if (!command.bare.known) {
        ReadUnknownBody(d, end);
        return;
    }
    // At most one digit, one of the command's; any other character is left
    // for the next pass.
    if (next >= '0' && next <= '9' && command.digits[next - '0'].known)
        RecordCommand(d, 16, command.digits[next - '0']);
    else
        RecordCommand(d, 8, command.bare);
}

void CAdvAnlzATCommandSpec::InterpretResponseBody(SDecoding& d)
{
    // The whole octets end at whole; the bits of a last partial octet
    // follow.
    const DWORD whole = d.At() + ((d.end - d.At()) & ~7u);
    if (!Append(d, AtCarriageReturn, 8) || !Append(d, AtLineFeed, 8))
        return;
    // The line runs to the first CR among the whole octets; it is framed
    // when a whole LF follows that CR.
    const DWORD lineStart = d.At();
    DWORD cr = whole;
    for (DWORD bit = lineStart; bit + 8 <= whole; bit += 8) {
        if (d.cursor.data[bit / 8] == CR) {
            cr = bit;
            break;
        }
    }
    const SResponseRow* row = nullptr;
    if (cr + 16 <= whole && d.cursor.data[(cr + 8) / 8] == LF) {
        // The longest text a row compares is 12 characters.
        BYTE line[16];
        const size_t length = (cr - lineStart) / 8;
        for (size_t i = 0; i < std::min(length, std::size(line)); ++i)
            line[i] = d.cursor.data[lineStart / 8 + static_cast<DWORD>(i)];
        row = MatchResponse(line, length);
    }
    const auto unexpected = [&](DWORD bits) {
        if (!Append(d, AtUnexpectedResponse, bits))
            return false;
        d.packet.AddElementToList(AtUnexpectedResponse);
        d.format = AtFormatUnknownResponse;
        return true;
    };
    if (!row) {
        // Not a response the decoder knows: the whole octets left; the
        // bits of a partial octet are read as the next element.
        unexpected(whole > d.At() ? whole - d.At() : 0);
        return;
    }
    if (!Append(d, AtResponse, cr - lineStart, true))
        return;
    d.packet.AddElementToList(row->option);
    d.format = row->format;
    if (!Append(d, AtCarriageReturn, 8) || !Append(d, AtLineFeed, 8))
        return;
    // What follows the response in the packet, whole octets and then the
    // bits of a partial one, is unexpected.
    if (d.At() < whole && !unexpected(whole - d.At()))
        return;
    if (d.At() < d.end)
        unexpected(d.end - d.At());
}

void CAdvAnlzATCommandSpec::ReadUnknownBody(SDecoding& d, DWORD end)
{
    if (!Append(d, AtUnknownCommand, end - d.At()))
        return;
    d.packet.AddElementToList(AtUnknownCommand);
    d.format = AtFormatUnknownCommand;
}

void CAdvAnlzATCommandSpec::RecordCommand(SDecoding& d, DWORD bits, const SCommandIds& ids)
{
    if (!Append(d, AtCommandBody, bits))
        return;
    d.packet.AddElementToList(ids.option);
    d.format = ids.format;
}

bool CAdvAnlzATCommandSpec::Append(SDecoding& d, WORD fieldId, DWORD bits, bool response)
{
    if (d.full)
        return false;
    const DWORD left = d.end - d.At();
    bits = std::min(bits, left);
    if (d.packet.GetNumberOfFields() >= CAdvAnlzPacket::MaxFields - 1 && bits < left) {
        // The last field the packet holds takes the rest of the data.
        d.full = true;
        if (ReadNextField(d.cursor, AtUnknownCommand, left)) {
            ++d.requestFields;
            d.packet.AddElementToList(AtUnknownCommand);
            d.format = AtFormatUnknownCommand;
        }
        return false;
    }
    if (!ReadNextField(d.cursor, fieldId, bits)) {
        d.full = true;
        return false;
    }
    ++(response ? d.responseFields : d.requestFields);
    return true;
}

BYTE CAdvAnlzATCommandSpec::CheckProtocol(CATCommandPacket& packet) const
{
    const DWORD fields = packet.GetNumberOfFields();
    for (DWORD i = 1; i <= fields; ++i) {
        switch (packet.CProtocolPacket::GetFieldId(static_cast<BYTE>(i))) {
        case AtCommandPrefix:
            i = CheckProtocolCompleteOneAtCommand(packet, i);
            break;
        case AtSwitchToCommandMode:
        case AtRepeatLastCommand:
        case AtResponse:
        case AtCarriageReturn:
        case AtLineFeed:
            break;
        case AtUnknownDialParameters:
            packet.AddPError(AtErrorUnknownDial);
            break;
        default:
            packet.AddPError(AtErrorUnexpectedField);
            break;
        }
    }
    return 0;
}

DWORD CAdvAnlzATCommandSpec::CheckProtocolCompleteOneAtCommand(const CATCommandPacket& packet, DWORD index) const
{
    // Every command of the line after its prefix, each possibly with its
    // dial parameters.
    const auto id = [&](DWORD i) { return i <= 255 ? packet.CProtocolPacket::GetFieldId(static_cast<BYTE>(i)) : 0; };
    while (id(index + 1) == AtCommandBody) {
        ++index;
        if (id(index + 1) == AtDialParameters)
            ++index;
    }
    return index;
}

// --- CATCommandPacket ----------------------------------------------------------------------

CATCommandPacket::CATCommandPacket() : CReqRespProtocolPacket(CAdvAnlzATCommandSpec::GetInstance())
{
}

CATCommandPacket::CATCommandPacket(const CAdvAnlzData& data) : CATCommandPacket()
{
    RestructBy(data);
}

CATCommandPacket::CATCommandPacket(const CByteArray& bytes) : CATCommandPacket()
{
    RestructBy(CAdvAnlzData(bytes));
}

CATCommandPacket::CATCommandPacket(const CATCommandPacket& other) : CReqRespProtocolPacket(other)
{
    m_CommandList.Copy(other.m_CommandList);
    m_wATFormat = other.m_wATFormat;
}

CATCommandPacket& CATCommandPacket::operator=(const CATCommandPacket& other)
{
    if (this == &other)
        return *this;
    CReqRespProtocolPacket::operator=(other);
    m_CommandList.Copy(other.m_CommandList);
    m_wATFormat = other.m_wATFormat;
    return *this;
}

CATCommandPacket::~CATCommandPacket() = default;

CString CATCommandPacket::GetATFormatName() const
{
    const auto* spec = dynamic_cast<const CAdvAnlzATCommandSpec*>(GetSpec());
    return spec ? spec->GetATFormatName(m_wATFormat) : CString();
}

void CATCommandPacket::GetCommandList(CWordArray& list) const
{
    for (INT_PTR i = 0; i < m_CommandList.GetSize(); ++i)
        list.Add(m_CommandList[i]);
}
