// The file conversion tool's work, below its dialog: rewriting stored
// RAM-image samples in the current layout, and turning a RAM-image sample
// into a trace sample file.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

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

// Reads the RAM-image sample at source, builds its transfers from the
// images (the first sampling image, its protocol-error image and, when
// present, the second sampling image) and stores them as a trace sample
// file of the single-list layout (version "1") at target, which opens as a
// trace; the trace document is made with the host (the program around it:
// its analyzer speed goes into the file; nullptr for none). The number of
// transfers; file and archive errors propagate.
int ConvertRamSample(const char* source, const char* target, ITraceDocumentHost* host);

// The sample conversion of the tool's Convert button: the first file of
// sourceFolder with the extension "smp" converted into targetFolder under
// its own name, with the host as ConvertRamSample takes it. The target
// path, empty when the folder has no such file.
CString ConvertFirstSample(const char* sourceFolder, const char* targetFolder, ITraceDocumentHost* host);

// The load test of a sampling image file: reads one sampling image from
// path and discards it. File and archive errors propagate.
void LoadSamplingImage(const char* path);

} // namespace file_conversion
