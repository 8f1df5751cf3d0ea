/*
 * Checks that version data can be read from the USB driver library's own file, and that files
 * without such data are refused with the caller's strings left unchanged.
 */
#include "hal/ZEMFileVersionInfo.h"
#include "hal/ZEMUsbDevice.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

TEST(FileVersion, TheUsbLibraryCarriesItsOwnVersionOfEightOrMore)
{
    const CString path = CZEMUsbDevice::DriverLibraryPath();
    ASSERT_FALSE(path.IsEmpty());
    CZEMFileVersionInfo info(path);
    ASSERT_TRUE(info.Load());
    CString version;
    ASSERT_TRUE(info.GetFileVersion(version));
    EXPECT_GE(std::atoi(version.c_str()), 8) << version.c_str();
    // A dot at index 1 means a major number of one digit, so together with the check above only 8
    // or 9 passes.
    EXPECT_EQ(version.Find('.'), 1);
    CString product;
    EXPECT_TRUE(info.GetStringValue("ProductName", product));
    EXPECT_EQ(product, "Quasko");
    EXPECT_FALSE(info.GetStringValue("NoSuchValue", product));
    EXPECT_EQ(product, "Quasko");
}

TEST(FileVersion, AFileWithoutVersionDataHasNone)
{
    testsupport::TempFolder folder;
    // The library's own file cut short, a text file, a missing file.
    std::ifstream in(CZEMUsbDevice::DriverLibraryPath().c_str(), std::ios::binary);
    const std::string library((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Ensures that the 4096-byte cut below really drops part of the library.
    ASSERT_GT(library.size(), 4096u);
    // The text file contains a version in plain words, so Load must not accept a file merely
    // because such words occur in it.
    const std::string files[] = {folder.Write("cut.so", library.substr(0, 4096)),
                                 folder.Write("text.txt", "FileVersion 9.0.0.0\n"),
                                 folder.Write("header.so", library.substr(0, 64)), folder.Path("missing.so")};
    for (const std::string& file : files) {
        CZEMFileVersionInfo info(file.c_str());
        EXPECT_FALSE(info.Load()) << file;
        CString value = "unchanged";
        EXPECT_FALSE(info.GetFileVersion(value));
        EXPECT_EQ(value, "unchanged");
    }
}

} // namespace
