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

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

class CArchive;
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

// Bus speed codes of the records: the speed a record was made for.
enum USBSpeedCode : BYTE
{
    SpeedHigh = 0,
    SpeedFull = 1,
    SpeedLow = 2
};

// The record version a loading archive reads descriptor records with, when
// no device record says otherwise. Records stored by this program are
// always written in their newest form.
constexpr int kDefaultDescriptorLoadVersion = 5;

// The class-descriptor text the device-emulation editors let the user
// attach to a record (hexadecimal byte values), and whether it is enabled.
struct SEmulatedClassDescriptor
{
    BOOL enabled = FALSE;
    CString text;
};

// What the standard descriptor records of fixed size share: the
// descriptor's SIZE bytes as they stand on the wire (a record built by hand
// holds its class's defaults), the number of them that really arrived, and
// a field of the table set by its number.
template <int SIZE, class RECEIVED = int>
class CUSBDesFields : public CObject
{
public:
    static constexpr int kSize = SIZE;

    int GetReceivedLength() const { return m_nReceived; }
    const BYTE* GetBytes() const { return m_raw; }
    // Field by number, as SetFieldValue (16-bit fields little endian).
    void SetField(int number, WORD value) { SetFieldValue(number, value); }
    // Stores a value in the field of a table row (1 to the row count);
    // FALSE for a row without a field.
    virtual BOOL SetFieldValue(int row, DWORD value) = 0;

protected:
    explicit CUSBDesFields(const BYTE (&defaults)[SIZE]) { std::memcpy(m_raw, defaults, SIZE); }
    ~CUSBDesFields() override = default;
    CUSBDesFields(const CUSBDesFields&) = delete;
    CUSBDesFields& operator=(const CUSBDesFields&) = delete;

    // The bytes and the received length of another record of the kind.
    void assignFields(const CUSBDesFields& src)
    {
        std::memcpy(m_raw, src.m_raw, SIZE);
        m_nReceived = src.m_nReceived;
    }
    // A whole descriptor handed over: received length = min(length,
    // data[0], SIZE), that many bytes copied onto the fields. Returns
    // bLength (the first byte; 0 without data).
    BYTE parseWhole(const BYTE* data, WORD length)
    {
        if (!data || length == 0)
            return 0;
        const int received = std::min<int>({length, data[0], SIZE});
        std::memcpy(m_raw, data, static_cast<size_t>(received));
        m_nReceived = static_cast<RECEIVED>(received);
        return data[0];
    }

    BYTE m_raw[SIZE];
    RECEIVED m_nReceived = SIZE;
};

// The class descriptor the device-emulation editors attach to a record.
class CUSBDesEmulated
{
public:
    void EnableClassDescriptor(BOOL on) { m_emulated.enabled = on; }
    BOOL IsClassDescriptorEnabled() const { return m_emulated.enabled; }
    CString GetClassDescriptorText() const { return m_emulated.text; }
    void SetClassDescriptorText(const CString& text) { m_emulated.text = text; }

protected:
    SEmulatedClassDescriptor m_emulated;
};

// The bus speed a record was made for (USBSpeedCode).
class CUSBDesSpeed
{
public:
    BYTE GetSpeed() const { return m_nSpeed; }
    void SetSpeed(BYTE speed) { m_nSpeed = speed; }

protected:
    BYTE m_nSpeed = SpeedFull;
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

// The class-specific descriptors received with a record, in order; the
// record owns them.
class CUSBDesClassList
{
public:
    // Received class descriptor i (the caller keeps i below the count).
    CUSBDesStandard* GetClassDescriptor(int index) const { return m_classDescriptors[static_cast<size_t>(index)].get(); }
    int GetClassDescriptorCount() const { return static_cast<int>(m_classDescriptors.size()); }

protected:
    std::vector<std::unique_ptr<CUSBDesStandard>> m_classDescriptors;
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

// Device descriptor.
class CUSBDesDev : public CUSBDesFields<18>, public CUSBDesEmulated, public CUSBDesSpeed
{
    DECLARE_DYNAMIC(CUSBDesDev)
public:
    static constexpr int kRows = 14;

    CUSBDesDev();
    ~CUSBDesDev() override;

