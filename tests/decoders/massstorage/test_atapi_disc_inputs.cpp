// Captured input is a stranger's: the readers of the disc structures keep
// the rules of AtapiPacketChecks.h for every value of the field that
// chooses their layout, behind random data of any length and cut at any
// bit.
#include "AtapiPacketChecks.h"
#include "ScsiTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace kelvadectest;

TEST(AtapiDiscInputs, EverySelectorValueBehindRandomDataKeepsTheRules)
{
    struct Selected
    {
        BYTE code;
        size_t at;  // the byte that chooses the layout
        BYTE mask;  // the selector's bits in it
    };
    // Sub-channel: SUBQ and the format; TOC: the format; Report Key: the
    // key format; DVD structure: the format; the others have one layout.
    const Selected commands[] = {{0x42, 2, 0x40}, {0x42, 3, 0xFF}, {0x43, 2, 0x0F}, {0xA4, 10, 0x3F},
                                 {0xAD, 7, 0xFF}, {0x23, 8, 0xFF}, {0x52, 1, 0x03}, {0xA6, 4, 0x03}};
    std::mt19937 random(107);
    ScsiBytes bytes;
    for (const Selected& c : commands) {
        for (int value = 0; value <= c.mask; ++value) {
            if ((value & c.mask) != value)
                continue;
            for (int round = 0; round < 3; ++round) {
                bytes.resize(c.at + 1 + random() % 600);
                for (BYTE& b : bytes)
                    b = static_cast<BYTE>(random());
                bytes[0] = c.code;
                bytes[c.at] = static_cast<BYTE>((bytes[c.at] & ~c.mask) | value);
                ASSERT_EQ("", AtapiInputFault(bytes.data(), bytes.size()))
                    << "code " << int(c.code) << ", value " << value << ", " << bytes.size() << " bytes";
                // The same cut at every length of its first 40 bytes.
                for (size_t size = 0; round == 0 && size < 40 && size < bytes.size(); ++size)
                    ASSERT_EQ("", AtapiInputFault(bytes.data(), size))
                        << "code " << int(c.code) << ", value " << value << ", cut to " << size;
            }
        }
    }
}

// Read Format Capacities: every list length, with the descriptors it
// counts sent, cut short or missing; the packet never grows past its field
// limit and the fields end to end hold the data.
TEST(AtapiDiscInputs, EveryCapacityListLengthKeepsTheRules)
{
    for (size_t length = 0; length < 256; ++length) {
        for (size_t sent : {size_t{0}, length / 2, length + 8}) {
            ScsiBytes bytes = {0x23, 0, 0, 0, 0, 0, 0, 0xFF, 0xFC, 0, 0, 0, 0, static_cast<BYTE>(length)};
            bytes.resize(bytes.size() + 8 + sent, static_cast<BYTE>(length));
            ASSERT_EQ("", AtapiInputFault(bytes.data(), bytes.size())) << "length " << length << ", " << sent;
        }
    }
}

} // namespace
