// The context-help map: which topic of the help book each command and
// dialog leads to. One row per identifier, registered in this order into the
// application's help object.
#pragma once

#include "platform/Types.h"

#include <array>

class CMorvenalHtmlHelp;

struct SHelpTopic
{
    DWORD id;       // command, dialog or other resource identifier
    DWORD context;  // help context number of its topic; 0: no topic of its own
};

// The menu and toolbar commands first (identifier 0, the default, leads),
// then the dialogs, document templates and a few pop-up commands.
constexpr size_t kCommandHelpTopicCount = 130;
extern const std::array<SHelpTopic, 327> kHelpTopics;

// The context number of the book's contents page, the topic of every
// identifier without a page of its own in the book.
constexpr DWORD kHelpContentsContext = 0x20068;

// Registers every row of the map in the help object. The help object keeps
// the first registration of an identifier, so registering twice changes
// nothing.
void RegisterHelpTopics(CMorvenalHtmlHelp& help);

// The application's help object over the shipped help book, the map
// registered once; made on first use.
CMorvenalHtmlHelp& GetApplicationHelp();
// Closes the help window and releases the help object while the toolkit
// still runs (the main frame does so when it goes).
void ReleaseApplicationHelp();
