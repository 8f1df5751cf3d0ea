// The file conversion tool's work, below its dialog: rewriting stored
// RAM-image samples in the current layout, and turning a RAM-image sample
// into a trace sample file.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <functional>
#include <vector>

class ITraceDocumentHost;

namespace file_conversion {

// The file types the tool offers, in the order of its list (item data 1
// to 6).
inline constexpr const char* kFileTypes[] = {"ecp", "acp", "epp", "app", "atp", "smp"};

// The files of a folder whose extension is ext (any case), sorted by name.
std::vector<CString> FindFiles(const char* folder, const char* ext);

// Reads every file of the folder with the extension into a RAM-image
// sample document and stores each RAM-image sample back over its file, in
// the current layout, without truncating it; any other file is left as it
// is. The number of files rewritten. File and archive errors propagate.
int UpdateArchives(const char* folder, const char* ext);

// TRUE when the file at path begins with the signature header of a
// RAM-image sample (type "Sample", a version this program reads). Nothing
// is shown; a file that cannot be read is no sample.
BOOL IsRamImageSample(const char* path);

// Reads the RAM-image sample at source, builds its transfers from the
// images (the first sampling image, its protocol-error image and, when
// present, the second sampling image) and stores them as a trace sample
// file of the single-list layout (version "1") at target, which opens as a
// trace; the trace document is made with the host (the program around it:
// its analyzer speed goes into the file; nullptr for none). The number of
// transfers; -1, with nothing written, when source is not a RAM-image
// sample. File and archive errors propagate.
int ConvertRamSample(const char* source, const char* target, ITraceDocumentHost* host);

// What the tool's Convert button did.
struct SSampleConversion
{
    enum Outcome
    {
        NoSample,     // the source folder holds no "*.smp" file
        NotRamImage,  // its first one is no RAM-image sample: refused
        Kept,         // the target exists and the user kept it
        Converted
    };
    Outcome outcome = NoSample;
    CString source;  // the file taken
    CString target;  // where its trace goes
};

// Asked before a conversion replaces a file: the target path, and whether
// it is the source itself. TRUE replaces it.
using ReplaceQuestion = std::function<BOOL(const CString& target, BOOL isSource)>;

// The sample conversion of the tool's Convert button: the first file of
// sourceFolder with the extension "smp" converted into targetFolder under
// its own name, with the host as ConvertRamSample takes it. A file that is
// not a RAM-image sample (a trace sample file shares the extension) is
// refused; a target that exists is replaced only when replace answers TRUE
// (no question: kept).
SSampleConversion ConvertFirstSample(const char* sourceFolder, const char* targetFolder, ITraceDocumentHost* host,
                                     const ReplaceQuestion& replace);

// The load test of a sampling image file: reads one sampling image from
// path and discards it. File and archive errors propagate.
void LoadSamplingImage(const char* path);

} // namespace file_conversion
