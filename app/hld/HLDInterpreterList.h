// The interpreters of one trace view: one per decoder assignment of the
// trace's assignment set, and the search for the interpreter that decodes a
// transfer, split or transaction of the trace.
#pragma once

#include "app/model/TracePosition.h"
#include "platform/Collections.h"
#include "platform/Types.h"

class CEndpointConfig;
class CHLDAssginProtocolsData;
class CHLDInterpreter;
class CHLDProtocolEndPoints;
class CUDDFieldFormatStore;
class CUDDScriptFieldFormats;
class IHLDTrace;

// The decoder names by protocol type (0 to 14), as captions and the
// assignment dialog show them; empty for other types.
const char* ProtocolTableName(int type);

class CHLDInterpreterList
{
public:
    // Levels of FindInterpreter.
    static constexpr int kTransferLevel = 15;
    static constexpr int kSplitLevel = 7;
    static constexpr int kTransactionLevel = 3;

    CHLDInterpreterList();
    // Deletes the interpreters.
    virtual ~CHLDInterpreterList();
    CHLDInterpreterList(const CHLDInterpreterList&) = delete;
    CHLDInterpreterList& operator=(const CHLDInterpreterList&) = delete;

    // The trace the interpreters read (not owned).
    void SetTrace(IHLDTrace* trace) { m_pTrace = trace; }
    // The trace's endpoint configuration (not owned), which script
    // interpreters bind their endpoints with.
    void SetEndpointConfig(CEndpointConfig* config) { m_pEndpointConfig = config; }
    CEndpointConfig* GetEndpointConfig() const { return m_pEndpointConfig; }
    // Stores the set (not owned: it outlives the interpreters) and creates
    // an interpreter for every entry of every device, in order.
    void SetAssignments(CHLDAssginProtocolsData* assignments);
    CHLDAssginProtocolsData* GetAssignments() const { return m_pAssignments; }
    // Deletes every interpreter and creates them again from the set; their
    // captions start empty.
    void Rebuild();
    // The interpreter of the entry's decoder for the device, appended;
    // nullptr for a decoder that has none (yet).
    CHLDInterpreter* CreateInterpreter(BYTE address, CHLDProtocolEndPoints* entry);

    // The interpreter that decodes the item at the position (level 15 a
    // transfer, 7 a split, 3 a transaction), or nullptr: the first
    // interpreter of the item's device whose entry has the item's
    // endpoint. The class-request decoders (hub, printer, communication
    // class, HCI command, HID) decode transfers only: for a split or a
    // transaction they give nullptr.
    CHLDInterpreter* FindInterpreter(const CTracePosition& position, int level) const;
    // The program's store of script field formats (not owned).
    void SetScriptSettingsStore(CUDDFieldFormatStore* store);
    // The field formats of a script's interpreter, made in the store when
    // missing; nullptr for the decoders of the protocol table or without a
    // store.
    CUDDScriptFieldFormats* GetScriptSettings(CHLDInterpreter* interpreter) const;

    int GetCount() const { return static_cast<int>(m_interpreters.GetSize()); }
    CHLDInterpreter* GetAt(int i) const;

private:
    void createAll();

    IHLDTrace* m_pTrace = nullptr;
    CHLDAssginProtocolsData* m_pAssignments = nullptr;
    CTypedPtrArray<CObArray, CHLDInterpreter*> m_interpreters;
    CEndpointConfig* m_pEndpointConfig = nullptr;
    CUDDFieldFormatStore* m_pFormatStore = nullptr;
};
