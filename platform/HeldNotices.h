// Holding back what a reader or writer would tell the user on its way.
//
// CHeldNotices holds the notices (boxes with an OK button alone) asked for
// while it exists, on any thread, instead of showing them; questions go on
// to the handler installed before. An opener uses it to say one thing about
// a file a reader refused, whatever the reader would have said, and to show
// the notices after all when the file opened; a save does the same for a
// file it could not write. Constructed, it installs itself as the message
// box handler (platform/MessageBox.h); destroyed, it puts the previous
// handler back.
#pragma once

#include "platform/MessageBox.h"

#include <mutex>
#include <vector>

namespace platform {

class CHeldNotices : public IMessageBoxHandler
{
public:
    CHeldNotices();
    ~CHeldNotices() override;
    CHeldNotices(const CHeldNotices&) = delete;
    CHeldNotices& operator=(const CHeldNotices&) = delete;

    int Show(const MessageBoxRequest& request) override;

    std::vector<MessageBoxRequest> Notices() const;
    // Puts the previous handler back and shows the notices held through it
    // (once; later notices are shown as they come).
    void Release();
    // Puts the previous handler back and forgets the notices held (the
    // caller has said what they would have).
    void Drop();

private:
    IMessageBoxHandler& previous();

    mutable std::mutex m_lock;
    std::vector<MessageBoxRequest> m_notices;
    IMessageBoxHandler* m_previous = nullptr;
    bool m_installed = true;
};

} // namespace platform
