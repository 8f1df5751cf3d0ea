// Fuzz target of the class decoders (libFuzzer): any input is decoded as a
// communication-device class request, a communication-device wrapper, a
// communication-device notification, a hub class request, a hub
// status-change report and a printer class request, and as a HID packet of
// each kind (class request, class descriptor, report descriptor, physical
// descriptor), the report descriptor's with its listing
// (kelvadectest::InputFault, tests/decoders/usbclass/PacketChecks.h), and
// as the AT text and the PPP frames an encapsulated command or response
// carries (kelvadectest::AtInputFault, tests/decoders/seriallink/
// AtPacketChecks.h; kelvadectest::PppInputFault, PppPacketChecks.h), as an
// OBEX message (kelvadectest::ObexInputFault, ObexPacketChecks.h) and as
// HDLC-like framing, octet-stuffed and bit-stuffed
// (kelvadectest::HdlcInputFault, HdlcPacketChecks.h);
// as a Bluetooth HCI packet whose type the first byte chooses
// (kelvadectest::HciInputFault, tests/decoders/bluetooth/HciPacketChecks.h);
// HCI events too (type 4);
// and as a SCSI command with its data (kelvadectest::ScsiInputFault,
// tests/decoders/massstorage/ScsiPacketChecks.h);
// and as a bulk-only wrapper and an RBC command with its data
// (kelvadectest::WrapperAndRbcInputFault, tests/decoders/massstorage/
// WrapperPacketChecks.h);
// and as an ATAPI command with its data (kelvadectest::AtapiInputFault,
// tests/decoders/massstorage/AtapiPacketChecks.h);
// every packet must keep the rules written there. A crash, a sanitizer
// report or a broken rule (the target aborts) is a finding; keep the input
// in tests/data/class-decoder-regressions, where kelvadec_usbclass_tests
// and kelvadec_seriallink_tests replay it (kelvadec_bluetooth_tests and
// kelvadec_massstorage_tests too).
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
//         -DOSTRELVA_FUZZ=ON -DOSTRELVA_SANITIZE=ON -DOSTRELVA_BUILD_TESTS=OFF -DOSTRELVA_BUILD_BENCH=OFF
//   ninja -C build-fuzz class_decoder_fuzz
//   build-fuzz/bin/class_decoder_fuzz -max_total_time=600 -max_len=2048 corpus-class/ tests/data/class-decoder-regressions/
//
// Seeds of the PPP control protocols (LCP and CCP frames) are in
// tests/data/class-decoder-seeds; give the folder as one more corpus
// directory to start from them.
// IPCP, IPV6CP and IPv4 frames are seeds there too (ppp-ip*.bin).
// ATAPI commands with their parameter lists and returned data are seeds
// in tests/data/atapi-seeds.
#include "decoders/massstorage/AtapiPacketChecks.h"
#include "decoders/massstorage/ScsiPacketChecks.h"
#include "decoders/massstorage/WrapperPacketChecks.h"
#include "decoders/seriallink/AtPacketChecks.h"
#include "decoders/seriallink/HdlcPacketChecks.h"
#include "decoders/seriallink/ObexPacketChecks.h"
#include "decoders/seriallink/PppPacketChecks.h"
#include "decoders/usbclass/PacketChecks.h"
#include "decoders/bluetooth/HciPacketChecks.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// The specs keep an attribute record for every field layout they have read
// and never let one go; inputs of ever new lengths would grow them without
// end. Start them afresh now and then. (The HID specs end with the last
// packet of their kind, after every input.)
constexpr int kInputsPerSpec = 5000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int inputs = 0;
    if (++inputs % kInputsPerSpec == 0) {
        CCommunicationClassSpec::KillInstance();
        CCommunicationWrapperSpec::KillInstance();
        CCommunicationNotificationSpec::KillInstance();
        CHubClassSpec::KillInstance();
        CAdvAnlzATCommandSpec::KillInstance();
        CHubNotificationSpec::KillInstance();
        CPrinterClassSpec::KillInstance();
        CAdvAnlzOBEXSpec::KillInstance();
        CAdvAnlzHDLCSpec::KillInstance();
        CAdvAnlzPPPSpec::KillInstance();
        CHCISpec::KillInstance();
        CSCSIProtocolSpec::KillInstance();
        CMassStorageBulkOnlyWrapperSpec::KillInstance();
        CRBCProtocolSpec::KillInstance();
        CATAPISpec::KillInstance();
    }
    std::string fault = kelvadectest::InputFault(data, size);
    if (fault.empty())
        fault = kelvadectest::AtInputFault(data, size);
    if (fault.empty())
        fault = kelvadectest::PppInputFault(data, size);
    if (fault.empty())
        fault = kelvadectest::ObexInputFault(data, size);
    if (fault.empty())
        fault = kelvadectest::HdlcInputFault(data, size);
    if (fault.empty())
        fault = kelvadectest::HciInputFault(data, size);
    if (fault.empty())
        fault = kelvadectest::ScsiInputFault(data, size);
    if (fault.empty())
        fault = kelvadectest::WrapperAndRbcInputFault(data, size);
    if (fault.empty())
        fault = kelvadectest::AtapiInputFault(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "%zu bytes: %s\n", size, fault.c_str());
        std::abort();
    }
    return 0;
}
