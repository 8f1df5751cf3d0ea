// The AT command decoder: the text a host and a modem or hands-free audio
// gateway exchange (command lines, the escape sequence, the repeat prefix,
// responses framed by CR LF) becomes a packet of fields, one command or
// response after another.
//
//   CAdvAnlzATCommandSpec  the process-wide spec: field ids 21500 to 21510,
//                          their texts, the named values, the format
//                          catalogue and the decoding
//   CATCommandPacket       one decoded message; constructing it from bytes
//                          decodes them
//
// Elements are told apart by their first characters: "AT" (either case)
// starts a command line that runs to its CR, "A/" repeats the last line,
// "+++" escapes to command mode, CR LF starts a response, a CR alone is a
// field of its own, and anything else is unknown data to the end. Within a
// line the commands follow one another without separators: the letter
// commands of the basic set with at most one digit (E0, V1, X4), the answer
// command A, a further "AT" or "A/", the commands of one letter and at most
// one digit after & \ % and the symbols " ) * - : @ (&D2, \N3, %C1, *H1),
// the dial command D with its dial string to the end of the line, and the
// extended commands after + (hands-free and headset, identification, fax),
// which take the rest of the line. What the decoder does not know becomes
// an "Unknown Command" field that runs to the end of the line, or of the
// data outside a line, except that a symbol of " ) * - : @ before a letter
// it does not take is such a field alone; responses it does not know are
// "Unexpected Responses". Every field lies where its bits were read, end to
// end, so the fields joined are the data; a packet that would need more
// fields than it holds takes the rest of the data as its last "Unknown
// Command".
//
// Each recognised command or response adds its option number to the
// packet's command list and chooses the packet's format (the catalogue of
// 323 formats, "ATE0", "OK", ...); a packet of two or more elements, or a
// line of two or more commands, shows "Multy ATCommand". The check records
// 0x8D for a field the grammar does not accept (unknown commands and
// responses) and 0x8E for unknown dial parameters: a dial string is known
// when it holds only dialling characters (the digits, * # + and A to D, the
// modifiers , ! = @ L P R S T W, the semicolon and blanks) up to a double
// quote, after which it is only checked that the quotes pair up. A "+"
// command's test form ("=?") or read form ("?") records its own option and
// format where the catalogue has them, any other form those of its name.
//
// The decode keeps its state in the call; the spec keeps the attributes its
// packets point to without a lock: decode on one thread at a time.
#pragma once

#include "common/ProtocolPacket.h"
#include "common/ProtocolSpec.h"
#include "decoders/DecoderTables.h"

#include <array>
#include <string>
#include <vector>

// The spec's field ids.
enum ATCommandField : WORD
{
    AtCommandPrefix = 21500,
    AtSwitchToCommandMode = 21501,
    AtRepeatLastCommand = 21502,
    AtCommandBody = 21503,
    AtUnknownCommand = 21504,
    AtUnknownDialParameters = 21505,
    AtDialParameters = 21506,
    AtResponse = 21507,
    AtUnexpectedResponse = 21508,
    AtCarriageReturn = 21509,
    AtLineFeed = 21510,
    AtFirstField = AtCommandPrefix,
    AtLastField = AtLineFeed
};

// Format ids of note in the catalogue (0 to 322).
enum ATCommandFormat : WORD
{
    AtFormatAnswer = 169,          // "ATA"
    AtFormatUnknownCommand = 320,  // "Unknown Command"
    AtFormatUnknownResponse = 321, // "Unknown Response"
    AtFormatMultiple = 322,        // "Multy ATCommand"
    AtFormatCount = 323,
    // No format chosen: a packet without any command or response.
    AtNoFormat = 500
};

// The protocol errors the check records.
enum ATCommandError : WORD
{
    AtErrorUnexpectedField = 0x8D,
    AtErrorUnknownDial = 0x8E
};

class CATCommandPacket;

class CAdvAnlzATCommandSpec : public CFieldBlockSpec<CAdvAnlzATCommandSpec>
{
public:
    ~CAdvAnlzATCommandSpec() override;

    using CProtocolSpec::InterpretPacketData;
    // Decodes the data into the packet, which must be a CATCommandPacket
    // (any other is cleaned and left empty); the int is not used. 0 for
    // data without bits (the packet is left empty), else 1.
    int InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int flag) override;
    // Records the protocol errors of the decoded packet (see the top of
    // this file); always 0, the findings being the codes.
    BYTE CheckProtocol(CATCommandPacket& packet) const;

    // Copies the format ids in order into the array; returns their number.
    WORD GetAvailableATFormats(CWordArray& formats) const;
    // The format's name; empty for an id the catalogue does not hold.
    CString GetATFormatName(WORD formatId) const;

