// CPageTransactionWalk: what a walk over pages' transactions without their
// items (CTraceStore::WalkPageTransactions) keeps from one page to the
// next: the images a page's memories are read into, the builder that
// groups them (its tables keep their memory from page to page) and a
// packet that payloads are read into. One per thread.
//
//   CPageTransactionWalk walk;
//   store.WalkPageTransactions(p, walk, [&](const STransactionVisit& v) {
//       int length = 0;
//       if (const BYTE* bytes = walk.GetPayload(v, length)) ...
//   });
#pragma once

#include "app/capture/SplitTransferBuilder.h"
#include "app/capture/TraceStore.h"
#include "platform/Types.h"

#include <memory>

class CPageTransactionWalk
{
public:
    CPageTransactionWalk();
    ~CPageTransactionWalk();
    CPageTransactionWalk(const CPageTransactionWalk&) = delete;
    CPageTransactionWalk& operator=(const CPageTransactionWalk&) = delete;

    // The payload bytes of a transaction being visited, as its first data
    // packet holds them (CUSBTransaction::GetData); nullptr and 0 without a
    // data packet. Valid until the next call.
    const BYTE* GetPayload(const STransactionVisit& visit, int& length);

    CSplitTransferBuilder& GetBuilder() { return m_builder; }
    CTraceStore::SPageImages& GetImages() { return m_images; }

private:
    CTraceStore::SPageImages m_images;
    CSplitTransferBuilder m_builder{0, 0, 0, 0, 0};
    std::unique_ptr<CUSBPacket> m_pPacket;
};
