// What the information header learns about the machine it runs on.
//
// The records of the header ask one source of system facts: the processor,
// the memory, the operating system, the mounted file systems, the primary
// display, the user's language, the system folder and the running
// program's path. The default source reads them from Linux
// (/proc/cpuinfo, /proc/meminfo, sysinfo(2), /etc/os-release, uname(2),
// /proc/self/mounts with statvfs(3), the locale, and the display through wx
// when the program has one). Tests install a scripted source, the same way
// message boxes are scripted, so the header's logic runs without a display.
//
// The parsers of the Linux texts are public so that tests can feed them
// sample texts.
#pragma once

#include "platform/Types.h"

#include <string>
#include <vector>

namespace garnice {

struct SMemoryFacts
{
    ULONGLONG totalRam = 0;      // bytes
    ULONGLONG availableRam = 0;  // bytes a program can still get without swapping
    ULONGLONG totalSwap = 0;
    ULONGLONG freeSwap = 0;
};

// One mounted file system.
struct SDriveFacts
{
    std::string mountPoint;
    std::string type;
    ULONGLONG totalBytes = 0;
    ULONGLONG availableBytes = 0;  // what an unprivileged user may still write
};

struct SDisplayMode
{
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
};

class ISystemFacts
{
public:
    virtual ~ISystemFacts() = default;

    // The processor's model name; empty when unknown.
    virtual std::string CpuModel() = 0;
    // The processor's clock in MHz; 0 when unknown.
    virtual double CpuMHz() = 0;
    // The distribution and kernel, e.g. "Debian GNU/Linux 12 (bookworm),
    // Linux 6.1.0-18-amd64 x86_64".
    virtual std::string OSDescription() = 0;
    // FALSE when the figures cannot be read.
    virtual bool Memory(SMemoryFacts& out) = 0;
    // The mounted file systems that hold blocks, in mount order, each mount
    // point once.
    virtual std::vector<SDriveFacts> Drives() = 0;
    // The current mode of the primary display; FALSE without a display.
    virtual bool DisplayMode(SDisplayMode& out) = 0;
    // The user's language as a language identifier of the language table
    // (0x409 English, 0x809 British English, ...); 0 when not in the table.
    virtual WORD LanguageId() = 0;
    // The folder the operating system lives in; empty when unknown.
    virtual std::string SystemFolder() = 0;
    // The full path of the running program.
    virtual std::string ProgramPath() = 0;
};

// The source in use (never null): the installed one, else the Linux one.
ISystemFacts& SystemFacts();
// Installs a source (nullptr: the Linux one) and returns the previous one
// (nullptr when the Linux one was in use). The caller keeps ownership.
ISystemFacts* SetSystemFacts(ISystemFacts* facts);

// The display seam of the Linux source: asks the toolkit for the primary
// display's mode when the program has a display; FALSE otherwise.
using DisplayModeQuery = bool (*)(SDisplayMode& out);
DisplayModeQuery SetDisplayModeQuery(DisplayModeQuery query);
bool QueryToolkitDisplayMode(SDisplayMode& out);

// --- parsers of the Linux texts ------------------------------------------------

struct SCpuInfo
{
    std::string model;
    double mhz = 0;
};
// The first processor's model and clock from the text of /proc/cpuinfo.
// The model is "model name", else "Processor", "cpu model", "cpu" or
// "Hardware" (architectures name it differently).
SCpuInfo ParseCpuInfo(const std::string& text);

// PRETTY_NAME of an os-release text (quotes and escapes removed), else
// NAME and VERSION, else empty.
std::string ParseOsRelease(const std::string& text);

// The MemAvailable figure of a /proc/meminfo text in bytes; FALSE when the
// kernel does not give it.
bool ParseMemAvailable(const std::string& text, ULONGLONG& bytes);

struct SMountEntry
{
    std::string device;
    std::string mountPoint;
    std::string type;
};
// The entries of a /proc/self/mounts text, with the octal escapes of
// blanks and backslashes ("\040", "\011", "\012", "\134") decoded.
std::vector<SMountEntry> ParseMounts(const std::string& text);

// The language identifier of a locale name such as "de_DE.UTF-8",
// "en_GB", "pt_BR.utf8@euro", "C" or "POSIX" (the C locale speaks US
// English); 0 when the language is not in the table.
WORD LanguageIdFromLocale(const std::string& locale);
// The locale that decides the language of messages: LC_ALL, else
// LC_MESSAGES, else LANG; "C" when none is set.
std::string MessagesLocale();

} // namespace garnice
