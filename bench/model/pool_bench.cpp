// Item pools against the plain heap: packet-sized objects created and
// deleted in batches, as building and releasing a trace page does.
// Items per second are objects allocated and freed.
#include "app/model/FixedBlockPool.h"
#include "app/model/USBPacket.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr size_t kPacketSize = sizeof(CUSBPacket);

// Objects of a packet's size, one pooled and one from the heap.
class CPooledItem : public CPooledObject<CPooledItem>
{
public:
    BYTE m_data[kPacketSize - sizeof(CPooledObject<CPooledItem>)];
};
class CHeapItem : public CObject
{
public:
    BYTE m_data[kPacketSize - sizeof(CObject)];
};
static_assert(sizeof(CPooledItem) == kPacketSize && sizeof(CHeapItem) == kPacketSize);

template <class Item>
void RunBatches(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    std::vector<CObject*> items(n);
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i)
            items[i] = new Item;
        benchmark::DoNotOptimize(items.data());
        for (size_t i = 0; i < n; ++i)
            delete items[i];
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
    state.SetLabel(std::to_string(kPacketSize) + "-byte objects");
}

void BM_PooledObjects(benchmark::State& state)
{
    CFixedBlockPool& pool = CPooledItem::GetPool();
    pool.Create(static_cast<DWORD>(state.range(0)), sizeof(CPooledItem));
    RunBatches<CPooledItem>(state);
    pool.Destroy();
}
BENCHMARK(BM_PooledObjects)->Arg(1 << 10)->Arg(1 << 17);

void BM_HeapObjects(benchmark::State& state)
{
    RunBatches<CHeapItem>(state);
}
BENCHMARK(BM_HeapObjects)->Arg(1 << 10)->Arg(1 << 17);

// The pool's own operations, without object construction.
void BM_PoolBlocks(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    CFixedBlockPool pool;
    pool.Create(static_cast<DWORD>(n), kPacketSize);
    std::vector<void*> blocks(n);
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i)
            blocks[i] = pool.Allocate(kPacketSize, kPacketSize);
        benchmark::DoNotOptimize(blocks.data());
        for (size_t i = 0; i < n; ++i)
            pool.FreeBlock(blocks[i]);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
    pool.Destroy();
}
BENCHMARK(BM_PoolBlocks)->Arg(1 << 17);

void BM_HeapBlocks(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    std::vector<void*> blocks(n);
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i)
            blocks[i] = ::operator new(kPacketSize);
        benchmark::DoNotOptimize(blocks.data());
        for (size_t i = 0; i < n; ++i)
            ::operator delete(blocks[i]);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(BM_HeapBlocks)->Arg(1 << 17);

} // namespace
