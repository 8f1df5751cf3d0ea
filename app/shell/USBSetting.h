// The settings and folders object of the main program: a member of the
// application object, built with it.
#pragma once

#include "platform/Types.h"

class CUSBSetting
{
public:
    CUSBSetting();
    virtual ~CUSBSetting();

    CUSBSetting(const CUSBSetting&) = delete;
    CUSBSetting& operator=(const CUSBSetting&) = delete;

    // The cache size in megabytes in force in this run, from which the item
    // pools are sized at start-up.
    int m_nCacheSizeAtStart = 60;
    // What the Cache Memory dialog chose; takes effect at the next start.
    int m_nCacheSizeNextStart = 60;
};
