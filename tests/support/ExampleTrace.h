// The program's example trace (resources/examples/example.smp) for tests.
//
// Opening a trace holds its file exclusively while the document lives, so a
// test never opens the example where it lies: test programs run side by
// side would lock each other out of it. Tests open a copy in a folder of
// their own instead.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport {

// Where the example trace lies (OSTRELVA_RESOURCES: set by CTest, or the
// tree's resources folder for a test program started by hand).
inline std::filesystem::path ExampleTracePath()
{
    const char* resources = std::getenv("OSTRELVA_RESOURCES");
    return std::filesystem::path(resources ? resources : "resources") / "examples/example.smp";
}

// Copies the example trace into folder under name; returns the copy's path,
// empty when the copy failed.
inline std::filesystem::path CopyExampleTrace(const std::filesystem::path& folder,
                                              const std::string& name = "example.smp")
{
    const std::filesystem::path target = folder / name;
    std::error_code ec;
    std::filesystem::copy_file(ExampleTracePath(), target, std::filesystem::copy_options::overwrite_existing, ec);
    return ec ? std::filesystem::path() : target;
}

} // namespace testsupport
