// Item pools against the plain heap, like with like: packet-sized objects
// created and deleted in batches, as building and releasing a trace page
// does (pooled objects against heap objects), and the allocators alone
// (pool blocks against heap blocks). Items per second are objects or blocks
// allocated and freed.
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
    auto batch = [&] {
        for (size_t i = 0; i < n; ++i)
            items[i] = new Item;
        benchmark::DoNotOptimize(items.data());
        for (size_t i = 0; i < n; ++i)
            delete items[i];
        benchmark::ClobberMemory();
    };
    batch();  // untimed: the memory as a second page build finds it
    for (auto _ : state)
        batch();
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

void BM_HeapObjects(benchmark::State& state)
{
    RunBatches<CHeapItem>(state);
}

// The allocators alone, blocks of a packet's size: pool blocks against heap
// blocks. Each block's first bytes are written, as a constructor writes an
// object's, so that both sides touch the memory they hand out.
struct PoolBlocks
{
    explicit PoolBlocks(size_t n) { pool.Create(static_cast<DWORD>(n), kPacketSize); }
    ~PoolBlocks() { pool.Destroy(); }
    void* Get() { return pool.Allocate(kPacketSize, kPacketSize); }
    void Put(void* p) { pool.FreeBlock(p); }
    CFixedBlockPool pool;
};

struct HeapBlocks
{
    explicit HeapBlocks(size_t) {}
    void* Get() { return ::operator new(kPacketSize); }
    void Put(void* p) { ::operator delete(p); }
};

template <class Blocks>
void RunBlockBatches(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    Blocks source(n);
    std::vector<void*> blocks(n);
    auto batch = [&] {
        for (size_t i = 0; i < n; ++i) {
            blocks[i] = source.Get();
            *static_cast<void**>(blocks[i]) = blocks[i];
        }
        benchmark::DoNotOptimize(blocks.data());
        for (size_t i = 0; i < n; ++i)
            source.Put(blocks[i]);
        benchmark::ClobberMemory();
    };
    batch();  // untimed, as for the objects
    for (auto _ : state)
        batch();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
    state.SetLabel(std::to_string(kPacketSize) + "-byte blocks");
}

void BM_PoolBlocks(benchmark::State& state)
{
    RunBlockBatches<PoolBlocks>(state);
}

void BM_HeapBlocks(benchmark::State& state)
{
    RunBlockBatches<HeapBlocks>(state);
}

// Each comparison runs both sides on the same batch sizes; every run starts
// with an untimed batch, so the pool's area and the heap's arena are as a
// second page build finds them.
BENCHMARK(BM_PooledObjects)->Arg(1 << 10)->Arg(1 << 17);
BENCHMARK(BM_HeapObjects)->Arg(1 << 10)->Arg(1 << 17);
BENCHMARK(BM_PoolBlocks)->Arg(1 << 10)->Arg(1 << 17);
BENCHMARK(BM_HeapBlocks)->Arg(1 << 10)->Arg(1 << 17);

} // namespace
