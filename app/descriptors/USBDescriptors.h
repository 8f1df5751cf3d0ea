// The standard USB descriptor records of one device: device, device
// qualifier, configuration, other-speed configuration, interface with its
// alternate settings, endpoint, OTG, string, and the class-specific or other
// non-standard descriptors met between them.
//
// Each record keeps the descriptor's fields exactly as they stand on the
// wire (packed bytes in wire order, 16-bit fields little-endian) and the
// number of bytes that really arrived (the received length, capped at the
// record's standard size). A record built by hand counts as complete. The
// records are filled from the raw bytes a GET_DESCRIPTOR request returned
// (Parse) and describe themselves as five-column tables (GetTableText:
// offset, field, size, value, description); fields beyond the received
// length show "--" and "Not Received".
//
// Every parent owns its children and deletes them when they are removed or
// when it is destroyed.
#pragma once

#include "platform/Collections.h"
#include "platform/CString.h"
#include "platform/Object.h"
#include "platform/Types.h"

#include <memory>
#include <vector>

class CUSBDesCfg;
class CUSBDesInt;
class CUSBDesAlt;
class CUSBDesEP;
class CUSBDesOTG;

// Descriptor type codes of the standard descriptors.
enum USBDescriptorType
{
    DescDevice = 1,
    DescConfiguration = 2,
    DescString = 3,
    DescInterface = 4,
    DescEndpoint = 5,
    DescDeviceQualifier = 6,
    DescOtherSpeedConfiguration = 7,
    DescInterfacePower = 8,
    DescOTG = 9,
    DescHID = 0x21,
    DescHub = 0x29
};

// A received class-specific or other non-standard descriptor, with the
// interface class, subclass and protocol in force where it was met (0xFF:
// none).
class CUSBDesStandard : public CObject
{
    DECLARE_SERIAL(CUSBDesStandard)
public:
    CUSBDesStandard() = default;
    ~CUSBDesStandard() override = default;

    // Takes min(bLength, remaining) bytes of one descriptor. Returns the
    // position after it, or nullptr when bLength is 0 (which ends any walk)
    // or nothing remains.
    const BYTE* Parse(const BYTE* data, WORD& remaining);
    // Replaces the array's contents with the bytes.
    void GetData(CByteArray& bytes) const;
    const std::vector<BYTE>& GetBytes() const { return m_bytes; }
    // The second byte; 0xFF when fewer than two bytes are held.
    BYTE GetDescriptorType() const;

    void SetInterfaceClass(BYTE c) { m_nClass = c; }
    void SetInterfaceSubClass(BYTE c) { m_nSubClass = c; }
    void SetInterfaceProtocol(BYTE p) { m_nProtocol = p; }
    BYTE GetInterfaceClass() const { return m_nClass; }
    BYTE GetInterfaceSubClass() const { return m_nSubClass; }
    BYTE GetInterfaceProtocol() const { return m_nProtocol; }

private:
    std::vector<BYTE> m_bytes;
    BYTE m_nClass = 0xFF;
    BYTE m_nSubClass = 0xFF;
    BYTE m_nProtocol = 0xFF;
};

// A descriptor of a type that has no record of its own, built from a
// GET_DESCRIPTOR or SET_DESCRIPTOR transfer of a trace.
class CUSBDesNonStandard : public CObject
{
    DECLARE_SERIAL(CUSBDesNonStandard)
public:
    CUSBDesNonStandard() = default;
    ~CUSBDesNonStandard() override = default;

    // Replaces the bytes by length bytes of data and sets the type the
    // request asked for.
    void SetData(const BYTE* data, WORD length, BYTE requestedType);
    void GetData(CByteArray& bytes) const;
    const std::vector<BYTE>& GetBytes() const { return m_bytes; }
    // The second byte; 0xFF when fewer than two bytes are held.
    BYTE GetDescriptorType() const;
    BYTE GetRequestedType() const { return m_nRequestedType; }

private:
    std::vector<BYTE> m_bytes;
    BYTE m_nRequestedType = 0;
};

// Device descriptor.
class CUSBDesDev : public CObject
{
    DECLARE_DYNAMIC(CUSBDesDev)
public:
    static constexpr int kSize = 18;
    static constexpr int kRows = 14;

    CUSBDesDev();
    ~CUSBDesDev() override;

