// The texts of the device view's two trees, as plain data that the tree
// controls copy item by item: the descriptor tree of one device (one leaf
// per descriptor field, "label : hex value") and the device tree of a scan
// (the exerciser, hubs with their ports, devices by VID/PID). Every branch
// is shown expanded. Also the page plan of the descriptor tree's printout.
#pragma once

#include "platform/CString.h"

#include <vector>

class CUSBDev;

namespace devview {

struct STreeItem
{
    CString text;
    // Device tree: 0 the exerciser, a device's address, kEmptyPortData for
    // an empty port. Descriptor tree: unused.
    unsigned data = 0;
    // Device tree icon: 0 hub, 1 device, 2 empty port, 3 exerciser.
    int image = -1;
    std::vector<STreeItem> children;
};

constexpr unsigned kEmptyPortData = 500;
enum TreeImage : int
{
    ImageHub = 0,
    ImageDevice = 1,
    ImageEmptyPort = 2,
    ImageExerciser = 3,
    ImageSelected = 4
};

// The root items of a device's descriptor tree: "Hub Class Descriptor"
// (hubs), "Device Descriptor", "Device Qualifier Descriptor" (high-speed
// devices). None for no device.
std::vector<STreeItem> DescriptorTreeItems(CUSBDev* device);

// The device tree: the root "Exerciser" with the attached device (a hub with
// its ports, to any depth) below it. false (no item) for no device.
bool DeviceTreeItems(CUSBDev* attached, STreeItem& root);

// The lines of the expanded tree in screen order, each with its depth (0
// for a root).
struct STreeLine
{
    CString text;
    int depth = 0;
};
std::vector<STreeLine> VisibleLines(const std::vector<STreeItem>& roots);

// The printout of a tree: 55 lines a page.
constexpr int kPrintLinesPerPage = 55;
// The page count the print dialog offers for the larger item count of the
// two trees.
int PrintPageCount(int itemCount);
// A printed page: the lines [firstLine, firstLine + lineCount) of the
// descriptor tree, numbered within the printed range.
struct SPrintPage
{
    int firstLine = 0;
    int lineCount = 0;
    int number = 1;
    int of = 1;
};
// The pages of the chosen range fromPage..toPage (1-based) for lineCount
// lines; page n holds the lines of page n of the whole tree. Pages past
// the lines print empty (the range the user chose is printed whole).
std::vector<SPrintPage> PrintPages(int lineCount, int fromPage, int toPage);

} // namespace devview
