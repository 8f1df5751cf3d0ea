#include "app/shell/DocumentRefusal.h"

#include "app/shell/DocumentTypes.h"
#include "common/HeaderFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace docrefusal {

namespace {

// The family text of the suite's signature header.
constexpr const char kRefusalFamily[] = "USB";
// How much of a script is looked at for bytes no text holds.
constexpr size_t kRefusalTextProbe = 4096;

// The first bytes of the file (up to `limit`), or the system's error.
struct SRefusalHead
{
    std::string bytes;
    unsigned long long size = 0;
    int error = 0;
};

SRefusalHead readRefusalHead(const std::string& path, size_t limit)
{
    SRefusalHead head;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        head.error = errno;
        return head;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0)
        head.size = static_cast<unsigned long long>(st.st_size);
    head.bytes.resize(limit);
    size_t got = 0;
    while (got < limit) {
        const ssize_t n = ::read(fd, head.bytes.data() + got, limit - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            head.error = errno;
            break;
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    head.bytes.resize(got);
    return head;
}

std::string headerField(const std::string& bytes, size_t offset, size_t size)
{
    if (bytes.size() <= offset)
        return {};
    const std::string part = bytes.substr(offset, std::min(size, bytes.size() - offset));
    return part.substr(0, part.find('\0'));
}

// Whether the bytes are the beginning of a signature header of the suite
// (all of it, or a file cut inside it).
bool startsWithSuiteFamily(const std::string& bytes)
{
    const size_t n = std::min(bytes.size(), sizeof kRefusalFamily);
    return n > 0 && bytes.compare(0, n, kRefusalFamily, n) == 0;
}

bool sameRefusalPath(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    char ra[PATH_MAX];
    char rb[PATH_MAX];
    return ::realpath(a.c_str(), ra) && ::realpath(b.c_str(), rb) && std::strcmp(ra, rb) == 0;
}

std::string withRefusalArticle(const std::string& kind)
{
    if (kind.empty())
        return kind;
    const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(kind[0])));
    return (std::strchr("aeio", first) ? "an " : "a ") + kind;
}

bool printableText(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= 0x20 && c < 0x7F; });
}

std::string refusalKindName(size_t typeIndex)
{
    const auto& types = ostrelva::DocumentTypes();
    return typeIndex < types.size() ? types[typeIndex].kindName : "document";
}

// Damaged, with where the reader broke off when the archive noted it for
// this file.
SRefusal damagedRefusal(const std::string& path, const SRefusalHead& head, const std::optional<platform::SReadFailure>& failure)
{
    SRefusal refusal;
    refusal.reason = EReason::Damaged;
    refusal.size = head.size;
    if (head.size == 0) {
        refusal.endsEarly = true;
        refusal.where = 0;
        return refusal;
    }
    if (failure && sameRefusalPath(failure->file, path)) {
        refusal.endsEarly = failure->endOfFile;
        refusal.where = failure->endOfFile ? head.size : failure->position;
    }
    return refusal;
}

} // namespace

std::optional<SRefusal> CheckReadable(const std::string& path)
{
    SRefusal refusal;
    refusal.reason = EReason::Unreadable;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        refusal.system = std::strerror(errno);
        return refusal;
    }
    if (S_ISDIR(st.st_mode)) {
        refusal.system = std::strerror(EISDIR);
        return refusal;
    }
    // A pipe or a device would keep the reader waiting.
    if (!S_ISREG(st.st_mode)) {
        refusal.system = "it is not a plain file";
        return refusal;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        refusal.system = std::strerror(errno);
        return refusal;
    }
    ::close(fd);
    return std::nullopt;
}

std::optional<SRefusal> CheckContent(size_t typeIndex, const std::string& path)
{
    const auto& types = ostrelva::DocumentTypes();
    if (typeIndex >= types.size() || types[typeIndex].content != ostrelva::EContent::Text)
        return std::nullopt;
    const SRefusalHead head = readRefusalHead(path, kRefusalTextProbe);
    if (head.error || head.bytes.find('\0') == std::string::npos)
        return std::nullopt;
    SRefusal refusal;
    refusal.reason = EReason::NotOfKind;
    refusal.size = head.size;
    if (head.bytes.size() >= ::CHeaderFile::HeaderSize && startsWithSuiteFamily(head.bytes)) {
        const std::string held = headerField(head.bytes, ::CHeaderFile::FamilySize, ::CHeaderFile::TypeSize);
        if (const std::optional<size_t> other = ostrelva::TypeOfHeader(held))
            refusal.otherKind = types[*other].kindName;
    }
    return refusal;
}