    // Fields and emulated class descriptor only; the configurations stay.
    CUSBDesDev& operator=(const CUSBDesDev& src);
    CUSBDesDev(const CUSBDesDev&) = delete;

    // Received length = min(length, data[0], 18); copies that many bytes
    // onto the fields. Returns bLength (the first byte; 0 without data).
    BYTE Parse(const BYTE* data, WORD length) { return parseWhole(data, length); }

    // Deep copy: configurations (as many as src's bNumConfigurations and
    // src holds), descriptor bytes, emulated class descriptor, speed code.
    void CopyFrom(CUSBDesDev& src);

    // Field by number (1 bLength ... 14 bNumConfigurations, set with
    // SetField); other numbers are ignored, GetField gives 0 for them.
    DWORD GetField(int number) const;
    // Hexadecimal text of field number (as GetField) for the tree: 8-bit
    // fields two upper-case digits, 16-bit fields four lower-case digits.
    CString GetHexText(int number) const;

    void SetNumConfigurations(BYTE n) { m_raw[17] = n; }
    void SetVendorId(WORD id);
    void SetProductId(WORD id);

    CUSBDesString& GetStringDescriptor() { return m_string; }

    // Storing writes the newest layout; loading reads the layout of the
    // given record version.
    void Serialize(CArchive& ar) override { Serialize(ar, kDefaultDescriptorLoadVersion); }
    void Serialize(CArchive& ar, int version);

    BYTE GetLength() const { return m_raw[0]; }
    WORD GetUSBVersion() const;
    BYTE GetDeviceClass() const { return m_raw[4]; }
    BYTE GetDeviceSubClass() const { return m_raw[5]; }
    BYTE GetDeviceProtocol() const { return m_raw[6]; }
    BYTE GetMaxPacketSize0() const { return m_raw[7]; }
    WORD GetVendorId() const;
    WORD GetProductId() const;
    BYTE GetNumConfigurations() const { return m_raw[17]; }

    // Configuration i (the index taken as an unsigned byte); nullptr past
    // the end.
    CUSBDesCfg* GetConfiguration(int index) const;
    int GetConfigurationCount() const { return static_cast<int>(m_configurations.size()); }
    CUSBDesCfg* AddConfiguration();
    // Deletes the record; its former index, or -1 when it is not listed.
    int RemoveConfiguration(CUSBDesCfg* configuration);
    void RemoveAllConfigurations() { m_configurations.clear(); }

    // Cell text of the field table (row 0 the headings, rows 1 to 14).
    CString GetTableText(int row, int column) const;
    BOOL SetFieldValue(int row, DWORD value) override;

private:
    std::vector<std::unique_ptr<CUSBDesCfg>> m_configurations;
    CUSBDesString m_string;
};

// Device qualifier descriptor.
class CUSBDesDevQualifier : public CUSBDesFields<10>
{
    DECLARE_DYNAMIC(CUSBDesDevQualifier)
public:
    static constexpr int kRows = 9;

    CUSBDesDevQualifier();
    ~CUSBDesDevQualifier() override = default;
    CUSBDesDevQualifier(const CUSBDesDevQualifier&) = delete;
    CUSBDesDevQualifier& operator=(const CUSBDesDevQualifier& src);

    // As CUSBDesDev::Parse with 10 bytes.
    BYTE Parse(const BYTE* data, WORD length) { return parseWhole(data, length); }
    CString GetHexText(int number) const;
    void Serialize(CArchive& ar) override;
    CString GetTableText(int row, int column) const;
    BOOL SetFieldValue(int row, DWORD value) override;
};

// Configuration descriptor with its interfaces, its class-specific
// descriptors and at most one OTG descriptor.
class CUSBDesCfg : public CUSBDesFields<9>, public CUSBDesEmulated, public CUSBDesSpeed, public CUSBDesClassList
{
    DECLARE_DYNAMIC(CUSBDesCfg)
public:
    static constexpr int kRows = 8;

    CUSBDesCfg();
    ~CUSBDesCfg() override;
    CUSBDesCfg(const CUSBDesCfg&) = delete;
    // Fields, received length and emulated class descriptor only.
    CUSBDesCfg& operator=(const CUSBDesCfg& src);

