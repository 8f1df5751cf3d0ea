// What an analyzer project's settings take from the program around them:
// the board's speed facts for their defaults and their stored loop
// counter, and the user's folders for their output files, their data
// blocks and the paths they store. The shell fills it from its settings
// (CUSBSetting::GetProjectEnvironment); tests and tools fill their own.
#pragma once

#include "platform/Types.h"

#include <string>

// The five display choices that decide which levels the program editor
// shows expanded (the display settings the creator reads them from are
// its own choice).
struct SExrViewChoices
{
    bool first = false;  // bit 0x20
    bool second = false; // bit 0x10
    bool third = false;  // bit 0x40
    bool fourth = false; // bit 0x20 as well
    bool fifth = false;  // bit 0x08
};

struct SProjectEnvironment
{
    // The program's analyzer speed: 0 high speed, 1 full/low speed.
    int analyzerSpeed = 1;
    // Fixed-speed boards take their analyzer speed from the user and a
    // one-byte exerciser loop counter; the others choose their speed.
    BOOL fixedSpeedBoard = FALSE;
    // The board type (0 to 3); types 0 and 1 have no data-pattern or
    // payload-length trigger.
    int boardType = 2;
    // Paths under this folder are stored relative to it ("..\" and the
    // rest). Ends with '/'; "" stores every path as it stands.
    std::string userDataRoot;
    // The folder of new output files (ends with '/'; "" none).
    std::string userDataDir;
    // The user's default data-block file ("" none).
    std::string dataBlocksFile;
    // The display choices the exerciser program record builds its view
    // options from.
    SExrViewChoices programView;
};
