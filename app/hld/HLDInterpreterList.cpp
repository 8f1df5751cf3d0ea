/*
 * Turns the decoder assignments of a trace into interpreter objects and picks the one that decodes
 * a given item. createAll walks the devices and their entries and hands them to CreateInterpreter,
 * which chooses the class by protocol type and appends the object, so list order follows
 * assignment order. FindInterpreter then reads address and endpoint from the item at a position
 * and returns the first match in that order. The list owns the interpreters, while trace,
 * assignments, configuration and format store are borrowed. These should be set before
 * SetAssignments, because interpreters receive the values held at their creation.
 */
#include "app/hld/HLDInterpreterList.h"

#include "app/hld/ClassInterpreters.h"
#include "app/hld/HCIInterpreter.h"
#include "app/hld/MassStorageInterpreter.h"
#include "app/hld/UDDFieldFormatStore.h"
#include "app/hld/UDDFieldTree.h"
#include "app/hld/UDDHLDInterpreter.h"
#include "app/hld/HLDAssginProtocolsData.h"
#include "app/model/HLDInterpreter.h"
#include "app/model/HLDProtocolEndPoints.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"

#include <iterator>

namespace {

// Indexed by protocol type, so the order is fixed: the numbers in CreateInterpreter's switch and
// in decodesTransfersOnly refer to these positions. Type 14, for instance, is the RBC entry at the
// end.
constexpr const char* kProtocolNames[] = {
    "Mass Storage - SCSI (SPC-2)",
    "Mass Storage - ATAPI (MMC-2)",
    "Hub Class",
    "Hub Notification",
    "Printer Class",
    "Communication Class",
    "Communication Notification",
    "Communication Class with AT Command",
    "Communication Class with PPP",
    "Bluetooth HCI Command",
    "Bluetooth HCI Event",
    "Bluetooth ACL Packet",
    "Bluetooth SCO Packet",
    "HID Class",
    "Mass Storage - RBC (R10A)",
};

// Decoders of class requests on the control endpoint: they decode whole
// transfers only.
bool decodesTransfersOnly(int type)
{
    return type == 2 || type == 4 || type == 5 || type == 9 || type == 13;
}

// Device address and endpoint of an item; -1 when unknown.
struct SItemEndpoint
{
    int address = -1;
    int endpoint = -1;
    // endpointOf leaves this at 0; only the transfer case of FindInterpreter fills it in, and only
    // script interpreters look at it.
    int direction = 0;
};

template <class Item>
SItemEndpoint endpointOf(const Item* item)
{
    SItemEndpoint at;
    if (item) {
        at.address = item->GetFieldValue(CUSBPacket::FieldAddress);
        at.endpoint = item->GetFieldValue(CUSBPacket::FieldEndpoint);
    }
    return at;
}

} // namespace

const char* ProtocolTableName(int type)
{
    // The table has 15 names, so 14 is the last valid type; 15, -1 and the user-defined type
    // outside the table give an empty string, not a null pointer.
    return type >= 0 && type < static_cast<int>(std::size(kProtocolNames)) ? kProtocolNames[type] : "";
}

CHLDInterpreterList::CHLDInterpreterList()
{
    // The decoded packets of scripts are laid out as field tables.
    CHLDFieldBlockList::SetFieldTreeMaker(&CUDDFieldTree::Make);
}

CHLDInterpreterList::~CHLDInterpreterList()
{
    for (CHLDInterpreter* interpreter : m_interpreters)
        delete interpreter;
    m_interpreters.RemoveAll();
}

CHLDInterpreter* CHLDInterpreterList::GetAt(int i) const
{
    return i >= 0 && i < GetCount() ? m_interpreters[i] : nullptr;
}

// Appends to whatever the list already holds. Replacing existing interpreters after the set has
// changed is the work of Rebuild, which empties the list first.
void CHLDInterpreterList::SetAssignments(CHLDAssginProtocolsData* assignments)
{
    m_pAssignments = assignments;
    createAll();
}

// Pointers obtained earlier from GetAt, FindInterpreter or CreateInterpreter are dangling after
// this call and must be fetched again.
void CHLDInterpreterList::Rebuild()
{
    for (CHLDInterpreter* interpreter : m_interpreters)
        delete interpreter;
    m_interpreters.RemoveAll();
    m_interpreters.FreeExtra();
    createAll();
}

void CHLDInterpreterList::createAll()
{
    if (!m_pAssignments)
        return;
    for (int d = 0; d < m_pAssignments->GetDeviceCount(); ++d) {
        CHLDDeviceProtocols* device = m_pAssignments->GetDevice(d);
        for (int e = 0; device && e < device->GetCount(); ++e)
            if (CHLDProtocolEndPoints* entry = device->GetProtocol(e))
                CreateInterpreter(device->GetAddress(), entry);
    }
}

