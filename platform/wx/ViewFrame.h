// The close step shared by the views that own their frame: the view stops
// being the active one and, when its window goes with it, the frame is
// destroyed and forgotten so that nothing reaches it through the view.
//
//   bool CMyView::OnClose(bool deleteWindow)
//   {
//       if (!wxView::OnClose(deleteWindow))
//           return false;
//       if (platform::wx::CloseViewFrame(*this, deleteWindow))
//           m_pPanel = nullptr;   // the frame's children go with it
//       return true;
//   }
#pragma once

class wxView;

namespace platform::wx {

// Deactivates the view; with deleteWindow destroys its frame (the toolkit
// frees it once idle) and clears the view's frame. True when a frame went.
bool CloseViewFrame(wxView& view, bool deleteWindow);

} // namespace platform::wx