    // Walks a whole configuration block; returns the position after what it
    // consumed, or nullptr when nothing is left.
    const BYTE* Parse(const BYTE* data, WORD& remaining);
    // Deep copy of the interfaces, descriptor bytes, emulated class
    // descriptor and speed code (not the OTG record, class descriptors,
    // received length or record-format word).
    void CopyFrom(CUSBDesCfg& src);

    CString GetHexText(int number) const;
    void SetTotalLength(WORD length);

    void Serialize(CArchive& ar) override { Serialize(ar, kDefaultDescriptorLoadVersion); }
    void Serialize(CArchive& ar, int version);

    BYTE GetDescriptorTypeField() const { return m_raw[1]; }
    WORD GetTotalLength() const;
    BYTE GetNumInterfaces() const { return m_raw[4]; }
    BYTE GetConfigurationValue() const { return m_raw[5]; }
    BYTE GetAttributes() const { return m_raw[7]; }
    BYTE GetMaxPower() const { return m_raw[8]; }

    CUSBDesInt* GetInterface(int index) const;
    int GetInterfaceCount() const { return static_cast<int>(m_interfaces.size()); }
    CUSBDesInt* AddInterface();
    int RemoveInterface(CUSBDesInt* item);
    void RemoveAllInterfaces() { m_interfaces.clear(); }
    BOOL HasOTGDescriptor() const { return m_pOTG ? TRUE : FALSE; }
    CUSBDesOTG* GetOTGDescriptor() const { return m_pOTG.get(); }
    // TRUE when the configuration or any record below it holds class
    // descriptors.
    BOOL HasClassDescriptors() const;

    CString GetTableText(int row, int column) const;
    BOOL SetFieldValue(int row, DWORD value) override;
    // The description column; the other-speed configuration has its own.
    virtual CString GetDescriptionText(int row) const;

private:
    // Collects class descriptors at configuration level up to the next
    // standard descriptor; nullptr when nothing remains.
    const BYTE* parseClassDescriptors(const BYTE* data, WORD& remaining);

    std::vector<std::unique_ptr<CUSBDesInt>> m_interfaces;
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
class CUSBDesInt : public CObject, public CUSBDesSpeed
{
    DECLARE_DYNAMIC(CUSBDesInt)
public:
    CUSBDesInt();
    ~CUSBDesInt() override;
    CUSBDesInt(const CUSBDesInt&) = delete;
    CUSBDesInt& operator=(const CUSBDesInt&) = delete;

    // Walks the alternate settings of one interface number.
    const BYTE* Parse(const BYTE* data, WORD& remaining);
    // Deep copy of the alternate settings and the speed code.
    void CopyFrom(CUSBDesInt& src);

    CUSBDesAlt* GetAlternate(int index) const;
    int GetAlternateCount() const { return static_cast<int>(m_alternates.size()); }
    CUSBDesAlt* AddAlternate();
    int RemoveAlternate(CUSBDesAlt* alternate);
    void RemoveAllAlternates() { m_alternates.clear(); }
    BOOL HasClassDescriptors() const;

    void Serialize(CArchive& ar) override { Serialize(ar, kDefaultDescriptorLoadVersion); }
    void Serialize(CArchive& ar, int version);

private:
    std::vector<std::unique_ptr<CUSBDesAlt>> m_alternates;
};

// Interface descriptor of one alternate setting, with its endpoints and
// class-specific descriptors.
class CUSBDesAlt : public CUSBDesFields<9>, public CUSBDesEmulated, public CUSBDesSpeed, public CUSBDesClassList
{
    DECLARE_DYNAMIC(CUSBDesAlt)
public:
    static constexpr int kRows = 9;

    CUSBDesAlt();
    ~CUSBDesAlt() override;
    CUSBDesAlt(const CUSBDesAlt&) = delete;
    // Fields, received length and emulated class descriptor only.
    CUSBDesAlt& operator=(const CUSBDesAlt& src);

    // Parses the interface descriptor and the endpoints after it. The list
    // then holds one endpoint more than were parsed (a default one).
    const BYTE* Parse(const BYTE* data, WORD& remaining);
    // Deep copy: descriptor bytes, speed code, the endpoints (as many as
    // src's bNumEndpoints and src holds, each given this record's speed
    // defaults) and the emulated class descriptor.
    void CopyFrom(CUSBDesAlt& src);

