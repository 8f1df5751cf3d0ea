// What the data pattern generators (Counter Pattern, Define Pattern, Random
// Pattern, Walking Bit) compute, without their windows: the bit characters
// each one puts into a data block, the texts their buttons and boxes show,
// and the common last step that checks the range and puts the bits in.
#pragma once

#include "app/model/DataBlock.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <functional>
#include <optional>
#include <random>
#include <string>

namespace datapattern {

// The generators' modes.
enum EMode
{
    ModeInsert = 0,
    ModeOverwrite = 1
};

inline constexpr const char* kInsertText = "Insert Data";
inline constexpr const char* kOverwriteText = "Overwrite Data";
// The text of the mode button in the mode.
const char* ModeButtonText(int mode);

// Checks the range with CDataBlock::CheckRange (which shows its messages)
// and only then builds the bits and puts them in at the byte address:
// inserted in ModeInsert, written over in ModeOverwrite. FALSE, the block
// unchanged and nothing built, when the range is refused.
BOOL PutPattern(CDataBlock& block, DWORD byteCount, DWORD address, int mode,
                const std::function<std::string()>& buildBits);

// --- Counter Pattern -------------------------------------------------------

// The counts of its three edits.
struct SCounterLimits
{
    int low;
    int high;
};
inline constexpr SCounterLimits kCounterAddress{0, 1023};
inline constexpr SCounterLimits kCounterBytes{1, 1023};
inline constexpr SCounterLimits kCounterInitial{0, 255};
// The number an edit's text stands for, or the message that refuses it:
// "Please enter an integer." for a text that is no number,
// "Please enter an integer between LOW and HIGH." outside the limits.
struct SCounterField
{
    int value = 0;
    CString refusal;  // empty when taken
};
SCounterField ReadCounterField(const CString& text, SCounterLimits limits);

// count bytes counting up from initial, restarting at 0 after 255.
std::string CounterBits(int initial, DWORD count);

// --- Define Pattern --------------------------------------------------------

inline constexpr const char* kDefineDataError = "Data Error:\nEnter data into Data Box.";

// What the Bin box shows after the Hex box was edited: four bits a digit,
// 'X' four 'X'; a '?' digit keeps the four bits at its place in the Bin
// box's bits (those grouped by fours from the right).
CString BinBoxFromHex(const CString& hex, const CString& currentBin);
// What the Hex box shows after the Bin box was edited (CConvertBases).
CString HexBoxFromBin(const CString& bin);

// The pattern OK takes from the boxes: the Bin box's bits padded on the
// left with '0' to whole bytes (a short entry aligned to the right) and the
// hex text formed anew from them. Nothing when the Hex box is empty or the
// bits are not all '0', '1' or 'X'.
struct SDefinedPattern
{
    std::string bits;
    CString hex;
    DWORD Bytes() const { return static_cast<DWORD>(bits.size() / 8); }
    // The bytes of times repeats, 0xFFFFFFFF when they pass what a count
    // holds (the range check refuses it).
    DWORD BytesRepeated(DWORD times) const;
};
std::optional<SDefinedPattern> DefinedPattern(const CString& hexBox, const CString& binBox);
// The bits repeated.
std::string Repeated(const std::string& bits, DWORD times);

// --- Random Pattern --------------------------------------------------------

// count bytes, each drawn uniformly from 0 to 255.
std::string RandomBits(DWORD count, std::mt19937& generator);
// A generator seeded from the clock, as each OK takes a new one.
std::mt19937 ClockSeededGenerator();

// --- Walking Bit -----------------------------------------------------------

// Direction flags and the direction button's texts.
enum EDirection
{
    TowardsMsb = 0,  // "Left <----- Right"
    TowardsLsb = 1   // "Left -----> Right"
};
const char* DirectionText(int direction);
// The start bit (0 least significant) of a slider position (0 left, 7 right),
// and back; the same sum.
inline int StartBitOfSlider(int position)
{
    return 7 - position;
}
// One byte as bit characters: every bit the opposite of value (0 or 1)
// but bit `bit`, which holds it.
std::string WalkingBitByte(int value, int bit);
// repeat bytes; byte k holds the walking bit at bit (start + k) mod 8
// towards the most significant end, (start - k) mod 8 towards the least.
std::string WalkingBits(int value, int startBit, int direction, DWORD repeat);

} // namespace datapattern
