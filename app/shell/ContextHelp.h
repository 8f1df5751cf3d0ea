// Context help: which topic of the help book F1 and the help mode lead to.
//
// A help request carries a help identifier: a command's number plus
// 0x10000, or a window's (a dialog's template number) plus 0x20000; the
// help map (HelpTopics.h) keys its topics by the low 16 bits. Before the
// topic is shown, the application rewrites a few identifiers by board type
// and by the kind of the active view (RewriteHelpId).
//
// CContextHelpKeys is the program's way in: F1 shows the topic of the
// window that has the keyboard focus (a dialog's, or the default topic in
// the main window); Shift+F1 starts the help mode, in which the next menu
// command, toolbar button or window clicked shows its topic instead of
// doing anything; Escape leaves the help mode.
#pragma once

#include "platform/Types.h"

#include <memory>

class wxWindow;

namespace contexthelp {

constexpr DWORD kCommandBase = 0x10000;
constexpr DWORD kResourceBase = 0x20000;
// The toolbar itself, clicked beside its buttons.
constexpr DWORD kToolbar = 0x1E800;

// The kind of the active view, as far as help identifiers depend on it.
enum class EView
{
    None,                    // no document window active
    Other,                   // any other view
    OtgDualRoleForm,         // the OTG dual-role exerciser form
    AdvancedDeviceModeForm,  // the advanced device-emulation form
    StatisticalReportForm,   // the statistical report form
    ScriptGeneratorView,     // the script generator's view
    PayloadReportView,       // the payload report's view
    ScriptGeneratorDocument, // another view of a script generator document
};

// The identifier a request shows after the application's rewrites:
// the toolbar's own on fixed-speed boards (types 0 and 1) becomes 0x181ED;
// a command's becomes the script generator's (0x1831D) or the payload
// report's (0x18190) while one of those is active; any other request takes
// the active view's own where it has one; last, 0x103EA becomes 0x18383.
DWORD RewriteHelpId(DWORD data, int boardType, EView view);

// The help identifier of a window: that of the first of it and its parents
// whose window identifier the help map knows as a window (a dialog by its
// template number); 0 (the default topic) when none does.
DWORD WindowHelpId(const wxWindow* window);

// Installs the program's F1 and Shift+F1 handling for its lifetime.
class CContextHelpKeys
{
public:
    CContextHelpKeys();
    ~CContextHelpKeys();
    CContextHelpKeys(const CContextHelpKeys&) = delete;
    CContextHelpKeys& operator=(const CContextHelpKeys&) = delete;

    bool IsHelpMode() const;

private:
    class CFilter;
    std::unique_ptr<CFilter> m_filter;
};

} // namespace contexthelp
