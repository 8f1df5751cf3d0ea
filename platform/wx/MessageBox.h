// Message boxes over wxMessageDialog.
#pragma once

#include "platform/MessageBox.h"

#include <wx/string.h>

namespace platform::wx {

// How a box type is shown with wxMessageDialog: its style, the labels of
// buttons that wx names differently, and the answer of each wx result.
struct MessageDialogSpec
{
    long style = 0;
    // Relabelled buttons (empty: wx's own label). Abort/Retry/Ignore is shown
    // on the Yes/No/Cancel buttons, Retry/Cancel on OK/Cancel.
    wxString yesLabel, noLabel, cancelLabel, okLabel;
    int onYes = 0, onNo = 0, onOk = 0, onCancel = 0;
};

MessageDialogSpec DescribeMessageBox(UINT type);

// The answer for what wxMessageDialog::ShowModal returned.
int AnswerForDialogResult(UINT type, int wxResult);

// The GUI's message-box handler. Safe to call from any thread: a box asked
// for from a worker thread is shown by the user-interface thread while the
// worker waits for the answer.
class WxMessageBoxes : public IMessageBoxHandler
{
public:
    int Show(const MessageBoxRequest& request) override;
};

} // namespace platform::wx
