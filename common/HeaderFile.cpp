/*
 * Fills, stores, loads and judges the raw signature fields at the head of a file. The expected
 * family is kept apart from the family field, so loading replaces the field while the expectation
 * stays for the checks to compare against. Loading tests only that enough bytes came; whether they
 * fit is decided by a later Check or CheckAndShowMessage. Refusals go through the virtual
 * ReportInvalid, so a derived class can present them differently.
 */
#include "common/HeaderFile.h"

#include "platform/Archive.h"
#include "platform/MessageBox.h"

#include <climits>
#include <cstring>

namespace {

constexpr const char* kInvalidFormat = "Invalid file format.";
constexpr const char* kInvalidVersion = "Invalid file version.";

// Copies text with its NUL into a field, cut so that the NUL fits; the rest
// of the field keeps what it held.
void copyText(char* field, size_t size, const char* text)
{
    // A null text counts as empty. With a 16-byte field a 20-character text keeps 15 characters,
    // and the NUL lands at index 15.
    const size_t length = text ? strnlen(text, size - 1) : 0;
    if (length)
        std::memcpy(field, text, length);
    field[length] = '\0';
}

CString fieldText(const char* field, size_t size)
{
    // A field loaded from a file may lack a NUL, so the search for one stops at the field's end.
    return CString(field, static_cast<int>(strnlen(field, size)));
}

} // namespace

CHeaderFile::CHeaderFile(const CString& family) : m_strFamily(family)
{
    // copyText leaves the bytes after the NUL alone, so without this clearing Serialize would
    // write indeterminate bytes into the file.
    std::memset(m_type, 0, sizeof m_type);
    std::memset(m_version, 0, sizeof m_version);
    std::memset(m_reserved, 0, sizeof m_reserved);
    std::memset(m_family, 0, sizeof m_family);
    copyText(m_family, sizeof m_family, family);
}

CHeaderFile::CHeaderFile(const CHeaderFile& other) : m_strFamily(other.m_strFamily)
{
    std::memcpy(m_type, other.m_type, sizeof m_type);
    std::memcpy(m_version, other.m_version, sizeof m_version);
    std::memcpy(m_reserved, other.m_reserved, sizeof m_reserved);
    std::memcpy(m_family, other.m_family, sizeof m_family);
}

CHeaderFile& CHeaderFile::operator=(const CHeaderFile& other)
{
    if (this != &other) {
        m_strFamily = other.m_strFamily;
        std::memcpy(m_type, other.m_type, sizeof m_type);
        std::memcpy(m_version, other.m_version, sizeof m_version);
        std::memcpy(m_reserved, other.m_reserved, sizeof m_reserved);
        std::memcpy(m_family, other.m_family, sizeof m_family);
    }
    return *this;
}

CHeaderFile::~CHeaderFile() = default;

void CHeaderFile::Initialize(const char* type, const char* version)
{
    // An earlier load may have put another family here; clearing first leaves no tail of it behind
    // the new text.
    std::memset(m_family, 0, sizeof m_family);
    copyText(m_family, sizeof m_family, m_strFamily);
    copyText(m_type, sizeof m_type, type);
    copyText(m_version, sizeof m_version, version);
}

bool CHeaderFile::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The file order is family, type, version, reserved, which differs from the order the
        // members are declared in; loading below must match it.
        ar.Write(m_family, sizeof m_family);
        ar.Write(m_type, sizeof m_type);
        ar.Write(m_version, sizeof m_version);
        ar.Write(m_reserved, sizeof m_reserved);
        return true;
    }

    // Read into a copy so that a refused header leaves this one as it was.
    char family[FamilySize], type[TypeSize], version[VersionSize], reserved[ReservedSize];
    // The && chain stops at the first field that comes short, so nothing more is read after it.
    const bool complete = ar.Read(family, sizeof family) == sizeof family && ar.Read(type, sizeof type) == sizeof type &&
                          ar.Read(version, sizeof version) == sizeof version &&
                          ar.Read(reserved, sizeof reserved) == sizeof reserved;
    if (!complete) {
        ReportInvalid(kInvalidFormat, true);
        return false;
    }
    std::memcpy(m_family, family, sizeof m_family);
    std::memcpy(m_type, type, sizeof m_type);
    std::memcpy(m_version, version, sizeof m_version);
    std::memcpy(m_reserved, reserved, sizeof m_reserved);
    return true;
}

bool CHeaderFile::Check(const char* type, const char* version) const
{
    if (GetFamily() != m_strFamily || GetType() != CString(type))
        return false;
    // The stored version is bounded by its field because it may lack a NUL; the caller's text ends
    // at its own NUL, and a null one counts as 0.
    return ReadVersionNumber(m_version, sizeof m_version) <= ReadVersionNumber(version, version ? SIZE_MAX : 0);
}

bool CHeaderFile::CheckAndShowMessage(const char* type, const char* version)
{
    if (GetFamily() != m_strFamily || GetType() != CString(type)) {
        ReportInvalid(kInvalidFormat, false);
        return false;
    }
    // Compared as numbers: a stored "12" is newer than "9", though it sorts before it as text.
    if (ReadVersionNumber(m_version, sizeof m_version) > ReadVersionNumber(version, version ? SIZE_MAX : 0)) {
        ReportInvalid(kInvalidVersion, false);
        return false;
    }
    return true;
}

CString CHeaderFile::GetFamily() const
{
    return fieldText(m_family, sizeof m_family);
}

CString CHeaderFile::GetType() const
{
    return fieldText(m_type, sizeof m_type);
}

CString CHeaderFile::GetVersion() const
{
    return fieldText(m_version, sizeof m_version);
}

long long CHeaderFile::ReadVersionNumber(const char* text, size_t size)
{
    if (!text)
        return 0;
    size_t i = 0;
    while (i < size && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < size && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < size && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // Tests before multiplying, so the product cannot overflow. With 922337203685477580 read
        // so far, a next digit 7 still fits and gives LLONG_MAX, while an 8 saturates.
        if (value > (LLONG_MAX - digit) / 10) {
            value = LLONG_MAX;  // saturate, as far beyond any version
            while (i < size && text[i] >= '0' && text[i] <= '9')
                ++i;
            break;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

void CHeaderFile::ReportInvalid(const char* message, bool /*truncated*/)
{
    platform::ShowMessageBox(message, "Error", MB_OK);
}