private:
    friend class CSingleProtocolSpec<CAdvAnlzATCommandSpec>;
    struct SDecoding;
    struct SCommandIds
    {
        bool known = false;
        WORD option = 0;
        WORD format = 0;
    };
    // A command of one letter: its ids without a digit and with each digit.
    struct SLetterCommand
    {
        SCommandIds bare;
        std::array<SCommandIds, 10> digits;
    };
    // The commands of one letter that one lead character (or none) starts,
    // by upper-case letter less 'A'.
    using SCommandSet = std::array<SLetterCommand, 26>;
    // An extended command after "+": the forms it accepts in upper case and,
    // for the hands-free and headset commands, in lower case.
    struct SPlusForm
    {
        std::string upper;
        std::string lower;
        SCommandIds ids;
    };
    struct SPlusCommand
    {
        std::vector<SPlusForm> forms;
        // The name and "=", followed by anything; empty when the command
        // has no such form.
        SPlusForm prefix;
        bool lowerCase = false;
    };

    // Made by GetInstance only.
    CAdvAnlzATCommandSpec();

    void InitOptions();
    void InitFormat();
    // The letter commands and the answer command, with the ids their texts
    // have in the option lists and the catalogue.
    void InitCommands();
    // Appends the id and names it.
    int AddATFormat(WORD formatId, const CString& name);

    // The elements of the data, one after another.
    void ReadElements(SDecoding& d);
    // An "AT" has been read: the line's body up to and with its CR, or
    // unknown data.
    void ReadCommandBody(SDecoding& d);
    // The commands of a body that ends at bit end, one per pass.
    void InterpretCommandBody(SDecoding& d, DWORD end);
    // A letter command, the answer command, or a prefix or repeat inside
    // the body.
    void InterpretLetterCommand(SDecoding& d, DWORD end);
    // A command after & \ or %, or after one of the symbols " ) * - : @
    // (symbolAlone: a letter the set does not take makes the symbol alone
    // unknown, and the next pass goes on after it).
    void InterpretSymbolCommand(SDecoding& d, DWORD end, const SCommandSet& set, bool symbolAlone);
    // The command of the letter at octet lead (0, or 1 after a symbol),
    // with the digit of the next octet where the command takes it.
    void RecordLetterCommand(SDecoding& d, DWORD end, const SLetterCommand& command, DWORD lead);
    // The dial command and its dial string up to the line's CR.
    void InterpretDialCommand(SDecoding& d, DWORD end);
    // A command after "+", which takes the rest of the line.
    void InterpretPlusCommand(SDecoding& d, DWORD end);
    // The ids of the "+" command text of length characters whose first
    // ones head holds; null when no command accepts it.
    const SCommandIds* MatchPlusCommand(const std::string& head, size_t length) const;
    // A response after its CR LF, or unexpected data.
    void InterpretResponseBody(SDecoding& d);
    // The rest up to bit end as an "Unknown Command".
    void ReadUnknownBody(SDecoding& d, DWORD end);
    // A "Command Body" of the first bits with the command's ids; false when
    // the packet took no more fields.
    bool RecordCommand(SDecoding& d, DWORD bits, const SCommandIds& ids);
    // Appends a field of the next bits (fewer when the data ends first),
    // counted as a request field or a response field. False when the
    // packet takes no more fields: its last one then holds the rest of the
    // data as an "Unknown Command".
    bool Append(SDecoding& d, WORD fieldId, DWORD bits, bool response = false);
    // The field index after the fields one command line prefix accepts.
    DWORD CheckProtocolCompleteOneAtCommand(const CATCommandPacket& packet, DWORD index) const;

    CWordArray m_ATFormatIds;
    // The letters of the basic set, then the sets after the lead
    // characters & \ % * " - ) @ : in that order.
    std::array<SCommandSet, 10> m_Sets;
    SCommandIds m_Answer;
    SCommandIds m_Dial;
    std::vector<SPlusCommand> m_Plus;
};

class CATCommandPacket : public CReqRespProtocolPacket
{
    DECLARE_DYNAMIC(CATCommandPacket)

public:
    // An empty packet of the spec, without a format (AtNoFormat).
    CATCommandPacket();
    // A packet decoded from the bits / from all bits of the bytes.
    explicit CATCommandPacket(const CAdvAnlzData& data);
    explicit CATCommandPacket(const CByteArray& bytes);
    // Copy everything: fields, errors, names, counts, command list and
    // format.
    CATCommandPacket(const CATCommandPacket& other);
    CATCommandPacket& operator=(const CATCommandPacket& other);
    ~CATCommandPacket() override;

    void SetATPacketFormat(WORD formatId) { m_wATFormat = formatId; }
    WORD GetATPacketFormat() const { return m_wATFormat; }
    // The catalogue's name of the packet's format; empty without one.
    CString GetATFormatName() const;

    // The command list: one entry per command or response decoded, its
    // option number, or the field id of unknown data (21504, 21508).
    void AddElementToList(WORD entry) { m_CommandList.Add(entry); }
    void CleanListElement() { m_CommandList.SetSize(0); }
    // Appends the entries to the array, after what it holds.
    void GetCommandList(CWordArray& list) const;
    INT_PTR GetCommandCount() const { return m_CommandList.GetSize(); }

private:
    CWordArray m_CommandList;
    WORD m_wATFormat = AtNoFormat;
};
