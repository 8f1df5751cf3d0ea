// High-level decoding state shared by transactions, splits and transfers.
//
// Each of these items keeps the same decoding members: the interpreter that
// decodes it, the interpreter's result for its start position, the items a
// decoding produced (owned by the item), the layout built from them and the
// errors of a user-defined decoding. The functions below work on those
// members so that the three items attach, decode and clear the same way.
#pragma once

#include "platform/Collections.h"
#include "platform/Types.h"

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