// The list keeps ownership of the returned interpreter. The entry is stored by pointer, so it has
// to stay alive as long as the interpreter does.
CHLDInterpreter* CHLDInterpreterList::CreateInterpreter(BYTE address, CHLDProtocolEndPoints* entry)
{
    if (!entry)
        return nullptr;
    CHLDInterpreter* interpreter = nullptr;
    switch (entry->GetProtocolType()) {
    case 2:
        interpreter = new CHLDHubInterpreter;
        break;
    case 5:
        interpreter = new CHLDCommClassInterpreter;
        break;
    case 6:
        interpreter = new CHLDCommNotificationInterpreter;
        break;
    // Mass storage with the SCSI, ATAPI and RBC command sets.
    case 0:
    case 1:
    case 14:
        interpreter = new CHLDMassStorageInterpreter;
        break;
    case 3:
        interpreter = new CHLDHubNotificationInterpreter;
        break;
    case 4:
        interpreter = new CHLDPrinterInterpreter;
        break;
    case 7:
        interpreter = new CHLDATCommandInterpreter;
        break;
    case 8:
        interpreter = new CHLDPPPInterpreter;
        break;
    // Bluetooth HCI commands, events, ACL and SCO data: one interpreter.
    case 9:
    case 10:
    case 11:
    case 12:
        interpreter = new CHLDHCIInterpreter;
        break;
    case 13:
        interpreter = new CHLDHIDInterpreter;
        break;
    case CHLDProtocolEndPoints::kUserDefined: {
        // A script interpreter gets its address, entry and configuration ahead of the common steps
        // below, because BindEndpoints has to find them in place. Setting address and entry again
        // afterwards repeats the same values.
        auto* script = new CUDDHLDInterpreter(entry->GetScriptPath());
        script->SetDeviceAddress(address);
        script->SetProtocolEntry(entry);
        script->SetEndpointConfig(m_pEndpointConfig);
        script->BindEndpoints();
        script->SetFieldFormatStore(m_pFormatStore);
        interpreter = script;
        break;
    }
    default:
        // Other protocol types have no interpreter.
        return nullptr;
    }
    interpreter->SetDeviceAddress(address);
    interpreter->SetProtocolEntry(entry);
    interpreter->SetTrace(m_pTrace);
    m_interpreters.Add(interpreter);
    return interpreter;
}

// The position's level mask selects which item is read, while the level argument only matters for
// the final check on transfer-only decoders. With mask 15 and level 7, a hub request is located
// through its transfer and still gives nullptr.
CHLDInterpreter* CHLDInterpreterList::FindInterpreter(const CTracePosition& position, int level) const
{
    if (!m_pAssignments || m_pAssignments->GetDeviceCount() == 0 || !m_pTrace)
        return nullptr;
    SItemEndpoint at;
    switch (position.GetLevelMask()) {
    case 3:
        at = endpointOf(m_pTrace->GetHLDTransaction(position.GetPage(), position.GetTransactionIndex()));
        break;
    case 7:
        at = endpointOf(m_pTrace->GetHLDSplit(position.GetPage(), position.GetSplitIndex()));
        break;
    case 15: {
        const CUSBTransfer* transfer = m_pTrace->GetHLDTransfer(position.GetPage(), position.GetTransferIndex());
        if (!transfer)
            return nullptr;
        const CUSBSplit* first = transfer->GetSplitAt(0);
        const CUSBTransaction* transaction = first ? first->GetTransactionAt(0) : nullptr;
        // A transfer is identified by its first transaction; one that is empty or starts with a
        // PING gets no interpreter.
        if (!transaction || transaction->GetType() == CUSBTransaction::TypePing)
            return nullptr;
        at = endpointOf(first);
        if (transfer->GetType() == CUSBTransfer::TypeNone)
            at.direction = first->GetDirection();
        break;
    }
    default:
        break;
    }
    // Must precede the casts to BYTE below: an unknown endpoint of -1 would otherwise turn into
    // 255 and be compared as a real number.
    if (at.address < 0 || at.endpoint < 0)
        return nullptr;

    CHLDInterpreter* chosen = nullptr;
    for (CHLDInterpreter* interpreter : m_interpreters) {
        if (interpreter->GetDeviceAddress() != at.address)
            continue;
        const CHLDProtocolEndPoints* entry = interpreter->GetProtocolEntry();
        if (!entry)
            continue;
        // Scripts decide for themselves with endpoint and direction, and a match returns at once,
        // past the transfer-only check. A script that does not match leaves the search running, so
        // a later entry for the same device can still be chosen.
        if (entry->GetProtocolType() == CHLDProtocolEndPoints::kUserDefined) {
            auto* script = dynamic_cast<CUDDHLDInterpreter*>(interpreter);
            if (script && script->MatchesCommandEndpoint(static_cast<BYTE>(at.endpoint),
                                                         static_cast<BYTE>(at.direction)))
                return script;
            continue;
        }
        if (interpreter->IsEndpointAssigned(static_cast<BYTE>(at.endpoint), 0)) {
            chosen = interpreter;
            break;
        }
    }
    if (!chosen)
        return nullptr;
    // The entry cannot be null here, since the loop skipped interpreters without one. A rejected
    // decoder ends the search with nullptr; interpreters further down the list are not tried in
    // its place.
    if (decodesTransfersOnly(chosen->GetProtocolEntry()->GetProtocolType()) && level != kTransferLevel)
        return nullptr;
    return chosen;
}

// Unlike the trace and the endpoint configuration, the store is also passed on to script
// interpreters that already exist, so it may be set or changed at any time.
void CHLDInterpreterList::SetScriptSettingsStore(CUDDFieldFormatStore* store)
{
    m_pFormatStore = store;
    for (CHLDInterpreter* interpreter : m_interpreters)
        if (auto* script = dynamic_cast<CUDDHLDInterpreter*>(interpreter))
            script->SetFieldFormatStore(store);
}

CUDDScriptFieldFormats* CHLDInterpreterList::GetScriptSettings(CHLDInterpreter* interpreter) const
{
    if (!interpreter || !m_pFormatStore)
        return nullptr;
    const CHLDProtocolEndPoints* entry = interpreter->GetProtocolEntry();
    if (!entry || entry->GetProtocolType() != CHLDProtocolEndPoints::kUserDefined)
        return nullptr;
    return m_pFormatStore->FindOrAddScript(entry->GetScriptPath());
}
