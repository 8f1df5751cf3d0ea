/*
 * Answers, from constant tables, which commands exist, when they are enabled or checked, which
 * keys run them and what width a zoom step gives. Enabled and Checked find the command's row and
 * apply its rule to the view state the caller passes in; nothing is remembered between calls.
 * LabelWithoutTakenKey asks KeyAction, so menu labels and key handling follow one key table. The
 * spans and row pointers handed out refer to static tables and stay valid for the whole run.
 */
#include "payloadreport/PayLoadCommandRules.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include <wx/defs.h>

namespace payloadcmd {

namespace {

// The search by id takes the first match, so each id belongs in one row. A command without a row
// is refused by Enabled and gets no mark from Checked.
constexpr SCommandRow kCommands[] = {
    {SearchPattern, "Show search data pattern  dialog", " Search Data Pattern (Ctrl+F)", ERule::Always},
    {SearchNext, "Search Data Forward ", "Search Data Forward  (F3)", ERule::Next},
    {SearchPrevious, "Search Data Backward ", "Search Data Backward  (F4)", ERule::Previous},
    {GoToMenu, "Go To ", "Go To (Ctrl+G)", ERule::Always},
    {SaveAsText, "Save As Text ", "Save As Text (Ctrl+S)", ERule::Always},
    {ContinuousView, "Continuous/Separate View", "Continuous/Separate View (Ctrl+R)", ERule::Continuous},
    {TextPanel, "Show/Hide Text Panel ", " Show/Hide Text Panel (Ctrl+I)", ERule::NotAscii},
    {SettingDialog, "Show data report setting dialog", "Data Report Setting (Ctrl+E)", ERule::Always},
    {HeaderItemsMenu, "Show/Hide Header Items", "Show/Hide Header Items ", ERule::Always},
    {DataFormatMenu, "Change Data Formats ", "Change Data Formats", ERule::Always},
    {Print, "Print", "Print (Ctrl+P)", ERule::Always},
    {PrintPreview, "Show print preview", "Print Preview", ERule::Always},
    {ZoomIn, "Zoom In", "Zoom In (Ctrl++)", ERule::ZoomIn},
    {ZoomOut, "Zoom Out", "Zoom Out (Ctrl+-)", ERule::ZoomOut},
    {ZoomMenu, "Zoom data report display to specific size", "Zoom To", ERule::Always},
    {Statistics, "Show data report statistics ", "Data Report Statistics (Ctrl+T)", ERule::Statistics},
    {Histogram, "Show histogram", "Histogram (Ctrl+H)", ERule::Always},
    // Without texts of their own: reached through the menus.
    {CopyFormatted, "", "", ERule::Selection},
    {CopyContinuous, "", "", ERule::Selection},
    {CopyAscii, "", "", ERule::Selection},
    {HexFormat, "", "", ERule::Format},
    {BinFormat, "", "", ERule::Format},
    {AsciiFormat, "", "", ERule::Format},
    {GoToListRow, "", "", ERule::Always},
    {ZoomFitWidth, "", "", ERule::Always},
    {ZoomActualSize, "", "", ERule::Always},
    {Zoom25, "", "", ERule::Always},
    {Zoom50, "", "", ERule::Always},
    {Zoom70, "", "", ERule::Always},
    {Zoom80, "", "", ERule::Always},
    {Zoom100, "", "", ERule::Always},
    {Zoom120, "", "", ERule::Always},
    {Zoom140, "", "", ERule::Always},
    {Zoom150, "", "", ERule::Always},
    {GoToXCursor, "", "", ERule::Always},
    {GoToYCursor, "", "", ERule::Always},
    {GoToHeaders, "", "", ERule::Always},
};

// The report bar's buttons, in order (0: a separator).
constexpr int kBar[] = {SearchPattern, SearchNext, SearchPrevious, GoToMenu, 0, Statistics, Histogram, 0,
                        ZoomIn, ZoomOut, ZoomMenu, 0, SettingDialog, 0, Print, PrintPreview};

constexpr SMenuEntry kDataFormatMenu[] = {{HexFormat, "&Hex"}, {BinFormat, "&Bin"}, {AsciiFormat, "&ASCII"}};
constexpr SMenuEntry kZoomMenu[] = {
    {Zoom25, "25%"},   {Zoom50, "50%"},   {Zoom70, "70%"},   {Zoom80, "80%"},          {Zoom100, "100%"},
    {Zoom120, "120%"}, {Zoom140, "140%"}, {Zoom150, "150%"}, {ZoomFitWidth, "Fit Width"}, {ZoomActualSize, "Actual Size"},
};
constexpr SMenuEntry kGoToMenu[] = {{GoToXCursor, "X-Cursor"}, {GoToYCursor, "Y-Cursor"}, {GoToHeaders, "Header(s)"}};

// Ctrl+letter keys, and the commands they run.
struct SCtrlKey
{
    int key;
    int command;
};
// Letters are stored in upper case, as key-down events deliver them. Zoom has several codes
// because the main keys and the number pad report different ones, and '=' lets plus work without
// Shift on layouts where both share a key.
constexpr SCtrlKey kCtrlKeys[] = {
    {'C', CopyContinuous}, {'E', SettingDialog}, {'F', SearchPattern}, {'G', GoToMenu},
    {'H', Histogram},      {'I', TextPanel},     {'R', ContinuousView}, {'S', SaveAsText},
    {'T', Statistics},     {'+', ZoomIn},        {'=', ZoomIn},        {WXK_ADD, ZoomIn},
    {WXK_NUMPAD_ADD, ZoomIn}, {'-', ZoomOut},    {WXK_SUBTRACT, ZoomOut}, {WXK_NUMPAD_SUBTRACT, ZoomOut},
};

const SCommandRow* findRow(int id)
{
    const auto found = std::find_if(std::begin(kCommands), std::end(kCommands), [id](const SCommandRow& row) { return row.id == id; });
    return found == std::end(kCommands) ? nullptr : found;
}

} // namespace

std::span<const SCommandRow> Commands()
{
    return kCommands;
}

const SCommandRow* Find(int id)
{
    return findRow(id);
}

bool IsBarCommand(int id)
{
    // The separators' 0 is no command (a window's own update asks with it).
    return id != 0 && std::find(std::begin(kBar), std::end(kBar), id) != std::end(kBar);
}

std::span<const int> BarCommands()
{
    return kBar;
}

bool Enabled(int id, const SViewState& state)
{
    const SCommandRow* row = Find(id);
    if (!row)
        return false;
    // Continuous, Statistics and Format fall to the default: those rules govern only the check
    // mark, and their commands stay enabled.
    switch (row->rule) {
    case ERule::Next:
        return state.nextAllowed;
    case ERule::Previous:
        return state.previousAllowed;
    case ERule::Selection:
        return state.hasSelection;
    case ERule::NotAscii:
        return state.format != 2;
    case ERule::ZoomIn:
        // Asks the function that computes the step, so the command is greyed exactly when there is
        // no further step.
        return ZoomInWidth(state.logicalWidth).has_value();
    case ERule::ZoomOut:
        return ZoomOutWidth(state.logicalWidth, state.desktopWidth).has_value();
    case ERule::Never:
        return false;
    default:
        return true;
    }
}

// nullopt means the command carries no mark at all, while false means a mark that is off; a caller
// has to keep the two apart.
std::optional<bool> Checked(int id, const SViewState& state)
{
    const SCommandRow* row = Find(id);
    if (!row)
        return std::nullopt;
    switch (row->rule) {
    case ERule::NotAscii:
        // The mark follows the panel setting even in ASCII format, where Enabled refuses the
        // command.
        return state.textPanel;
    case ERule::Continuous:
        return state.continuous;
    case ERule::Statistics:
        return state.statisticsShown;
    case ERule::Format:
        // Relies on HexFormat, BinFormat and AsciiFormat being consecutive and in the order of the
        // format numbers: 4797 - 4796 = 1, binary. Renumbering them breaks the radio mark.
        return state.format == id - HexFormat;
    default:
        return std::nullopt;
    }
}

SKeyAction KeyAction(int key, bool ctrl, bool nextAllowed, bool previousAllowed)
{
    // F3 and F4 work with or without Ctrl. When the search is not allowed the result is command 0,
    // and the key is not swallowed in either case.
    if (key == WXK_F3)
        return {nextAllowed ? SearchNext : 0, false};
    if (key == WXK_F4)
        return {previousAllowed ? SearchPrevious : 0, false};
    if (key == WXK_F8)
        return {0, true};
    // A listed key is swallowed even without Ctrl: plain G gives command 0 with swallow true,
    // Ctrl+G gives GoToMenu. A key not listed falls through to the empty result and travels on.
    for (const SCtrlKey& k : kCtrlKeys)
        if (k.key == key)
            return {ctrl ? k.command : 0, true};
    return {};
}

std::optional<std::string> LabelWithoutTakenKey(const std::string& label)
{
    const size_t tab = label.find('\t');
    if (tab == std::string::npos)
        return std::nullopt;
    // Only Ctrl and one key: with Shift or Alt the view takes nothing.
    const std::string accelerator = label.substr(tab + 1);
    constexpr std::string_view kCtrl = "ctrl+";
    // Six characters exactly: "Ctrl+S" passes, while "Ctrl+F5" with seven and "Ctrl+Shift+S" with
    // twelve are left alone.
    if (accelerator.size() != kCtrl.size() + 1)
        return std::nullopt;
    // Compares without regard to case. The cast to unsigned char is needed because tolower is
    // undefined for negative char values, which UTF-8 bytes can be.
    for (size_t i = 0; i < kCtrl.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(accelerator[i])) != kCtrl[i])
            return std::nullopt;
    // The key table holds capitals, so "&Save\tCtrl+s" looks up 'S', finds SaveAsText and comes
    // back as "&Save".
    const int key = std::toupper(static_cast<unsigned char>(accelerator.back()));
    // The two false flags have no influence: they matter only for F3 and F4, whose codes lie above
    // any single character.
    if (KeyAction(key, true, false, false).command == 0)
        return std::nullopt;
    return label.substr(0, tab);
}

