// The high-level interpreter family: the base of the per-protocol
// interpreters that caption the transfers of a trace and build the decoded
// packets of an item, and the caption item they attach to a transfer.
//
// The items of the traffic model decode themselves through this base; the
// interpreters themselves (app/hld) derive from it.
//
// Each interpreter serves one decoder assignment of one device. It keeps
// its captions (CHLDTransferInfo) sorted by the position of their transfer
// (page, then transfer index), so that every split and transaction of a
// transfer finds the caption of its transfer.
#pragma once

#include "app/model/TracePosition.h"
#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Types.h"

#include <memory>

class CErrorHandler;
class CHLDProtocolEndPoints;
class CUSBDesNonStandard;
class CUDDScriptFieldFormats;
class CUSBSplit;
class CUSBTransaction;
class CUSBTransfer;

// What a search for the next transfer of an endpoint looks for: the
// device, the endpoint and its direction (1 IN, 2 OUT), a second endpoint
// of the device (0xFF: none), and whether other traffic of the device ends
// the search.
struct SHLDEndpointSearch
{
    int address = 0;
    int direction = 1;
    int endpoint = 0;
    int otherEndpoint = 0xFF;
    BOOL stopOnOthers = FALSE;
};

// The trace as the interpreters read it: its items by page and index
// (loaded when needed) and the conversion of positions between levels. The
// trace engine (app/tracedoc) implements it.
class IHLDTrace
{
public:
    virtual ~IHLDTrace() = default;
    // The item of the page's list of its level; nullptr out of range.
    virtual CUSBTransfer* GetHLDTransfer(int page, int index) = 0;
    virtual CUSBSplit* GetHLDSplit(int page, int index) = 0;
    virtual CUSBTransaction* GetHLDTransaction(int page, int index) = 0;
    // The position of the same item under the mask (15: the transfer that
    // holds it); a null position when there is none.
    virtual void ConvertHLDPosition(CTracePosition& out, const CTracePosition& position, DWORD mask) = 0;
    // The next non-control transfer after the one that holds the position
    // on the searched device, endpoint and direction, as a transfer
    // position; transfers answered with NAK are passed over. With
    // stopOnOthers a control transfer of the device, or a non-control one
    // on either endpoint in the other direction, ends the search first.
    // A null position (page -1) when nothing is found. This walk reads the
    // transfers page after page until a page has none; the trace engine
    // answers from its page index.
    virtual void FindHLDNextEndpointTransfer(CTracePosition& out, const CTracePosition& position,
                                             const SHLDEndpointSearch& search);
    // The next (forward) or previous transfer of the device after or
    // before the one that holds the position, as a transfer position; on
    // the endpoint only unless it is 0xFF. A non-control transfer whose
    // first transaction is a PING or was answered NAK or STALL is passed
    // over; control transfers of the device are taken as they are. A null
    // position (page -1) when there is none. This walk reads the pages one
    // after another; the trace engine answers from its page index.
    virtual void FindHLDDeviceTransfer(CTracePosition& out, const CTracePosition& position, int address,
                                       int endpoint, BOOL forward);
};

// The caption of one transfer: the decoder's protocol type, the command
// text shown in the rows and the key of the transfer.
class CHLDTransferInfo : public CObject
{
public:
    // Protocol type -1, empty texts, key (-1, 15, 0).
    CHLDTransferInfo();
    ~CHLDTransferInfo() override;

    int GetProtocolType() const { return m_nProtocolType; }
    void SetProtocolType(int type) { m_nProtocolType = type; }
    const CString& GetCommand() const { return m_strCommand; }
    void SetCommand(const CString& command) { m_strCommand = command; }
    const CTraceItemKey& GetKey() const { return *m_pKey; }
    // Copies the key's index, mask and page.
    void SetKey(const CTraceItemKey& key);
    const CString& GetUserProtocolName() const { return m_strUserProtocolName; }
    void SetUserProtocolName(const CString& name) { m_strUserProtocolName = name; }

    // The command text as it is when it is shorter than 51 characters,
    // otherwise its first 47 characters followed by "-->".
    CString GetShortCommandName() const;
    // The protocol name: the user protocol name for an ASL script (-1); the
    // protocol table's name for types 0 to 14, except that the AT-command
    // and PPP types (7, 8) are named "Communication Class" when the command
    // is neither of the encapsulated command requests; else empty.
    CString GetProtocolText() const;

private:
    int m_nProtocolType = -1;
    CString m_strCommand;
    std::unique_ptr<CTraceItemKey> m_pKey;
    CString m_strUserProtocolName;
};

class CHLDInterpreter : public CObject
{
public:
    CHLDInterpreter();
    // Deletes the captions.
    ~CHLDInterpreter() override;

