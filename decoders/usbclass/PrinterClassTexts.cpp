#include "decoders/usbclass/PrinterClassTexts.h"

#include "decoders/usbclass/PrinterClassSpec.h"

namespace {

// The status bits' description; byte 0x92 is the right single quotation
// mark.
constexpr const char* kStatusText = "This is the printer\x92s current status class-specific request that returns.";
constexpr const char* kReservedText = "Reserved for future use; the printer sets these bits to zero.";
constexpr const char* kValueText = "Word-sized field that varies according to request.";

// The start bits of the status fields count the status byte from its most
// significant bit; a decoded field carries where it was read. The device
// ID's default is 32 whole bytes.
const SFieldRow kPrinterClassFields[] = {
    {PrinterRecipient, "bmRequestType-Recipient", "Recipient", "Recipient Field in bmRequestType", 0, 5},
    {PrinterType, "bmRequestType-Type", "Type", "Type Field in bmRequestType", 5, 2},
    {PrinterDirection, "bmRequestType-Dirction", "Data Transfer Dirction",
     "Direction Field in bmRequestType;Data xfer direction", 7, 1},
    {PrinterRequest, "bRequest", nullptr, "Specific request.", 8, 8},
    {PrinterValue, "wValue", nullptr, kValueText, 16, 16},
    {PrinterIndex, "wIndex", nullptr, kValueText, 32, 16},
    {PrinterLength, "wLength", nullptr, "Number of bytes to transfer if there is a Data stage.", 48, 16},
    {PrinterDeviceId, "Data", nullptr,
     "IEEE 1284 device ID string (including length in the first two bytes in big endian format).", 64, 256},
    {PrinterStatusHighReserved, "Reserved", nullptr, kReservedText, 64, 2},
    {PrinterPaper, "Paper", nullptr, kStatusText, 66, 1},
    {PrinterSelect, "Select", nullptr, kStatusText, 67, 1},
    {PrinterError, "Error", nullptr, kStatusText, 68, 1},
    {PrinterStatusLowReserved, "Reserved", nullptr, kReservedText, 69, 3},
};

const SOptionRow kPrinterClassRecipientOptions[] = {
    {0, 0, 0, "Device", "bRequestType-Recipient-Device"},
    {1, 1, 1, "Interface", "bRequestType-Recipient-Interface"},
    {2, 2, 2, "End Point", "bRequestType-Recipient-EndPoint"},
    {3, 3, 3, "Other", "bRequestType-Recipient-Other"},
    {4, 31, 4, "Reserved", "bRequestType-Recipient-Reserved"},
};

const SOptionRow kPrinterClassTypeOptions[] = {
    {0, 0, 0, "Standard", "bRequestType-Type-Standard"},
    {1, 1, 1, "Class", "bRequestType-Type-Class"},
    {2, 2, 2, "Vendor", "bRequestType-Type-Vendor"},
    {3, 3, 3, "Reserved", "bRequestType-Type-Reserved"},
};

const SOptionRow kPrinterClassDirectionOptions[] = {
    {0, 0, 0, "Transfer Host To Device", "bRequestType-Type-Transfer Host To Device"},
    {1, 1, 1, "Transfer Device To Host", "bRequestType-Type-Transfer Device To Host"},
};

const SOptionRow kPrinterClassRequestOptions[] = {
    {0, 0, 0, "Get Device ID", "bRequest-Get Device ID"},
    {1, 1, 1, "Get Port Status", "bRequest-Get Port Status"},
    {2, 2, 2, "Soft Reset", "bRequest-Soft Reset"},
    {3, 255, 3, "UnKnown", "bRequest-UnKnown"},
};

// Error is the standard's Not Error bit: 0 means an error.
const SOptionRow kErrorOptions[] = {
    {0, 0, 0, "Error"},
    {1, 1, 1, "No Error"},
};

const SOptionRow kSelectOptions[] = {
    {0, 0, 0, "Not Selected"},
    {1, 1, 1, "Selected"},
};

const SOptionRow kPaperOptions[] = {
    {0, 0, 0, "Not Empty"},
    {1, 1, 1, "Empty"},
};

const SOptionListRows kPrinterClassOptionLists[] = {
    {PrinterRecipient, 5, kPrinterClassRecipientOptions},
    {PrinterType, 2, kPrinterClassTypeOptions},
    {PrinterDirection, 1, kPrinterClassDirectionOptions},
    {PrinterRequest, 8, kPrinterClassRequestOptions},
    {PrinterError, 1, kErrorOptions},
    {PrinterSelect, 1, kSelectOptions},
    {PrinterPaper, 1, kPaperOptions},
};

} // namespace

std::span<const SFieldRow> PrinterClassFieldRows()
{
    return kPrinterClassFields;
}

std::span<const SOptionListRows> PrinterClassOptionLists()
{
    return kPrinterClassOptionLists;
}
