#include "app/shell/MainFrame.h"

class CReportsPane : public wxPanel {
};

namespace {
class CTAView final : public wxView
{
};
} // namespace