    CString GetHexText(int number) const;

    void Serialize(CArchive& ar) override { Serialize(ar, kDefaultDescriptorLoadVersion); }
    void Serialize(CArchive& ar, int version);

    BYTE GetInterfaceNumber() const { return m_raw[2]; }
    BYTE GetAlternateSetting() const { return m_raw[3]; }
    BYTE GetNumEndpoints() const { return m_raw[4]; }
    BYTE GetInterfaceClass() const { return m_raw[5]; }
    BYTE GetInterfaceSubClass() const { return m_raw[6]; }
    BYTE GetInterfaceProtocol() const { return m_raw[7]; }

    CUSBDesEP* GetEndpoint(int index) const;
    int GetEndpointCount() const { return static_cast<int>(m_endpoints.size()); }
    CUSBDesEP* AddEndpoint();
    void RemoveEndpoint(CUSBDesEP* endpoint);
    void RemoveAllEndpoints() { m_endpoints.clear(); }
    BOOL HasClassDescriptors() const;

    CString GetTableText(int row, int column) const;
    BOOL SetFieldValue(int row, DWORD value) override;

private:
    // Class descriptors at interface level: on the last endpoint when there
    // is one, else on the alternate setting.
    const BYTE* parseClassDescriptors(const BYTE* data, WORD& remaining);

    std::vector<std::unique_ptr<CUSBDesEP>> m_endpoints;
};

// Endpoint descriptor.
class CUSBDesEP : public CUSBDesFields<7>, public CUSBDesEmulated, public CUSBDesClassList
{
    DECLARE_SERIAL(CUSBDesEP)
public:
    static constexpr int kRows = 6;

    CUSBDesEP();
    ~CUSBDesEP() override;
    CUSBDesEP(const CUSBDesEP&) = delete;
    CUSBDesEP& operator=(const CUSBDesEP&) = delete;

    const BYTE* Parse(const BYTE* data, WORD& remaining);
    // Copies the descriptor bytes, received length, emulation settings and
    // emulated class descriptor (not the data text or class descriptors).
    void CopyFrom(const CUSBDesEP& src);

    // Field hex texts; the endpoint address gives its number only.
    CString GetHexText(int number) const;
    void SetMaxPacketSize(WORD size);
    void SetDirectionIn(BOOL in);
    void SetNumber(int number);
    // Clears bits 2..0 of bmAttributes, then sets the type's two bits.
    void SetTransferType(int type);

    // Emulation settings.
    // The reply time for a speed code: 500 at high speed, 10 at full and
    // low speed; other codes leave it.
    void SetSpeedDefaults(BYTE speed);
    void SetBufferSize(DWORD size) { m_nBufferSize = size; }
    DWORD GetBufferSize() const { return m_nBufferSize; }
    void SetAckTerminationRatio(DWORD ratio) { m_nAckRatio = ratio; }
    DWORD GetAckTerminationRatio() const { return m_nAckRatio; }
    void SetReplyTime(DWORD bits) { m_nReplyTime = bits; }
    DWORD GetReplyTime() const { return m_nReplyTime; }
    void SetErrorTypes(DWORD mask) { m_nErrorTypes |= mask; }
    void ClearErrorTypes(DWORD mask) { m_nErrorTypes &= ~mask; }
    DWORD TestErrorTypes(DWORD mask) const { return mask & m_nErrorTypes; }
    void SetHandshakeType(DWORD type) { m_nHandshake = type; }
    DWORD GetHandshakeType() const { return m_nHandshake; }
    void SetDataBlockIndex(int index) { m_nDataBlock = index; }
    int GetDataBlockIndex() const { return m_nDataBlock; }
    void SetEmulationValue(WORD value) { m_nEmulationValue = value; }
    WORD GetEmulationValue() const { return m_nEmulationValue; }
    void SetDataText(const CString& text) { m_strData = text; }
    CString GetDataText() const { return m_strData; }
    void SetLoopBack(BOOL on) { m_bLoopBack = on; }
    BOOL GetLoopBack() const { return m_bLoopBack; }

