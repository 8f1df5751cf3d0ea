/*
 * Puts the builder in walk-only mode once, then reads each visited transaction's payload into one
 * reused packet.
 */
#include "app/capture/PageTransactionWalk.h"

#include "app/model/DataPattern.h"
#include "app/model/USBPacket.h"

CPageTransactionWalk::CPageTransactionWalk() : m_pPacket(std::make_unique<CUSBPacket>())
{
    m_builder.SetWalkOnly(true);
}

CPageTransactionWalk::~CPageTransactionWalk() = default;

const BYTE* CPageTransactionWalk::GetPayload(const STransactionVisit& visit, int& length)
{
    // Cleared before the read, so the early return leaves no stale length.
    length = 0;
    const CDataPattern* payload = m_builder.ReadPayload(visit, *m_pPacket);
    if (!payload)
        return nullptr;
    length = payload->GetLength();
    return payload->GetBytes();
}
