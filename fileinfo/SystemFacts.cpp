#include "fileinfo/SystemFacts.h"

#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace garnice {
namespace {

std::string readWholeFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string trim(const std::string& s)
{
    const char* blanks = " \t\r\n";
    size_t first = s.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    size_t last = s.find_last_not_of(blanks);
    return s.substr(first, last - first + 1);
}

// Locale language (and optional country) to language identifier; a row
// with a country wins over the row of its language alone.
struct SLocaleRow
{
    const char* locale;
    WORD id;
};
constexpr SLocaleRow kLocaleRows[] = {
    {"C", 0x409},     {"POSIX", 0x409}, {"en_GB", 0x809}, {"en", 0x409},    {"de", 0x407},    {"fr", 0x40C},
    {"ja", 0x411},    {"da", 0x406},    {"es", 0xC0A},    {"it", 0x410},    {"nl", 0x413},    {"nb", 0x814},
    {"nn", 0x814},    {"no", 0x814},    {"pt_BR", 0x416}, {"pt", 0x816},    {"fi", 0x40B},    {"sv", 0x41D},
    {"cs", 0x405},    {"hu", 0x40E},    {"pl", 0x415},    {"ro", 0x418},    {"hr", 0x41A},    {"sk", 0x41B},
    {"sl", 0x424},    {"el", 0x408},    {"bg", 0x402},    {"ru", 0x419},    {"tr", 0x41F},    {"et", 0x425},
    {"lv", 0x426},    {"lt", 0x427},    {"zh_TW", 0x404}, {"zh_HK", 0x404}, {"zh", 0x804},    {"ko", 0x412},
    {"ar", 0x401},    {"th", 0x41E},
};

WORD findLocaleRow(const std::string& name)
{
    for (const SLocaleRow& row : kLocaleRows)
        if (name == row.locale)
            return row.id;
    return 0;
}

bool noDisplay(SDisplayMode&)
{
    return false;
}

DisplayModeQuery g_displayQuery = &QueryToolkitDisplayMode;

class CLinuxSystemFacts : public ISystemFacts
{
public:
    std::string CpuModel() override
    {
        std::string model = ParseCpuInfo(readWholeFile("/proc/cpuinfo")).model;
        if (model.empty()) {
            struct utsname u{};
            if (uname(&u) == 0)
                model = u.machine;
        }
        return model;
    }