    CHLDInterpreter(const CHLDInterpreter&) = delete;
    CHLDInterpreter& operator=(const CHLDInterpreter&) = delete;

    // Interprets the transfer at the position and attaches a caption to it.
    // The base does nothing.
    virtual void Interpret(CTracePosition position);
    // Empties the array and fills it with the decoded packets of the item
    // at the position; the array's owner deletes them. The second position
    // is not read. The base does nothing.
    virtual void InterpretToPackets(CTracePosition position, CTracePosition* second, CObArray* packets);
    // Decodes a class-specific descriptor of a standard GET_DESCRIPTOR or
    // SET_DESCRIPTOR request into the array. The base does nothing.
    virtual void InterpretDescriptorObject(CTracePosition position, CObArray* packets,
                                           CUSBDesNonStandard* descriptor);
    // Decodes a class-specific descriptor met inside a configuration (the
    // descriptor tables of a GET_DESCRIPTOR answer) into packets that the
    // array's owner deletes: its bytes, its type, and the class, subclass
    // and protocol of the interface it belongs to. The base gives none.
    virtual void DecodeClassDescriptor(const CByteArray& bytes, BYTE type, BYTE interfaceClass, BYTE subClass,
                                       BYTE protocol, CObArray& packets) const;
    // The position unchanged.
    virtual CTracePosition MapPosition(CTracePosition position);
    // Whether the interpreter runs a user's decoding script: an item it
    // decodes takes its decoded packets at once, and the script's errors.
    // The base: FALSE.
    virtual BOOL RunsScript() const { return FALSE; }
    // The errors of the script's last decoding; nullptr when there are
    // none (always for the base).
    virtual const CErrorHandler* GetScriptErrors() const { return nullptr; }
    // The field settings the script's decoded tables are shown with;
    // nullptr (the base, and a script without the program's store).
    virtual CUDDScriptFieldFormats* GetFieldFormats() const { return nullptr; }

    // The device whose traffic the interpreter decodes.
    BYTE GetDeviceAddress() const { return m_nDeviceAddress; }
    void SetDeviceAddress(BYTE address) { m_nDeviceAddress = address; }
    // The assignment the interpreter serves (not owned: the assignment set
    // outlives its interpreters); its protocol type tells the decoder.
    CHLDProtocolEndPoints* GetProtocolEntry() const { return m_pEntry; }
    void SetProtocolEntry(CHLDProtocolEndPoints* entry) { m_pEntry = entry; }
    // The trace the interpreter reads (not owned).
    IHLDTrace* GetTrace() const { return m_pTrace; }
    void SetTrace(IHLDTrace* trace) { m_pTrace = trace; }

    // The assignment's answer; FALSE without an assignment.
    BOOL IsEndpointAssigned(BYTE endpoint, BYTE direction) const;
    // Bytes first..last read most significant first, *failed 0; 0 and
    // *failed 1 when first > last or last lies beyond the bytes. Of more
    // than 8 bytes the last 8 count.
    static ULONGLONG ReadBigEndian(const CByteArray& bytes, UINT first, UINT last, int* failed);
    // Target emptied, then bytes first..last of the source appended when
    // they lie within it.
    static void CopyBytes(const CByteArray& source, CByteArray& target, UINT first, UINT last);
    // The transfer that holds the position, with that transfer's position
    // (mask 15); nullptr without a trace or a transfer.
    CUSBTransfer* TransferOf(const CTracePosition& position, CTracePosition* transferPosition = nullptr) const;

    // Attaches a caption to the transfer that holds the position, unless
    // that transfer has one already (the first caption stays). The caption
    // takes the assignment's protocol type and, for an ASL script, the user
    // protocol name.
    void AddItem(const CTracePosition& position, const CString& command, const CString& userProtocolName);
    // The caption of the transfer that holds the position, or nullptr.
    CHLDTransferInfo* FindItem(const CTracePosition& position) const;
    // The index of the first caption whose key is greater (page, then
    // index); 0 for an empty list.
    int FindInsertIndex(const CTraceItemKey& key) const;
    // The index of the caption whose key equals the key (page, mask and
    // index); -1 when none.
    int FindItemIndex(const CTraceItemKey& key) const;

    int GetItemCount() const { return static_cast<int>(m_items.GetSize()); }
    CHLDTransferInfo* GetItemAt(int i) const;

private:
    // The key of the transfer that holds the position; nullptr when the
    // position names none.
    std::unique_ptr<CTraceItemKey> transferKey(const CTracePosition& position) const;

    BYTE m_nDeviceAddress = 0xFF;
    CHLDProtocolEndPoints* m_pEntry = nullptr;
    IHLDTrace* m_pTrace = nullptr;
    CTypedPtrArray<CObArray, CHLDTransferInfo*> m_items;
};
