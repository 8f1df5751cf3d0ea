// The chip dialogs of the hardware panel: each shows the shadow registers
// of one chip of the analyzer hardware object, reads them from the board
// ("&Dump") and writes them ("&Program"). A change typed into an editable
// field changes the shadow at once; only "&Program" reaches the board.
// Modeless: the constructor shows the dialog; closing destroys it.
#pragma once

#include "platform/Types.h"

#include <wx/dialog.h>
#include <wx/string.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

class CAnalyzerHardware;
class CNumericEdit;
class wxSizer;
class wxStaticText;

class CChipDlgBase : public wxDialog
{
public:
    enum
    {
        IDC_PROGRAM = 1105,
        IDC_DUMP = 1106
    };

    // The field of a control id; null when the dialog has none.
    CNumericEdit* Field(int id) const;
    wxStaticText* Label(int id) const;
    // Shows the shadows again.
    virtual void ShowShadows();
    // "&Dump" reads the chip back, "&Program" writes it; both show the
    // shadows afterwards (Program only when the dialog says so).
    virtual void OnDump();
    virtual void OnProgram();

    // One line of a dialog, in order: a labelled numeric field (entry type
    // 2 hexadecimal, 4 binary, 7 text, of digits characters) or a text line
    // (type 0, no label). text gives what it shows of the shadows; set,
    // when given, makes the field editable and takes the value typed.
    struct SLine
    {
        int id;
        std::string label;
        int type;
        int digits;
        std::function<std::string(CAnalyzerHardware&)> text;
        std::function<void(CAnalyzerHardware&, DWORD)> set;
    };
    // What the buttons do to the chip.
    struct SActions
    {
        std::function<void(CAnalyzerHardware&)> dump;
        std::function<void(CAnalyzerHardware&)> program;
        bool showAfterProgram = true;
    };

protected:
    // Makes the lines, then the Dump and Program buttons, and shows the
    // dialog; the derived dialog shows the shadows once it is made.
    CChipDlgBase(wxWindow* parent, int resource, const char* caption, CAnalyzerHardware& hw,
                 std::vector<SLine> lines, SActions actions);
    // The lines' texts, once the controls exist.
    void showLines();
    void SetText(int id, const std::string& text);

    CAnalyzerHardware& m_hw;
    // Set once the controls exist; the refresh runs only then.
    bool m_bInitialized = false;
    bool m_bFilling = false;

private:
    CNumericEdit* addField(const SLine& line);
    wxStaticText* addLabel(int id);

    wxSizer* m_fields = nullptr;
    std::vector<SLine> m_lines;
    SActions m_actions;
    std::map<int, CNumericEdit*> m_edits;
    std::map<int, wxStaticText*> m_labels;
};

class CPort1AnalyzerChipDlg : public CChipDlgBase
{
public:
    enum
    {
        IDD = 154,
        IDC_TRIGGER = 1009,
        IDC_OFFSET = 1001,
        IDC_POST_TRIGGER = 1000,
        IDC_MEMORY_SIZE = 1003,
        IDC_PE_POST_TRIGGER = 1004,
        IDC_PE_MASK = 1005,
        IDC_ROLL_OVER = 2512,
        IDC_TRIGGERED = 1173
    };
    static constexpr const char* kCaption = "Port1 Analyzer Chip";
    CPort1AnalyzerChipDlg(wxWindow* parent, CAnalyzerHardware& hw);
    // The board's state is read with the shadows: whether it triggered.
    void ShowShadows() override;
    void OnDump() override;
    void OnProgram() override;

private:
    void show(int triggered);
};

class CPort2AnalyzerChipDlg : public CChipDlgBase
{
public:
    enum
    {
        IDD = 450,
        IDC_TRIGGER = 1120,
        IDC_OFFSET = 1001,
        IDC_POST_TRIGGER = 1000,
        IDC_MEMORY_SIZE = 1003,
        IDC_ROLL_OVER = 2512
    };
    static constexpr const char* kCaption = "Port2 Analyzer Chip";
    CPort2AnalyzerChipDlg(wxWindow* parent, CAnalyzerHardware& hw);
};

class CChip2Dlg : public CChipDlgBase
{
public:
    enum
    {
        IDD = 151,
        IDC_INTERVAL = 1003
    };
    static constexpr int kTimeIds[4] = {1000, 1001, 1008, 1009};
    static constexpr int kCountIds[6] = {1002, 1004, 1014, 1015, 1016, 1017};
    static constexpr const char* kCaption = "Chip2";
    CChip2Dlg(wxWindow* parent, CAnalyzerHardware& hw);
};

class CInrushCurrentChipDlg : public CChipDlgBase
{
public:
    enum
    {
        IDD = 451,
        IDC_CONTROL = 1011,
        IDC_STATUS = 1010,
        IDC_TRIGGER = 2597,
        IDC_SUSPEND = 1012,
        IDC_OPERATING = 1013,
        IDC_INRUSH_READY = 2531,
        IDC_SUSPEND_READY = 2533,
        IDC_OPERATING_READY = 2534
    };
    static constexpr const char* kCaption = "Inrush Current Chip";
    CInrushCurrentChipDlg(wxWindow* parent, CAnalyzerHardware& hw);
    // The registers, then the ready labels, which read the board's status.
    void ShowShadows() override;
};

class CTimingAnalyzerChipDlg : public CChipDlgBase
{
public:
    enum
    {
        IDD = 447,
        IDC_POST_TRIGGER = 1000,
        IDC_TRIGGER = 1009,
        IDC_OFFSET = 1010,
        IDC_F_TO_H = 1011,
        IDC_H_TO_F = 1012,
        IDC_CLOCK_RATIO = 1014,
        IDC_ROLLED_OVER = 1003,
        IDC_F_TO_H_VALID = 1004,
        IDC_H_TO_F_VALID = 1005,
        IDC_SPEED = 1006,
        IDC_STOPPED = 1013
    };
    static constexpr const char* kCaption = "Timing Analyzer Chip";
    CTimingAnalyzerChipDlg(wxWindow* parent, CAnalyzerHardware& hw);
};