    // Received length = min(length, data[0], 18); copies that many bytes
    // onto the fields. Returns bLength (the first byte; 0 without data).
    BYTE Parse(const BYTE* data, WORD length);

    BYTE GetLength() const { return m_raw[0]; }
    WORD GetUSBVersion() const;
    BYTE GetDeviceClass() const { return m_raw[4]; }
    BYTE GetDeviceSubClass() const { return m_raw[5]; }
    BYTE GetDeviceProtocol() const { return m_raw[6]; }
    BYTE GetMaxPacketSize0() const { return m_raw[7]; }
    WORD GetVendorId() const;
    WORD GetProductId() const;
    BYTE GetNumConfigurations() const { return m_raw[17]; }
    int GetReceivedLength() const { return m_nReceived; }
    const BYTE* GetBytes() const { return m_raw; }

    // Configuration i (the index taken as an unsigned byte); nullptr past
    // the end.
    CUSBDesCfg* GetConfiguration(int index) const;
    int GetConfigurationCount() const { return static_cast<int>(m_configurations.size()); }
    CUSBDesCfg* AddConfiguration();
    void RemoveAllConfigurations() { m_configurations.clear(); }

    // Cell text of the field table (row 0 the headings, rows 1 to 14).
    CString GetTableText(int row, int column) const;
    // Stores a value in the field of a table row (1 to kRows; 16-bit
    // fields little endian); FALSE for a row without a field.
    BOOL SetFieldValue(int row, DWORD value);

private:
    BYTE m_raw[kSize];
    std::vector<std::unique_ptr<CUSBDesCfg>> m_configurations;
    int m_nReceived = kSize;
};

// Device qualifier descriptor.
class CUSBDesDevQualifier : public CObject
{
    DECLARE_DYNAMIC(CUSBDesDevQualifier)
public:
    static constexpr int kSize = 10;
    static constexpr int kRows = 9;

    CUSBDesDevQualifier();
    ~CUSBDesDevQualifier() override = default;

    // As CUSBDesDev::Parse with 10 bytes.
    BYTE Parse(const BYTE* data, WORD length);
    int GetReceivedLength() const { return m_nReceived; }
    const BYTE* GetBytes() const { return m_raw; }
    CString GetTableText(int row, int column) const;
    // Stores a value in the field of a table row (1 to kRows; 16-bit
    // fields little endian); FALSE for a row without a field.
    BOOL SetFieldValue(int row, DWORD value);

private:
    BYTE m_raw[kSize];
    int m_nReceived = kSize;
};

// Configuration descriptor with its interfaces, its class-specific
// descriptors and at most one OTG descriptor.
class CUSBDesCfg : public CObject
{
    DECLARE_DYNAMIC(CUSBDesCfg)
public:
    static constexpr int kSize = 9;
    static constexpr int kRows = 8;

    CUSBDesCfg();
    ~CUSBDesCfg() override;

    // Walks a whole configuration block; returns the position after what it
    // consumed, or nullptr when nothing is left.
    const BYTE* Parse(const BYTE* data, WORD& remaining);

    BYTE GetDescriptorTypeField() const { return m_raw[1]; }
    WORD GetTotalLength() const;
    BYTE GetNumInterfaces() const { return m_raw[4]; }
    BYTE GetConfigurationValue() const { return m_raw[5]; }
    BYTE GetAttributes() const { return m_raw[7]; }
    BYTE GetMaxPower() const { return m_raw[8]; }
    int GetReceivedLength() const { return m_nReceived; }
    const BYTE* GetBytes() const { return m_raw; }

    CUSBDesInt* GetInterface(int index) const;
    int GetInterfaceCount() const { return static_cast<int>(m_interfaces.size()); }
    CUSBDesInt* AddInterface();
    void RemoveAllInterfaces() { m_interfaces.clear(); }
    BOOL HasOTGDescriptor() const { return m_pOTG ? TRUE : FALSE; }
    CUSBDesOTG* GetOTGDescriptor() const { return m_pOTG.get(); }
    // Received class descriptor i (the caller keeps i below the count).
    CUSBDesStandard* GetClassDescriptor(int index) const { return m_classDescriptors[static_cast<size_t>(index)].get(); }
    int GetClassDescriptorCount() const { return static_cast<int>(m_classDescriptors.size()); }
    // TRUE when the configuration or any record below it holds class
    // descriptors.
    BOOL HasClassDescriptors() const;

