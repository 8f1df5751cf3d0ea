// Texts the analyzer projects share with the main frame and the capture
// views: the menu texts of the project kinds, the exerciser speed names and
// the timing analyzer's sample-rate texts. Each text lives here once; the
// menus and views read it from these tables.
#pragma once

#include <array>
#include <cstddef>

namespace projecttexts {

// Project kinds, the index of the menu tables.
enum Kind : int
{
    kindCapture = 0,
    kindPerformance = 1,
    kindEmulation = 2
};

// Menu texts with their accelerator after a tab, and plain.
inline constexpr const char* kEasyMenuWithKey[3] = {"Easy &Data Capture Project\tAlt+F1",
                                                    "Easy &Performance Analyzer Project\tAlt+F2",
                                                    "Easy Device &Emulation\tAlt+F3"};
inline constexpr const char* kAdvancedMenuWithKey[3] = {"Advanced &Data Capture Project\tAlt+F9",
                                                        "Advanced &Performance Analyzer Project\tAlt+F10",
                                                        "Advanced Device &Emulation\tAlt+F12"};
inline constexpr const char* kEasyMenu[3] = {"Easy &Data Capture Project", "Easy &Performance Analyzer Project",
                                             "Easy Device &Emulation"};
inline constexpr const char* kAdvancedMenu[3] = {"Advanced &Data Capture Project",
                                                 "Advanced &Performance Analyzer Project",
                                                 "Advanced Device &Emulation"};
// The device-emulation pair: 0 easy, 1 advanced, with their accelerators.
inline constexpr const char* kEmulationMenuWithKey[2] = {kEasyMenuWithKey[kindEmulation],
                                                         kAdvancedMenuWithKey[kindEmulation]};
// The name of the report menu in the menu bar.
inline constexpr const char* kReportMenu = "Re&port";

// Exerciser speed codes 0 to 3.
inline constexpr const char* kExerciserSpeedNames[4] = {"High", "Full", "Low", "Unknown Speed"};
// The name of a speed code; "" outside 0 to 3.
constexpr const char* ExerciserSpeedName(int code)
{
    return code >= 0 && code < 4 ? kExerciserSpeedNames[code] : "";
}

// The timing analyzer's sample rates: rate indexes 0 to 4 of the low and
// the high row.
inline constexpr const char* kLowRates[5] = {"125 KHz", "250 KHz", "500 KHz", "1   MHz", "External"};
inline constexpr const char* kHighRates[5] = {"2   MHz", "4   MHz", "6   MHz", "7.5 MHz", "External"};

inline constexpr int kBoardTypes = 4;
inline constexpr int kTimingSpeeds = 3;
inline constexpr int kTimingRates = 5;

// The 60 rate texts, indexed (board type x 3 + timing speed index) x 5 +
// timing rate index: board type 0 reads the low row at every speed index,
// types 1 and 2 the high row at speed indexes 0 and 1 and the low row at 2,
// type 3 empty texts.
inline constexpr std::array<const char*, kBoardTypes * kTimingSpeeds * kTimingRates> kTimingRateTable = [] {
    std::array<const char*, kBoardTypes * kTimingSpeeds * kTimingRates> table{};
    for (int board = 0; board < kBoardTypes; ++board) {
        for (int speed = 0; speed < kTimingSpeeds; ++speed) {
            const bool high = (board == 1 || board == 2) && speed < 2;
            for (int rate = 0; rate < kTimingRates; ++rate) {
                const size_t i = static_cast<size_t>((board * kTimingSpeeds + speed) * kTimingRates + rate);
                table[i] = board == 3 ? "" : high ? kHighRates[rate] : kLowRates[rate];
            }
        }
    }
    return table;
}();

// The rate text of a board type, timing speed index and rate index; ""
// when one of them is outside its range.
constexpr const char* TimingRateText(int boardType, int speedIndex, int rateIndex)
{
    if (boardType < 0 || boardType >= kBoardTypes || speedIndex < 0 || speedIndex >= kTimingSpeeds || rateIndex < 0 ||
        rateIndex >= kTimingRates)
        return "";
    return kTimingRateTable[static_cast<size_t>((boardType * kTimingSpeeds + speedIndex) * kTimingRates + rateIndex)];
}

} // namespace projecttexts
