// CProjectSelectModel: what the project selection pane knows without a
// window: its four folders (one per project kind) with their entries, the
// entry states of the two tick folders, the four templates that remember
// them, the pair rule between the two capture, exerciser and performance
// options, and the template a new custom project is made from.
#pragma once

#include "app/projects/CustomPrjTemplateInfo.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class CProjectSelectModel
{
public:
    static constexpr int kFolderCount = 4;
    // Entry states: the component states of a template record.
    enum : BYTE
    {
        STATE_UNAVAILABLE = 0,
        STATE_TICKED = 1,
        STATE_UNTICKED = 2
    };
    // The tools that the entries of folders 2 and 3 start.
    enum ETool
    {
        TOOL_NONE,
        TOOL_EASY_EMULATION,
        TOOL_ADVANCED_EMULATION,
        TOOL_OTG_EXERCISER,
        TOOL_INRUSH_CURRENT,
        TOOL_UNCONFIGURED_CURRENT,
        TOOL_SUSPEND_CURRENT,
        TOOL_OPERATING_CURRENT,
        TOOL_VBUS,
        TOOL_VBUS_DROOP
    };

    // The four built-in templates, every tick folder set from its template.
    CProjectSelectModel();

    static const char* FolderTitle(int folder);
    static std::vector<std::string> EntryTexts(int folder);
    // Component ids of a tick folder's entries, in entry order; none for
    // the tool folders.
    static std::vector<BYTE> ComponentIds(int folder);
    // The image of a tool entry (-1 for tick entries).
    static int EntryImage(int folder, int entry);
    static bool IsTickFolder(int folder) { return folder == 0 || folder == 1; }

    // Takes the saved templates whose launch mode is 0 over the built-in
    // ones of the same index, sets the tick folders from them, applies the
    // pair rule, reads the states back and opens the remembered folder.
    // Saved states are bounded: missing or unknown bytes count as not
    // ticked, surplus ones are dropped, and of two ticked options of one
    // pair only the first stays ticked.
    void Restore(const std::vector<std::unique_ptr<CCustomPrjTemplateInfo>>& saved);
    // Empties the list and fills it with copies of the four templates, the
    // open folder remembered in the first.
    void Save(std::vector<std::unique_ptr<CCustomPrjTemplateInfo>>& saved);

    // The states of a tick folder's entries (empty for tool folders).
    const std::vector<BYTE>& EntryStates(int folder) const;
    const CCustomPrjTemplateInfo& Template(int folder) const;

    int GetOpenFolder() const { return m_nOpenFolder; }
    // Out-of-range folders are ignored.
    void OpenFolder(int folder);

    // A click on an entry of the open folder: in a tick folder the entry is
    // ticked or unticked (an unavailable entry does not change), its pair
    // partner made unavailable or available, the pair rule applied and the
    // states kept in the folder's template. In a tool folder nothing
    // changes and the entry's tool is returned.
    ETool Click(int entry);
    // Neither entry of a pair ticked but one unavailable: both become
    // available. The timing analyzer and the note are always available.
    void ApplyPairRule();

    // "Create Project": idle, a tick folder open, a capture or performance
    // option ticked.
    bool CanCreateProject(int busyCount) const;
    // The template of a new project from the open folder: ticked components
    // 1, all others 0.
    CCustomPrjTemplateInfo MakeProjectTemplate() const;

private:
    void StatesToTemplate(int folder);
    void SetStates(int folder, const std::vector<BYTE>& states);

    std::array<CCustomPrjTemplateInfo, kFolderCount> m_templates;
    std::array<std::vector<BYTE>, kFolderCount> m_states;
    int m_nOpenFolder = 0;
};