    CString GetTableText(int row, int column) const;
    // Stores a value in the field of a table row (1 to kRows; 16-bit
    // fields little endian); FALSE for a row without a field.
    BOOL SetFieldValue(int row, DWORD value);
    // The description column; the other-speed configuration has its own.
    virtual CString GetDescriptionText(int row) const;

protected:
    BYTE m_raw[kSize];

private:
    // Collects class descriptors at configuration level up to the next
    // standard descriptor; nullptr when nothing remains.
    const BYTE* parseClassDescriptors(const BYTE* data, WORD& remaining);

    std::vector<std::unique_ptr<CUSBDesInt>> m_interfaces;
    int m_nReceived = kSize;
    std::vector<std::unique_ptr<CUSBDesStandard>> m_classDescriptors;
    std::unique_ptr<CUSBDesOTG> m_pOTG;
};

// Other-speed configuration descriptor: a configuration of type 7.
class CUSBDesOtherSpeedCfg : public CUSBDesCfg
{
    DECLARE_DYNAMIC(CUSBDesOtherSpeedCfg)
public:
    CUSBDesOtherSpeedCfg();
    ~CUSBDesOtherSpeedCfg() override = default;

    CString GetDescriptionText(int row) const override;
};

// The alternate settings of one interface number.
class CUSBDesInt : public CObject
{
    DECLARE_DYNAMIC(CUSBDesInt)
public:
    CUSBDesInt();
    ~CUSBDesInt() override;

    // Walks the alternate settings of one interface number.
    const BYTE* Parse(const BYTE* data, WORD& remaining);

    CUSBDesAlt* GetAlternate(int index) const;
    int GetAlternateCount() const { return static_cast<int>(m_alternates.size()); }
    CUSBDesAlt* AddAlternate();
    void RemoveAllAlternates() { m_alternates.clear(); }
    BOOL HasClassDescriptors() const;

private:
    std::vector<std::unique_ptr<CUSBDesAlt>> m_alternates;
};

// Interface descriptor of one alternate setting, with its endpoints and
// class-specific descriptors.
class CUSBDesAlt : public CObject
{
    DECLARE_DYNAMIC(CUSBDesAlt)
public:
    static constexpr int kSize = 9;
    static constexpr int kRows = 9;

    CUSBDesAlt();
    ~CUSBDesAlt() override;

    // Parses the interface descriptor and the endpoints after it. The list
    // then holds one endpoint more than were parsed (a default one).
    const BYTE* Parse(const BYTE* data, WORD& remaining);

    BYTE GetInterfaceNumber() const { return m_raw[2]; }
    BYTE GetAlternateSetting() const { return m_raw[3]; }
    BYTE GetNumEndpoints() const { return m_raw[4]; }
    BYTE GetInterfaceClass() const { return m_raw[5]; }
    BYTE GetInterfaceSubClass() const { return m_raw[6]; }
    BYTE GetInterfaceProtocol() const { return m_raw[7]; }
    int GetReceivedLength() const { return m_nReceived; }
    const BYTE* GetBytes() const { return m_raw; }

    CUSBDesEP* GetEndpoint(int index) const;
    int GetEndpointCount() const { return static_cast<int>(m_endpoints.size()); }
    CUSBDesEP* AddEndpoint();
    void RemoveAllEndpoints() { m_endpoints.clear(); }
    CUSBDesStandard* GetClassDescriptor(int index) const { return m_classDescriptors[static_cast<size_t>(index)].get(); }
    int GetClassDescriptorCount() const { return static_cast<int>(m_classDescriptors.size()); }
    BOOL HasClassDescriptors() const;

    CString GetTableText(int row, int column) const;
    // Stores a value in the field of a table row (1 to kRows; 16-bit
    // fields little endian); FALSE for a row without a field.
    BOOL SetFieldValue(int row, DWORD value);

private:
    // Class descriptors at interface level: on the last endpoint when there
    // is one, else on the alternate setting.
    const BYTE* parseClassDescriptors(const BYTE* data, WORD& remaining);

    BYTE m_raw[kSize];
    std::vector<std::unique_ptr<CUSBDesEP>> m_endpoints;
    std::vector<std::unique_ptr<CUSBDesStandard>> m_classDescriptors;
    int m_nReceived = kSize;
};

