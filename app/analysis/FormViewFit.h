// FormViewRestoreAndFit: a form view's window brought to the size of its
// form. Its frame is restored when minimised or maximised, the form's
// scroll area is set from the size its controls need, and the frame is
// fitted around it.
#pragma once

class wxScrolledWindow;

void FormViewRestoreAndFit(wxScrolledWindow* form);
