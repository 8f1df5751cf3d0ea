#include "app/analysis/TAColours.h"

#include <algorithm>

namespace tacolour {

const std::vector<SShape>& Shapes()
{
    using E = EShape;
    static const std::vector<SShape> shapes = {
        {1001, 32, "Bus Clock", E::Digital},   {1002, 34, "D+", E::Digital},
        {1003, 35, "D-", E::Digital},          {1004, 36, "D+ - D-", E::Digital},
        {1005, 37, "Data", E::Digital},        {1010, 37, "Packets", E::Packets},
        {1006, 15, "J", E::LineState},         {1007, 16, "K", E::LineState},
        {1008, 17, "SE0", E::LineState},       {1009, 18, "SE1", E::LineState},
        {1011, 1, "High-Speed", E::Band},      {1012, 2, "Full-Speed", E::Band},
        {1013, 3, "Low-Speed", E::Band},       {1014, 4, "Unknown-Speed", E::Band},
        {2852, 19, "EOP", E::Band},            {2853, 20, "Idle", E::Band},
        {2854, 21, "Resume", E::Band},         {2855, 22, "Reset", E::Band},
        {2858, 23, "Suspend", E::Band},        {2857, 24, "KeepAlive", E::Band},
        {2856, 25, "Disconnect", E::Band},     {2873, 26, "Chirp_J", E::Band},
        {2874, 27, "Chirp_K", E::Band},        {2872, 28, "Connect", E::Band},
        {2875, 29, "Session", E::Band},        {2876, 30, "SRP", E::Band},
        {2859, 31, "UnKnown", E::Band},        {2862, 5, "Invalid EOP", E::Error},
        {2863, 6, "False EOP", E::Error},      {2864, 7, "Bit Width", E::Error},
        {2865, 8, "Bit Stuff", E::Error},      {2866, 9, "Bad Sync", E::Error},
        {2867, 10, "Jitter_NT", E::Error},     {2868, 11, "Jitter_PT", E::Error},
        {2870, 12, "EndToEnd", E::Error},      {2869, 13, "InterPacket", E::Error},
        {2871, 14, "Skew", E::Error},
    };
    return shapes;
}

const SShape* FindShape(int id)
{
    for (const SShape& shape : Shapes())
        if (shape.id == id)
            return &shape;
    return nullptr;
}

const std::vector<SGroup>& Groups()
{
    static const std::vector<SGroup> groups = {
        {"Bus Clock :", {1001}},
        {"D+ :", {1002}},
        {"D- :", {1003}},
        {"D+ - D- :", {1004}},
        {"Data :", {1005}},
        {"Packets :", {1010}},
        {"Line Status :", {1006, 1007, 1008, 1009}},
        {"Bus Speed :", {1011, 1012, 1013, 1014}},
        {"Events :", {2852, 2853, 2854, 2855}},
        {"Events ->:", {2858, 2857, 2856, 2873, 2874, 2872, 2875, 2876, 2859}},
        {"Errors :", {2862, 2863, 2864, 2865, 2866}},
        {"Errors ->:", {2867, 2868, 2870, 2869, 2871}},
    };
    return groups;
}

std::vector<SPoint> SquareWave(int width, int height)
{
    std::vector<SPoint> points;
    // A full period is twice the height less 2: each level holds for the
    // height less 2.
    const int high = 2, low = height - 3;
    const int half = std::max(height - 2, 1);
    if (width <= 0 || height <= 4)
        return points;
    int x = 0;
    bool up = false;
    points.push_back({0, low});
    while (x < width - 1) {
        const int next = std::min(x + half, width - 1);
        const int y = up ? high : low;
        points.push_back({next, y});
        if (next >= width - 1)
            break;
        up = !up;
        points.push_back({next, up ? high : low});
        x = next;
    }
    return points;
}

std::vector<SPoint> Band(int left, int right, int height)
{
    const int middle = height / 2;
    return {{left, middle},      {left + 5, height - 2}, {right - 5, height - 2},
            {right, middle},     {right - 5, 2},         {left + 5, 2},
            {left, middle}};
}

} // namespace tacolour