// Endpoint descriptor.
class CUSBDesEP : public CObject
{
    DECLARE_SERIAL(CUSBDesEP)
public:
    static constexpr int kSize = 7;
    static constexpr int kRows = 6;

    CUSBDesEP();
    ~CUSBDesEP() override;

    const BYTE* Parse(const BYTE* data, WORD& remaining);

    BYTE GetEndpointAddress() const { return m_raw[2]; }
    BYTE GetAttributes() const { return m_raw[3]; }
    WORD GetMaxPacketSize() const;
    BYTE GetInterval() const { return m_raw[6]; }
    int GetTransferType() const { return m_raw[3] & 3; }
    const char* GetTransferTypeName() const;
    BOOL IsIn() const { return (m_raw[2] & 0x80) ? TRUE : FALSE; }
    int GetNumber() const { return m_raw[2] & 15; }
    // "%s %s Endpoint %d": transfer type, IN or OUT, number.
    CString GetLabel() const;
    int GetReceivedLength() const { return m_nReceived; }
    const BYTE* GetBytes() const { return m_raw; }

    CUSBDesStandard* GetClassDescriptor(int index) const { return m_classDescriptors[static_cast<size_t>(index)].get(); }
    int GetClassDescriptorCount() const { return static_cast<int>(m_classDescriptors.size()); }
    void AddClassDescriptor(CUSBDesStandard* descriptor);
    BOOL HasClassDescriptors() const { return m_classDescriptors.empty() ? FALSE : TRUE; }

    CString GetTableText(int row, int column) const;
    // Stores a value in the field of a table row (1 to kRows; 16-bit
    // fields little endian); FALSE for a row without a field.
    BOOL SetFieldValue(int row, DWORD value);

private:
    BYTE m_raw[kSize];
    std::vector<std::unique_ptr<CUSBDesStandard>> m_classDescriptors;
    int m_nReceived = kSize;
};

// OTG descriptor.
class CUSBDesOTG : public CObject
{
    DECLARE_SERIAL(CUSBDesOTG)
public:
    static constexpr int kSize = 3;
    static constexpr int kRows = 3;

    CUSBDesOTG();
    ~CUSBDesOTG() override = default;

    const BYTE* Parse(const BYTE* data, WORD& remaining);
    BYTE GetAttributes() const { return m_raw[2]; }
    int GetReceivedLength() const { return m_nReceived; }
    CString GetTableText(int row, int column) const;
    // Stores a value in the field of a table row (1 to kRows; 16-bit
    // fields little endian); FALSE for a row without a field.
    BOOL SetFieldValue(int row, DWORD value);

private:
    BYTE m_raw[kSize];
    BYTE m_nReceived = kSize;
};

// String descriptor: the language-ID list (string index 0) or a text of
// 16-bit characters.
class CUSBDesString : public CObject
{
public:
    static constexpr int kMaxSize = 256;

    CUSBDesString();
    ~CUSBDesString() override = default;

    // Received length = min(remaining, data[0]); copies that many bytes;
    // remaining decreases by min(bLength, remaining). Returns the new
    // remaining.
    WORD Parse(const BYTE* data, WORD& remaining);

    // 1 for the language-ID list of string index 0, 0 for a text.
    void SetLanguageList(BOOL on) { m_bLanguageList = on ? 1 : 0; }
    BOOL IsLanguageList() const { return m_bLanguageList; }
    BYTE GetLength() const { return m_raw[0]; }
    int GetReceivedLength() const { return m_nReceived; }
    // The text's characters: the low bytes of the received 16-bit units.
    CString GetText() const;
    // Rows including the heading: (bLength - 2) / 2 + 3 for a language
    // list, 4 for a text.
    int GetRowCount() const;
    CString GetTableText(int row, int column, int lineWidth) const;

private:
    BOOL m_bLanguageList = 1;
    BYTE m_raw[kMaxSize];
    int m_nReceived = 4;
};

// Texts that explain class, subclass and protocol codes.
namespace usbdesc {
CString DeviceClassText(BYTE code);
CString InterfaceClassText(BYTE code);
// bDevice=TRUE gives the device wording of the subclass and protocol texts.
CString SubClassText(BYTE classCode, BYTE subClass, BOOL bDevice);
CString ProtocolText(BYTE classCode, BYTE protocol, BOOL bDevice);
} // namespace usbdesc