    void Serialize(CArchive& ar) override { Serialize(ar, kDefaultDescriptorLoadVersion); }
    void Serialize(CArchive& ar, int version);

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

    void AddClassDescriptor(CUSBDesStandard* descriptor);
    BOOL HasClassDescriptors() const { return m_classDescriptors.empty() ? FALSE : TRUE; }

    CString GetTableText(int row, int column) const;
    BOOL SetFieldValue(int row, DWORD value) override;

private:
    DWORD m_nBufferSize = 512;
    DWORD m_nAckRatio = 1;
    DWORD m_nReplyTime = 5;
    DWORD m_nErrorTypes = 0;
    DWORD m_nHandshake = 1;
    int m_nDataBlock = -1;
    WORD m_nEmulationValue = 64;
    CString m_strData;
    BOOL m_bLoopBack = FALSE;
};

// OTG descriptor.
class CUSBDesOTG : public CUSBDesFields<3, BYTE>
{
    DECLARE_SERIAL(CUSBDesOTG)
public:
    static constexpr int kRows = 3;

    CUSBDesOTG();
    ~CUSBDesOTG() override = default;
    CUSBDesOTG(const CUSBDesOTG&) = delete;
    // The descriptor bytes and the received length.
    CUSBDesOTG& operator=(const CUSBDesOTG& src);

    const BYTE* Parse(const BYTE* data, WORD& remaining);
    // A stored 32-bit value nothing here interprets.
    void SetValue(DWORD value) { m_nValue = value; }
    DWORD GetValue() const { return m_nValue; }
    // The record-format word is written and read (and dropped) whatever
    // the version, the received length is stored too.
    void Serialize(CArchive& ar) override;
    BYTE GetAttributes() const { return m_raw[2]; }
    CString GetTableText(int row, int column) const;
    BOOL SetFieldValue(int row, DWORD value) override;

private:
    DWORD m_nValue = 0;
};

// Hub class descriptor (hubs of up to seven ports: DeviceRemovable and
// PortPwrCtrlMask are one byte each).
class CUSBDesCls : public CObject
{
    DECLARE_DYNAMIC(CUSBDesCls)
public:
    // The nine stored field bytes; the descriptor's standard size is 10.
    static constexpr int kFieldBytes = 9;
    static constexpr int kSize = 10;

    CUSBDesCls();
    ~CUSBDesCls() override = default;
    CUSBDesCls(const CUSBDesCls&) = delete;
    CUSBDesCls& operator=(const CUSBDesCls& src);

    // Received length = min(length, data[0], 10); copies the fields that
    // arrived (never more bytes than were received). Returns bDescLength.
    BYTE Parse(const BYTE* data, WORD length);
    // Field by number: 1 bDescLength, 2 bDescriptorType, 3 bNbrPorts,
    // 4 wHubCharacteristics, 5 bPwrOn2PwrGood, 6 bHubContrCurrent,
    // 7 DeviceRemovable, 8 PortPwrCtrlMask.
    void SetField(int number, WORD value);
    DWORD GetField(int number) const;
    // PortPwrCtrlMask gives four lower-case digits, as 16-bit fields do.
    CString GetHexText(int number) const;
    BYTE GetNumberOfPorts() const { return m_raw[2]; }
    WORD GetHubCharacteristics() const { return static_cast<WORD>(m_raw[3] | (m_raw[4] << 8)); }
    int GetReceivedLength() const { return m_nReceived; }
    const BYTE* GetBytes() const { return m_raw; }

    void Serialize(CArchive& ar) override { Serialize(ar, kDefaultDescriptorLoadVersion); }
    void Serialize(CArchive& ar, int version);

private:
    BYTE m_raw[kFieldBytes];
    int m_nReceived = kSize;
};

// Texts that explain class, subclass and protocol codes.
namespace usbdesc {
CString DeviceClassText(BYTE code);
CString InterfaceClassText(BYTE code);
// bDevice=TRUE gives the device wording of the subclass and protocol texts.
CString SubClassText(BYTE classCode, BYTE subClass, BOOL bDevice);
CString ProtocolText(BYTE classCode, BYTE protocol, BOOL bDevice);
} // namespace usbdesc