std::span<const SMenuEntry> DataFormatMenuEntries()
{
    return kDataFormatMenu;
}

std::span<const SMenuEntry> ZoomMenuEntries()
{
    return kZoomMenu;
}

std::span<const SMenuEntry> GoToMenuEntries()
{
    return kGoToMenu;
}

std::optional<int> ZoomInWidth(int logicalWidth)
{
    // A smaller logical width means a larger picture. 150 steps to 50; 100 would step to 0 and
    // gives nullopt.
    if (logicalWidth - 100 <= 0)
        return std::nullopt;
    return logicalWidth - 100;
}

std::optional<int> ZoomOutWidth(int logicalWidth, int desktopWidth)
{
    // With a desktop of 1000 the limit is 5000: 4900 still steps to 5000, 4901 gives nullopt.
    if (logicalWidth + 100 > 5 * desktopWidth)
        return std::nullopt;
    return logicalWidth + 100;
}

std::optional<int> ZoomMenuWidth(int command, int desktopWidth)
{
    // ZoomFitWidth has no percentage, so it is not listed and yields nullopt.
    constexpr std::array<std::pair<int, int>, 9> percent = {{{Zoom25, 25},
                                                             {Zoom50, 50},
                                                             {Zoom70, 70},
                                                             {Zoom80, 80},
                                                             {Zoom100, 100},
                                                             {ZoomActualSize, 100},
                                                             {Zoom120, 120},
                                                             {Zoom140, 140},
                                                             {Zoom150, 150}}};
    for (const auto& [id, p] : percent)
        if (id == command)
            return desktopWidth * 100 / p;
    return std::nullopt;
}

} // namespace payloadcmd