SRefusal Diagnose(size_t typeIndex, const std::string& path, const std::optional<platform::SReadFailure>& failure,
                  const std::vector<std::string>& notices)
{
    if (std::optional<SRefusal> unreadable = CheckReadable(path))
        return *unreadable;
    const auto& types = ostrelva::DocumentTypes();
    const ostrelva::SDocumentType* type = typeIndex < types.size() ? &types[typeIndex] : nullptr;
    const SRefusalHead head = readRefusalHead(path, std::max<size_t>(::CHeaderFile::HeaderSize, kRefusalTextProbe));
    if (head.error) {
        SRefusal refusal;
        refusal.reason = EReason::Unreadable;
        refusal.system = std::strerror(head.error);
        return refusal;
    }

    SRefusal notOfKind;
    notOfKind.reason = EReason::NotOfKind;
    notOfKind.size = head.size;
    const bool wholeHeader = head.bytes.size() >= ::CHeaderFile::HeaderSize;
    if (wholeHeader && headerField(head.bytes, 0, ::CHeaderFile::FamilySize) == kRefusalFamily) {
        const std::string held = headerField(head.bytes, ::CHeaderFile::FamilySize, ::CHeaderFile::TypeSize);
        if (type && type->headerType && held == type->headerType) {
            // The kind's own file: refused for its version or its contents.
            if (std::find(notices.begin(), notices.end(), kInvalidVersion) != notices.end()) {
                SRefusal newer;
                newer.reason = EReason::Newer;
                newer.size = head.size;
                return newer;
            }
            return damagedRefusal(path, head, failure);
        }
        if (const std::optional<size_t> other = ostrelva::TypeOfHeader(held)) {
            notOfKind.otherKind = types[*other].kindName;
            return notOfKind;
        }
        // A type no file of the suite holds, in bytes no type text holds:
        // the kind's header with its type broken.
        if (type && type->headerType && !printableText(held)) {
            SRefusal broken = damagedRefusal(path, head, std::nullopt);
            broken.where = ::CHeaderFile::FamilySize;
            return broken;
        }
        return notOfKind;
    }
    // The kind's header with its family broken.
    if (type && type->headerType && wholeHeader &&
        headerField(head.bytes, ::CHeaderFile::FamilySize, ::CHeaderFile::TypeSize) == type->headerType) {
        SRefusal broken = damagedRefusal(path, head, std::nullopt);
        broken.where = 0;
        return broken;
    }
    // The kind's header cut short: the file ends inside it.
    if (type && type->headerType && !wholeHeader && startsWithSuiteFamily(head.bytes)) {
        SRefusal cut = damagedRefusal(path, head, failure);
        cut.endsEarly = true;
        cut.where = head.size;
        return cut;
    }
    if (type && type->headerType)
        return notOfKind;
    // A script holds text: a NUL byte is no script's.
    if (type && type->content == ostrelva::EContent::Text) {
        if (head.bytes.find('\0') != std::string::npos)
            return notOfKind;
        return damagedRefusal(path, head, failure);
    }
    // Files without a header of their own: another kind of the suite is
    // known by its header; anything else was read as the kind's and broke.
    if (wholeHeader && startsWithSuiteFamily(head.bytes)) {
        const std::string held = headerField(head.bytes, ::CHeaderFile::FamilySize, ::CHeaderFile::TypeSize);
        if (const std::optional<size_t> other = ostrelva::TypeOfHeader(held))
            notOfKind.otherKind = types[*other].kindName;
        return notOfKind;
    }
    return damagedRefusal(path, head, failure);
}

std::string ReasonText(size_t typeIndex, const SRefusal& refusal)
{
    const std::string kind = refusalKindName(typeIndex);
    switch (refusal.reason) {
    case EReason::NotOfKind:
        if (!refusal.otherKind.empty() && refusal.otherKind != kind)
            return "It is not " + withRefusalArticle(kind) + ": it is " + withRefusalArticle(refusal.otherKind) + ".";
        return "It is not " + withRefusalArticle(kind) + ".";
    case EReason::Newer:
        return "It is " + withRefusalArticle(kind) + " of a newer version than this program reads.";
    case EReason::Unreadable:
        return "It cannot be read: " + refusal.system + ".";
    case EReason::Damaged:
        break;
    }
    if (refusal.endsEarly && refusal.size == 0)
        return "It is damaged: it is empty.";
    if (refusal.endsEarly)
        return "It is damaged: it ends at byte " + std::to_string(refusal.size) + ", before all of its contents.";
    if (refusal.where)
        return "It is damaged at byte " + std::to_string(*refusal.where) + ".";
    return "It is damaged.";
}

std::string RefusalText(size_t typeIndex, const std::string& path, const SRefusal& refusal)
{
    return std::string(kOpenFailed) + "\n\n" + path + "\n\n" + ReasonText(typeIndex, refusal);
}

std::string SaveRefusalText(const std::string& path, const std::string& system, const std::string& said,
                            bool changesKept)
{
    std::string text = "The document was not saved.\n\n" + path + "\n\n";
    if (!system.empty())
        text += "It cannot be written there: " + system + ".";
    else if (!said.empty())
        text += said;
    else
        text += "It could not be written there.";
    if (changesKept)
        text += "\n\nIts changes are kept in its window.";
    return text;
}

} // namespace docrefusal