    double CpuMHz() override
    {
        double mhz = ParseCpuInfo(readWholeFile("/proc/cpuinfo")).mhz;
        if (mhz > 0)
            return mhz;
        // Architectures whose cpuinfo has no clock give it through cpufreq (kHz).
        std::string khz = trim(readWholeFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"));
        return khz.empty() ? 0.0 : std::strtod(khz.c_str(), nullptr) / 1000.0;
    }

    std::string OSDescription() override
    {
        std::string text = ParseOsRelease(readWholeFile("/etc/os-release"));
        if (text.empty())
            text = ParseOsRelease(readWholeFile("/usr/lib/os-release"));
        struct utsname u{};
        if (uname(&u) == 0) {
            std::string kernel = std::string(u.sysname) + " " + u.release + " " + u.machine;
            text = text.empty() ? kernel : text + ", " + kernel;
        }
        return text;
    }

    bool Memory(SMemoryFacts& out) override
    {
        struct sysinfo info{};
        if (sysinfo(&info) != 0)
            return false;
        const ULONGLONG unit = info.mem_unit ? info.mem_unit : 1;
        out.totalRam = static_cast<ULONGLONG>(info.totalram) * unit;
        out.totalSwap = static_cast<ULONGLONG>(info.totalswap) * unit;
        out.freeSwap = static_cast<ULONGLONG>(info.freeswap) * unit;
        // The kernel's own estimate of what programs can still get counts
        // the reclaimable caches too; old kernels lack it.
        if (!ParseMemAvailable(readWholeFile("/proc/meminfo"), out.availableRam))
            out.availableRam = (static_cast<ULONGLONG>(info.freeram) + info.bufferram) * unit;
        return true;
    }

    std::vector<SDriveFacts> Drives() override
    {
        std::vector<SDriveFacts> drives;
        std::set<std::string> seen;
        for (const SMountEntry& m : ParseMounts(readWholeFile("/proc/self/mounts"))) {
            if (!seen.insert(m.mountPoint).second)
                continue;
            struct statvfs fs{};
            if (statvfs(m.mountPoint.c_str(), &fs) != 0 || fs.f_blocks == 0)
                continue;  // pseudo file systems (proc, sysfs, cgroup) hold no blocks
            const ULONGLONG unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
            drives.push_back({m.mountPoint, m.type, static_cast<ULONGLONG>(fs.f_blocks) * unit,
                              static_cast<ULONGLONG>(fs.f_bavail) * unit});
        }
        return drives;
    }

    bool DisplayMode(SDisplayMode& out) override { return g_displayQuery(out); }

    WORD LanguageId() override { return LanguageIdFromLocale(MessagesLocale()); }

    // The system's files live under the root; there is no separate system
    // folder as on other platforms.
    std::string SystemFolder() override { return "/"; }

    std::string ProgramPath() override
    {
        char buffer[4096];
        ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    }
};

ISystemFacts* g_installed = nullptr;

} // namespace

ISystemFacts& SystemFacts()
{
    static CLinuxSystemFacts linuxFacts;
    return g_installed ? *g_installed : linuxFacts;
}

ISystemFacts* SetSystemFacts(ISystemFacts* facts)
{
    ISystemFacts* previous = g_installed;
    g_installed = facts;
    return previous;
}

DisplayModeQuery SetDisplayModeQuery(DisplayModeQuery query)
{
    DisplayModeQuery previous = g_displayQuery;
    g_displayQuery = query ? query : &noDisplay;
    return previous;
}

SCpuInfo ParseCpuInfo(const std::string& text)
{
    SCpuInfo info;
    std::string fallbackModel;
    int fallbackRank = 99;
    // Model keys of other architectures, best first.
    const char* const fallbacks[] = {"Processor", "cpu model", "cpu", "Hardware"};
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos) {
            if (!info.model.empty() && trim(line).empty())
                break;  // the first processor's block ends
            continue;
        }
        std::string key = trim(line.substr(0, colon));
        std::string value = trim(line.substr(colon + 1));
        if (key == "model name" && info.model.empty())
            info.model = value;
        else if ((key == "cpu MHz" || key == "clock") && info.mhz == 0)
            info.mhz = std::strtod(value.c_str(), nullptr);
        else
            for (int rank = 0; rank < 4; ++rank)
                if (key == fallbacks[rank] && rank < fallbackRank && !value.empty()) {
                    fallbackModel = value;
                    fallbackRank = rank;
                }
    }
    if (info.model.empty())
        info.model = fallbackModel;
    return info;
}

std::string ParseOsRelease(const std::string& text)
{
    auto unquote = [](std::string v) {
        v = trim(v);
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        std::string out;
        for (size_t i = 0; i < v.size(); ++i) {
            if (v[i] == '\\' && i + 1 < v.size())
                ++i;
            out += v[i];
        }
        return out;
    };
    std::string pretty, name, version;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos || line[0] == '#')
            continue;
        std::string key = trim(line.substr(0, eq));
        std::string value = unquote(line.substr(eq + 1));
        if (key == "PRETTY_NAME")
            pretty = value;
        else if (key == "NAME")
            name = value;
        else if (key == "VERSION")
            version = value;
    }
    if (!pretty.empty())
        return pretty;
    return trim(name + " " + version);
}

bool ParseMemAvailable(const std::string& text, ULONGLONG& bytes)
{
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("MemAvailable:", 0) != 0)
            continue;
        std::istringstream fields(line.substr(13));
        ULONGLONG kb = 0;
        if (!(fields >> kb))
            return false;
        bytes = kb * 1024;
        return true;
    }
    return false;
}

std::vector<SMountEntry> ParseMounts(const std::string& text)
{
    auto decode = [](const std::string& field) {
        std::string out;
        for (size_t i = 0; i < field.size(); ++i) {
            if (field[i] == '\\' && i + 3 < field.size()) {
                const std::string digits = field.substr(i + 1, 3);
                if (digits.find_first_not_of("01234567") == std::string::npos) {
                    out += static_cast<char>(std::strtol(digits.c_str(), nullptr, 8));
                    i += 3;
                    continue;
                }
            }
            out += field[i];
        }
        return out;
    };
    std::vector<SMountEntry> entries;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint, type;
        if (!(fields >> device >> mountPoint >> type))
            continue;
        entries.push_back({decode(device), decode(mountPoint), type});
    }
    return entries;
}

WORD LanguageIdFromLocale(const std::string& locale)
{
    // "ll_CC.codeset@modifier": the language and country decide.
    std::string name = locale.substr(0, locale.find_first_of(".@"));
    if (WORD id = findLocaleRow(name))
        return id;
    return findLocaleRow(name.substr(0, name.find('_')));
}

std::string MessagesLocale()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return value;
    }
    return "C";
}

} // namespace garnice
