// The Mnemonics dialog: the program's eight mnemonic patterns in the packet
// byte editor, one row each, with a check box per pattern that enables its
// label in the trace. Edits in the rows change the program's patterns at
// once; OK stores the boxes and writes "Mnemonics.cfg", Cancel reads that
// file back (CMnemonicsEditing holds these rules).
#pragma once

#include "app/model/DisplaySettings.h"
#include "app/model/PidFieldTable.h"
#include "app/render/PacketRowRenderer.h"
#include "app/sequencer/MnemonicsEditing.h"
#include "app/sequencer/ui/PacketsBorder.h"

#include <array>
#include <functional>
#include <wx/dialog.h>

class CDataBlockList;
class wxCheckBox;

class CMnemonicsDlg : public wxDialog, public IPacketsBorderOwner
{
public:
    static constexpr int kDialogId = 233;
    static constexpr int kFirstCheckId = 1100;
    static constexpr int kSaveId = 1110;
    static constexpr int kLoadId = 1111;
    static constexpr int kRowCount = 8;

    // The program's set and its "Mnemonics.cfg", the program's trace display
    // settings (copied, then adjusted for pattern editing), the analyzer's
    // speed the patterns take and the data blocks they refer to.
    CMnemonicsDlg(wxWindow* parent, CMnemonicSet& set, const CString& configPath,
                  const CDisplaySettings& viewerSettings, int analyzerSpeed, CDataBlockList* blocks);
    ~CMnemonicsDlg() override;

    void ApplySettingsToRows() override;

    CPacketsBorder* GetBorder() const { return m_border; }
    wxCheckBox* GetCheckBox(int i) const { return m_checks[static_cast<size_t>(i)]; }
    CPacketRowRenderer& GetRow(int i) { return m_rows[static_cast<size_t>(i)]; }
    CDisplaySettings& GetDisplaySettings() { return m_settings; }

    // The file prompt of Save (true) and Load (false): the chosen path, or
    // an empty text when cancelled. Tests answer it instead of the user.
    std::function<CString(bool save)> m_chooseFile;

    // The display settings of a pattern editor made from the viewer's.
    static void AdjustForPatterns(CDisplaySettings& settings);

private:
    CString chooseFile(bool save);
    void onSave();
    void onLoad();
    void onOk();
    void onCancel();
    void placeChecks();

    CMnemonicsEditing m_editing;
    CDisplaySettings m_settings;
    CPidFieldTable m_table;
    std::array<CPacketRowRenderer, kRowCount> m_rows;
    std::array<CPacketRowRenderer*, kRowCount> m_rowPtrs{};
    std::array<wxCheckBox*, kRowCount> m_checks{};
    CPacketsBorder* m_border = nullptr;
};
