/*
 * Supplies the thread's construction and its start and exit hooks; InitInstance returns TRUE so
 * that Run follows.
 */
#include "common/MorvenalThread.h"

IMPLEMENT_DYNCREATE(CMorvenalThread, CWinThread)

CMorvenalThread::CMorvenalThread()
{
    m_bAutoDelete = FALSE;
}

CMorvenalThread::~CMorvenalThread() = default;

BOOL CMorvenalThread::InitInstance()
{
    return TRUE;
}

int CMorvenalThread::ExitInstance()
{
    return CWinThread::ExitInstance();
}
