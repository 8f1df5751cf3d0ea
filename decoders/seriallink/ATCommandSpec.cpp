#include "decoders/seriallink/ATCommandSpec.h"

#include "decoders/seriallink/ATCommandTexts.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

IMPLEMENT_DYNAMIC(CATCommandPacket, CReqRespProtocolPacket)

namespace {

const CFieldBlock kATCommandFieldBlock(ATCommandFieldRows());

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

// The lead characters of the command sets after the letters of the basic
// set, in the order of their sets in m_Sets (1 to 9).
constexpr const char kSetLeads[] = "&\\%*\"-)@:";

// The set a lead character starts: 1 to 9, or 0 for none.
size_t SetOf(BYTE lead)
{
    for (size_t i = 0; kSetLeads[i]; ++i)
        if (static_cast<BYTE>(kSetLeads[i]) == lead)
            return i + 1;
    return 0;
}

// The characters of a dial string that need no quotes: the digits, the
// dialling digits * # + and A to D, the modifiers , ! = @ and L P R S T W
// (each letter in either case), the semicolon that keeps a voice call in
// command mode, and blanks.
bool IsDialCharacter(BYTE c)
{
    if (c >= '0' && c <= '9')
        return true;
    switch (Upper(c)) {
    case '*': case '#': case '+': case 'A': case 'B': case 'C': case 'D':
    case ',': case '!': case '=': case '@':
    case 'L': case 'P': case 'R': case 'S': case 'T': case 'W':
    case ';': case ' ':
        return true;
    default:
        return false;
    }
}

// The commands after "+" and the forms each accepts: the name alone (an
// empty form) and the name followed by each form of the list, separated by
// '|'; prefix: also the name, "=" and anything after it; lowerCase: the
// forms are accepted all in lower case too.
struct SPlusRow
{
    const char* name;
    const char* forms;
    bool prefix;
    bool lowerCase;
};

const SPlusRow kPlusRows[] = {
    {"+CHLD", "|=0|=1|=2|=3|=4|=?", false, true},
    {"+CHUP", "|=?", false, true},
    {"+CLIP", "|=?|?", true, true},
    {"+CMER", "|=?|?", true, true},
    {"+BINP", "|=?|?", true, true},
    {"+NREC", "=?|?|=0", false, true},
    {"+VGM", "|=?|?", true, true},
    {"+VGS", "|=?|?", true, true},
    {"+CCWA", "|=?|?", true, true},
    {"+GCAP", "", false, false},
    {"+GMI", "", false, false},
    {"+GMM", "", false, false},
    {"+GMR", "", false, false},
    {"+FTS", "", false, false},
    {"+FRS", "", false, false},
    {"+FTM", "", false, false},
    {"+FRM", "", false, false},
    {"+FTH", "", false, false},
    {"+FRH", "", false, false},
    {"+FDT", "", false, false},
    {"+FDR", "", false, false},
    {"+FKS", "", false, false},
};

std::string LowerText(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(Lower(static_cast<BYTE>(c)));
    return text;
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

CAdvAnlzATCommandSpec::CAdvAnlzATCommandSpec() : CFieldBlockSpec(kATCommandFieldBlock)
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
    std::map<std::string, WORD> formats;
    for (const SFormatRow& row : ATCommandFormatRows())
        formats[row.name] = row.id;
    std::map<std::string, WORD> options;
    for (const SOptionListRows& list : ATCommandOptionLists())
        if (list.fieldId == AtCommandBody)
            for (const SOptionRow& row : list.rows)
                options[TextOf(row.low)] = row.number;
    const auto idsOf = [&](const std::string& text) -> SCommandIds {
        const auto option = options.find(text);
        const auto format = formats.find("AT" + text);
        if (option == options.end() || format == formats.end())
            return {};
        return {true, option->second, format->second};
    };

    m_Answer = {true, options.at("ATA"), formats.at("ATA")};
    m_Dial = idsOf("D");
    for (const auto& [text, number] : options) {
        // One letter with at most one digit, alone (the basic set; D, the
        // dial command, reads its dial string after it) or after a lead
        // character.
        const size_t set = SetOf(static_cast<BYTE>(text[0]));
        const size_t letter = set == 0 ? 0 : 1;
        if (set == 0 && (text[0] < 'A' || text[0] > 'Z' || text[0] == 'D' || text == "ATA"))
            continue;
        if (text.size() <= letter || text[letter] < 'A' || text[letter] > 'Z' || text.size() > letter + 2 ||
            (text.size() == letter + 2 && (text[letter + 1] < '0' || text[letter + 1] > '9')))
            continue;
        SLetterCommand& command = m_Sets[set][static_cast<size_t>(text[letter] - 'A')];
        SCommandIds& ids = text.size() == letter + 1
                               ? command.bare
                               : command.digits[static_cast<size_t>(text[letter + 1] - '0')];
        ids = idsOf(text);
    }

    // The forms of the "+" commands: a test form ("=?") or read form ("?")
    // with an entry of its own records it, every other form the entry of
    // the name.
    for (const SPlusRow& row : kPlusRows) {
        SPlusCommand command;
        command.lowerCase = row.lowerCase;
        const SCommandIds bare = idsOf(row.name);
        const auto formOf = [&](const std::string& text, const SCommandIds& ids) {
            return SPlusForm{text, LowerText(text), ids};
        };
        const std::string forms = row.forms;
        for (size_t from = 0;;) {
            const size_t bar = forms.find('|', from);
            const std::string text = row.name + forms.substr(from, bar - from);
            const SCommandIds own = idsOf(text);
            command.forms.push_back(formOf(text, own.known ? own : bare));
            if (bar == std::string::npos)
                break;
            from = bar + 1;
        }
        if (row.prefix)
            command.prefix = formOf(std::string(row.name) + "=", bare);
        m_Plus.push_back(std::move(command));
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
        // One command per pass, chosen by its first character; a character
        // that starts no command (a digit, a blank, a semicolon, ...) makes
        // the rest of the line unknown.
        const BYTE c = Upper(d.Char(0, end));
        if (c == 'D') {
            InterpretDialCommand(d, end);
        } else if (c >= 'A' && c <= 'Z') {
            InterpretLetterCommand(d, end);
        } else if (c == '+') {
            InterpretPlusCommand(d, end);
        } else if (const size_t set = SetOf(c); set != 0) {
            // After & \ and % a letter of no command makes the rest of the
            // line unknown; after the other symbols the symbol alone.
            InterpretSymbolCommand(d, end, m_Sets[set], set > 3);
        } else {
            ReadUnknownBody(d, end);
        }
        if (!d.full && d.At() < end && d.Char(0, end) == CR)
            Append(d, AtCarriageReturn, 8);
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
    const SLetterCommand& command = m_Sets[0][static_cast<size_t>(letter - 'A')];
    if (!command.bare.known) {
        ReadUnknownBody(d, end);
        return;
    }
    RecordLetterCommand(d, end, command, 0);
}

void CAdvAnlzATCommandSpec::InterpretSymbolCommand(SDecoding& d, DWORD end, const SCommandSet& set, bool symbolAlone)
{
    const BYTE letter = Upper(d.Char(1, end));
    if (letter >= 'A' && letter <= 'Z' && set[letter - 'A'].bare.known) {
        RecordLetterCommand(d, end, set[letter - 'A'], 1);
    } else if (!symbolAlone) {
        ReadUnknownBody(d, end);
    } else if (Append(d, AtUnknownCommand, 8)) {
        // Only the symbol is unknown: it makes no entry in the command
        // list, and what follows it is read as a command of its own.
        d.format = AtFormatUnknownCommand;
    }
}

void CAdvAnlzATCommandSpec::RecordLetterCommand(SDecoding& d, DWORD end, const SLetterCommand& command, DWORD lead)
{
    // At most one digit, one of the command's; any other character is left
    // for the next pass.
    const BYTE next = d.Char(lead + 1, end);
    if (next >= '0' && next <= '9' && command.digits[next - '0'].known)
        RecordCommand(d, 8 * (lead + 2), command.digits[next - '0']);
    else
        RecordCommand(d, 8 * (lead + 1), command.bare);
}

void CAdvAnlzATCommandSpec::InterpretDialCommand(SDecoding& d, DWORD end)
{
    if (!RecordCommand(d, 8, m_Dial) || d.At() >= end)
        return;
    // The dial string runs to the last octet, the line's CR. Characters
    // after a double quote are not checked, but the quotes must pair up.
    const DWORD last = end - 8;
    bool known = true;
    for (DWORD bit = d.At(); bit < last; bit += 8) {
        const BYTE c = d.cursor.data[bit / 8];
        if (IsDialCharacter(c))
            continue;
        if (c == '"') {
            int quotes = 0;
            for (DWORD q = bit; q < end; q += 8)
                quotes += d.cursor.data[q / 8] == '"' ? 1 : 0;
            known = quotes % 2 == 0;
        } else {
            known = false;
        }
        break;
    }
    // The CR of a known dial string is left for the dispatcher; an unknown
    // one keeps it.
    if (known)
        Append(d, AtDialParameters, last - d.At());
    else
        Append(d, AtUnknownDialParameters, end - d.At());
}

void CAdvAnlzATCommandSpec::InterpretPlusCommand(SDecoding& d, DWORD end)
{
    // The command text is the line but its CR.
    const DWORD textBits = end - d.At() >= 16 ? end - d.At() - 8 : 0;
    const size_t length = textBits / 8;
    std::string head;
    for (size_t i = 0; i < std::min<size_t>(length, 8); ++i)
        head += static_cast<char>(d.Char(static_cast<DWORD>(i), end));
    const SCommandIds* ids = length > 0 ? MatchPlusCommand(head, length) : nullptr;
    if (!ids) {
        ReadUnknownBody(d, end);
        return;
    }
    if (RecordCommand(d, textBits, *ids))
        Append(d, AtCarriageReturn, 8);
}

const CAdvAnlzATCommandSpec::SCommandIds* CAdvAnlzATCommandSpec::MatchPlusCommand(const std::string& head,
                                                                                  size_t length) const
{
    // A whole form first (the test form "=?" before the prefix "=" that it
    // begins with), all in upper case or, where the command allows it, all
    // in lower case.
    for (const SPlusCommand& command : m_Plus) {
        for (const SPlusForm& form : command.forms)
            if (length == form.upper.size() && (head == form.upper || (command.lowerCase && head == form.lower)))
                return &form.ids;
        const SPlusForm& prefix = command.prefix;
        const size_t n = prefix.upper.size();
        if (n > 0 && length >= n &&
            (head.compare(0, n, prefix.upper) == 0 || (command.lowerCase && head.compare(0, n, prefix.lower) == 0)))
            return &prefix.ids;
    }
    return nullptr;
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

bool CAdvAnlzATCommandSpec::RecordCommand(SDecoding& d, DWORD bits, const SCommandIds& ids)
{
    if (!Append(d, AtCommandBody, bits))
        return false;
    d.packet.AddElementToList(ids.option);
    d.format = ids.format;
    return true;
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
