// The Endpoints Editor of a decoding script: the endpoints bound to the
// script's identifiers in a grid (data type, identifier, number, type,
// maximum packet size, direction). The "Endpoint No." cells choose among
// the bound endpoints' labels; choosing the other label exchanges the two
// rows. Close and Assign refuse two rows of the same endpoint. The window
// works on a scriptendpoints::CEndpointsBinding; CScriptEndpointsWxUi runs
// it (and the editor's messages) for CScriptEndpointsEditor.
#pragma once

#include "app/hld/ScriptEndpointsEditor.h"

#include <wx/dialog.h>

class wxGrid;
class wxGridEvent;
class wxStaticText;

class CScriptEndpointsDlg : public wxDialog
{
public:
    enum
    {
        IDD = 1546,
        IDC_GRID = 1040,
        IDC_HINT = 2662,
        IDC_ASSIGN = 3
    };
    static constexpr int kNumberColumn = 2;

    CScriptEndpointsDlg(wxWindow* parent, scriptendpoints::CEndpointsBinding& binding, const CString& title);

    wxGrid* GetGrid() const { return m_pGrid; }
    wxStaticText* GetHint() const { return m_pHint; }

private:
    void fill();
    void onCellChanged(wxGridEvent& event);
    void onClose(int result);

    scriptendpoints::CEndpointsBinding& m_binding;
    wxGrid* m_pGrid = nullptr;
    wxStaticText* m_pHint = nullptr;
};

// Shows the editor's messages in message boxes and runs the Endpoints
// Editor over parent.
class CScriptEndpointsWxUi : public scriptendpoints::IScriptEndpointsUi
{
public:
    explicit CScriptEndpointsWxUi(wxWindow* parent) : m_pParent(parent) {}
    void Message(const CString& text, const CString& caption) override;
    int RunEditor(scriptendpoints::CEndpointsBinding& binding, const CString& caption) override;

protected:
    wxWindow* m_pParent = nullptr;
};
