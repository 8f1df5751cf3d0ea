// Closes a document without asking, for the program's own closes (a
// series' next run, the automation, the frame's tools): none of them may
// delete a trace whose file is being written on a worker.
//
// While a trace is saved in the background the program answers timers and
// posted events on the thread whose stack holds the save; the toolkit's
// forced close (wxDocManager::CloseDocument(doc, true)) would delete the
// document under that save even though the document refuses the close.
// These closes leave such a trace open and say so; the caller tries again
// once the save has ended, or does without the close.
#pragma once

class wxDocManager;
class wxDocument;

namespace docclose {

// Whether the document is a trace whose file is being written on a worker.
bool IsSavingInBackground(const wxDocument* doc);

// Closes the document as a forced close does, unless its file is being
// written in the background: then it stays open, unchanged. true when the
// document was closed.
bool CloseUnlessSaving(wxDocManager& docs, wxDocument* doc);

} // namespace docclose
