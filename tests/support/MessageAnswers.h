// A message box handler for tests: every box gets one answer, and its text
// is kept so the test can check what the user was told.
#pragma once

#include "platform/MessageBox.h"

#include <string>
#include <vector>

namespace testsupport {

class CMessageAnswers : public platform::IMessageBoxHandler
{
public:
    int Show(const platform::MessageBoxRequest& request) override
    {
        texts.push_back(request.text);
        return answer;
    }
    int answer = IDOK;
    std::vector<std::string> texts;
};

} // namespace testsupport
