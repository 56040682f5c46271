// The bucket lists of the prime generator: for each of the next Ring
// segments, the large sieving primes whose next multiple lies in it.  A
// bucket is a chain of fixed blocks of entries taken from a free list, so
// that the whole store costs little more than eight bytes per prime however
// unevenly the entries move between buckets (growing vectors kept up to
// twice that in spare capacity), and no entry is ever copied to grow one.
// The blocks come 256 to a large page: the store reaches 61 MB, and in small
// pages its first filling cost a fault per 4 KiB.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kernel/LargePages.h"

namespace PrimeSource::Segment {

// A prime from SmallLimit on: q = p div 30, and the byte of its next
// multiple within the bucket's segment shifted left by 6 over its step index
// (class * 8 + class of m).
struct BigPrime {
    uint32_t q;
    uint32_t at;
};

struct BucketBlock {
    static constexpr uint32_t Capacity = 1022;  // the block fills 8 KiB
    BucketBlock* next;
    uint32_t count;
    BigPrime entries[Capacity];
};

template <uint32_t Ring>
class Buckets {
public:
    // The next free entry of each bucket and the end of its block are kept
    // apart from the blocks, so that a push is one load, two stores and a
    // comparison the processor can make on the side.
    void push(uint64_t segment, BigPrime prime) {
        const uint32_t b = static_cast<uint32_t>(segment & (Ring - 1));
        BigPrime* end = ends_[b];
        if (end == limits_[b]) [[unlikely]]
            end = grow(b);
        *end = prime;
        ends_[b] = end + 1;
    }
    // Takes the chain of a segment's bucket out (empty after); its blocks go
    // back with release once read.
    BucketBlock* take(uint64_t segment) {
        const uint32_t b = static_cast<uint32_t>(segment & (Ring - 1));
        BucketBlock* chain = heads_[b];
        if (chain != nullptr) chain->count = static_cast<uint32_t>(ends_[b] - chain->entries);
        heads_[b] = nullptr;
        ends_[b] = limits_[b] = nullptr;
        return chain;
    }
    void release(BucketBlock* chain) {
        while (chain != nullptr) {
            BucketBlock* next = chain->next;
            chain->next = free_;
            free_ = chain;
            chain = next;
        }
    }
    void clear() {
        for (uint64_t segment = 0; segment < Ring; ++segment) release(take(segment));
    }

private:
    // Closes bucket b's full block (if any) and puts an empty one in front:
    // from the free list, or from a new batch of blocks.
    BigPrime* grow(uint32_t b) {
        if (heads_[b] != nullptr) heads_[b]->count = BucketBlock::Capacity;
        if (free_ == nullptr) {
            constexpr uint32_t Batch = LargePages::Page / sizeof(BucketBlock);
            store_.emplace_back(static_cast<BucketBlock*>(LargePages::allocate(LargePages::Page)));
            BucketBlock* blocks = store_.back().get();
            for (uint32_t i = 0; i < Batch; ++i) {
                blocks[i].next = free_;
                free_ = blocks + i;
            }
        }
        BucketBlock* block = free_;
        free_ = block->next;
        block->next = heads_[b];
        heads_[b] = block;
        limits_[b] = block->entries + BucketBlock::Capacity;
        return ends_[b] = block->entries;
    }

    BigPrime* ends_[Ring] = {};
    BigPrime* limits_[Ring] = {};
    BucketBlock* heads_[Ring] = {};
    BucketBlock* free_ = nullptr;
    std::vector<LargePages::Block<BucketBlock>> store_;
};

}  // namespace PrimeSource::Segment
