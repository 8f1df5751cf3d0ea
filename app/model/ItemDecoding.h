// High-level decoding state shared by transactions, splits and transfers.
//
// Each of these items keeps the same decoding members: the interpreter that
// decodes it, the interpreter's result for its start position, the items a
// decoding produced (owned by the item), the layout built from them and the
// errors of a user-defined decoding. The functions below work on those
// members so that the three items attach, decode and clear the same way.
#pragma once

#include "app/model/TracePosition.h"
#include "asl/ErrorHandler.h"
#include "platform/Collections.h"
#include "platform/Types.h"

#include <memory>

class CErrorHandler;
class CHLDFieldBlockList;
class CHLDInterpreter;
class CHLDTransferInfo;
class CTracePosition;

namespace itemdecoding {

// The decoding members of one item.
struct SState
{
    const CTracePosition& start;
    CHLDInterpreter*& interpreter;
    CHLDTransferInfo*& result;
    CObArray& items;
    CErrorHandler& errors;
};

// The decoding members an item needs only once it is decoded: the items a
// decoding made, its start and end positions and a script's errors.
struct SMembers
{
    CObArray items;
    CTracePosition start;
    CTracePosition end;
    CErrorHandler errors;
};

// An item's SMembers, out of line and made on first write: millions of
// items are built and let go without ever being decoded, and then neither
// write nor free them.
class CMembers
{
public:
    // The members, or empty ones (shared, never written) while none exist.
    const SMembers& Get() const { return m_p ? *m_p : Empty(); }
    // The members for writing, made when missing.
    SMembers& Make()
    {
        if (!m_p)
            m_p = std::make_unique<SMembers>();
        return *m_p;
    }
    // The members when they exist, else nullptr.
    SMembers* Find() { return m_p.get(); }
    static const SMembers& Empty();

private:
    std::unique_ptr<SMembers> m_p;
};

// The state Attach and DecodeOnDemand work on.
inline SState StateOf(SMembers& members, CHLDInterpreter*& interpreter, CHLDTransferInfo*& result)
{
    return {members.start, interpreter, result, members.items, members.errors};
}

// How Attach left the item.
enum class EAttach {
    Detached,    // no interpreter: nothing decoded
    UserDefined, // decoded to items by a user-defined interpreter
    Interpreted  // decoded by the interpreter; items are made on demand
};

// TRUE when the interpreter runs a user-defined decoder: its entry says so
// and it runs a script.
BOOL IsUserDefined(CHLDInterpreter* interpreter);
// Fills the items from the user-defined interpreter, looks up the result
// and replaces the errors with the script's.
void DecodeUserDefined(CHLDInterpreter* interpreter, const SState& state);
// Lets the interpreter decode at the start position and returns its result
// there.
CHLDTransferInfo* Interpret(CHLDInterpreter* interpreter, const CTracePosition& start);
// Fills the items from the interpreter when a result exists and no items
// were made yet.
void DecodeOnDemand(const SState& state);
// Deletes the decoded items and empties the list.
void DeleteItems(CObArray& items);
// Deletes a layout (CHLDFieldBlockList is incomplete here).
void DeleteLayout(CHLDFieldBlockList* layout);

// Attaches an interpreter to an item and decodes it. bClear first drops the
// earlier interpreter, result and decoding; clear() drops the item's
// decoded items and layout (the layout refers to the items, so both go
// whenever the items are made again).
template <class Clear>
EAttach Attach(const SState& state, CHLDInterpreter* interpreter, BOOL bClear, Clear clear)
{
    if (bClear) {
        state.interpreter = nullptr;
        state.result = nullptr;
        clear();
    }
    state.interpreter = interpreter;
    if (!interpreter) {
        state.result = nullptr;
        clear();
        return EAttach::Detached;
    }
    if (IsUserDefined(interpreter)) {
        clear();
        DecodeUserDefined(interpreter, state);
        return EAttach::UserDefined;
    }
    state.result = Interpret(interpreter, state.start);
    clear();
    return EAttach::Interpreted;
}

// Puts a new decoding layout in the slot, deleting the one it replaces; a
// row renderer still drawing that one stops drawing it.
template <class Renderer>
void ReplaceLayout(Renderer* renderer, CHLDFieldBlockList*& slot, CHLDFieldBlockList* layout)
{
    if (layout == slot)
        return;
    if (slot) {
        if (renderer && renderer->GetDecodedBlocks() == slot)
            renderer->SetDecodedBlocks(nullptr);
        DeleteLayout(slot);
    }
    slot = layout;
}

} // namespace itemdecoding
