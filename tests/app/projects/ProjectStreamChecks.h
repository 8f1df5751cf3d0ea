// The rules the project settings readers keep on any input, shared by the
// fuzz target (tests/fuzz/project_stream_fuzz.cpp) and the replay of its
// kept inputs. The first byte chooses the reader and the board: bit 0 the
// advanced project's settings (else the easy ones), bits 1 and 2 the board
// type; the rest is the stream.
//
// A reader either fails with the archive's or the file layer's exception,
// or reads the stream; settings that read a stream write a stream that
// reads back, and from then on reading and writing change no byte.
#pragma once

#include "app/projects/capture/AnalCapSettings.h"
#include "app/projects/AnalAdvCapSettings.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace projectchecks {

inline std::vector<BYTE> StoreOf(CAnalPrjSettings& settings)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        settings.Serialize(ar);
        ar.Close();
    }
    return std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength());
}

// True when the settings read the bytes; false when the reader refused
// them with its exception.
inline bool LoadInto(CAnalPrjSettings& settings, const BYTE* data, size_t size)
{
    CMemFile file;
    if (size > 0)
        file.Write(data, static_cast<UINT>(size));
    file.SeekToBegin();
    try {
        CArchive ar(&file, CArchive::load);
        settings.Serialize(ar);
    } catch (const CArchiveException&) {
        return false;
    } catch (const CFileException&) {
        return false;
    }
    return true;
}

inline std::unique_ptr<CAnalPrjSettings> MakeSettings(BYTE choice)
{
    SProjectEnvironment environment;
    environment.boardType = (choice >> 1) & 3;
    environment.fixedSpeedBoard = environment.boardType < 2 ? TRUE : FALSE;
    environment.userDataRoot = "/home/fuzz/";
    if (choice & 1)
        return std::make_unique<CAnalAdvCapSettings>(environment);
    return std::make_unique<CAnalCapSettings>(environment);
}

enum class Outcome
{
    Refused,      // the reader threw its exception
    Read,         // read, and what it writes reads back and stays the same
    RuleBroken    // read, but what it writes does not read back, or changes
};

inline Outcome Classify(const uint8_t* data, size_t size)
{
    if (size == 0)
        return Outcome::Refused;
    const BYTE choice = data[0];
    auto settings = MakeSettings(choice);
    if (!LoadInto(*settings, data + 1, size - 1))
        return Outcome::Refused;
    // The first write may differ from the input: a program list stored
    // with form word 2 is written back with form word 3, the same layout.
    // From the first written stream on, reading and writing change nothing.
    const std::vector<BYTE> once = StoreOf(*settings);
    auto again = MakeSettings(choice);
    if (!LoadInto(*again, once.data(), once.size()))
        return Outcome::RuleBroken;
    const std::vector<BYTE> twice = StoreOf(*again);
    auto third = MakeSettings(choice);
    if (!LoadInto(*third, twice.data(), twice.size()) || StoreOf(*third) != twice)
        return Outcome::RuleBroken;
    return Outcome::Read;
}

// Checks one input; aborts on a broken rule (the fuzzer's finding).
// Returns whether the stream was read.
inline bool CheckInput(const uint8_t* data, size_t size)
{
    const Outcome outcome = Classify(data, size);
    if (outcome == Outcome::RuleBroken)
        std::abort();
    return outcome == Outcome::Read;
}

} // namespace projectchecks
