// Fuzz target of the memory images' loaders (libFuzzer): the same input as
// an image stream of a plain, a sampling and a timing-analyzer image, as a
// sample file, and as a range or image file loaded from disk (the first two
// bytes choose the first record and the count). Any input may only load, be
// refused, or raise the archive's exceptions; the used bytes must stay
// within the memory. A crash, a sanitizer report or any other exception is
// a finding; kept findings go to tests/data/memory-image-regressions/.
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
//         -DOSTRELVA_FUZZ=ON -DOSTRELVA_SANITIZE=ON -DOSTRELVA_BUILD_TESTS=OFF -DOSTRELVA_BUILD_BENCH=OFF
//   ninja -C build-fuzz memory_image_fuzz
//   build-fuzz/bin/memory_image_fuzz -max_total_time=120 corpus-memory/ resources/SystemData/Simulation/
#include "app/hardware/MemoryImages.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "platform/MessageBox.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

template <typename Load>
void FromBytes(const uint8_t* data, size_t size, Load load)
{
    try {
        CMemFile file;
        if (size)
            file.Write(data, static_cast<UINT>(size));
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        load(ar);
    } catch (const CArchiveException&) {
    } catch (const CFileException&) {
    }
}

void CheckUsed(const CHwRam& image)
{
    if (image.GetUsedBytes() < 0 || image.GetUsedBytes() > image.GetMemorySize())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static platform::ScriptedMessageBoxes* boxes = new platform::ScriptedMessageBoxes;
    boxes->Clear();

    CSamplingRam samples(64);
    FromBytes(data, size, [&](CArchive& ar) { samples.Serialize(ar); });
    CheckUsed(samples);
    CSamplingRam sampleFile(64);
    FromBytes(data, size, [&](CArchive& ar) { sampleFile.LoadSampleFile(ar); });
    CheckUsed(sampleFile);
    CTimingAnalyzerRam timing;
    FromBytes(data, size, [&](CArchive& ar) { timing.Serialize(ar); });
    CheckUsed(timing);

    static const std::string path = "/tmp/memory_image_fuzz." + std::to_string(getpid()) + ".ram";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size > 2)
            std::fwrite(data + 2, 1, size - 2, f);
        std::fclose(f);
        CSequencerStateRam states;
        states.LoadFile(path.c_str());
        CheckUsed(states);
        const int first = size > 0 ? data[0] % 40 : 0;
        const int count = size > 1 ? data[1] % 40 : 0;
        states.LoadRange(path.c_str(), first, count);
        CheckUsed(states);
    }
    return 0;
}
