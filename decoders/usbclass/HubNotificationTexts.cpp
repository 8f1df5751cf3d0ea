#include "decoders/usbclass/HubNotificationTexts.h"

#include "decoders/usbclass/HubNotificationSpec.h"

namespace {

const SFieldRow kHubNotificationFields[] = {
    {HubNotifyHubStatus, "Hub Status", "Hub Notification-HubStatus", "The Hub Status Change Bitmap", 0, 1},
    {HubNotifyPortStatus, "Port Status", "Hub Notification-PortStatus", "The Port Status Change Bitmap", 1, 1},
};

const SOptionRow kHubOptions[] = {
    {0, 0, 0, "NoChanged", "Hub Notification-Hub-No Changed"},
    {1, 1, 1, "Changed", "Hub Notification-Hub-Changed"},
};

const SOptionRow kPortOptions[] = {
    {0, 0, 0, "NoChanged", "Hub Notification-Port-No Changed"},
    {1, 1, 1, "Changed", "Hub Notification-Port-Changed"},
};

const SOptionListRows kHubNotificationOptionLists[] = {
    {HubNotifyHubStatus, 1, kHubOptions},
    {HubNotifyPortStatus, 1, kPortOptions},
};

} // namespace

std::span<const SFieldRow> HubNotificationFieldRows()
{
    return kHubNotificationFields;
}

std::span<const SOptionListRows> HubNotificationOptionLists()
{
    return kHubNotificationOptionLists;
}
