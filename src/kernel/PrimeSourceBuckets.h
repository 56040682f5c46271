// The bucket lists of the prime generator: for each of the next Ring
// segments, the large sieving primes whose next multiple lies in it.  A
// bucket is a chain of fixed blocks of entries taken from a free list, so
// that the whole store costs little more than eight bytes per prime however
// unevenly the entries move between buckets (growing vectors kept up to
// twice that in spare capacity), and no entry is ever copied to grow one.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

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
    void push(uint64_t segment, BigPrime prime) {
        BucketBlock*& head = heads_[segment & (Ring - 1)];
        if (head == nullptr || head->count == BucketBlock::Capacity) [[unlikely]]
            head = fresh(head);
        head->entries[head->count++] = prime;
    }
    // Takes the chain of a segment's bucket out (empty after); its blocks go
    // back with release once read.
    BucketBlock* take(uint64_t segment) {
        BucketBlock* chain = heads_[segment & (Ring - 1)];
        heads_[segment & (Ring - 1)] = nullptr;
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
    // An empty block in front of next: from the free list, or from a new
    // batch of blocks.
    BucketBlock* fresh(BucketBlock* next) {
        if (free_ == nullptr) {
            constexpr uint32_t Batch = 64;
            store_.push_back(std::make_unique<BucketBlock[]>(Batch));
            BucketBlock* blocks = store_.back().get();
            for (uint32_t i = 0; i < Batch; ++i) {
                blocks[i].next = free_;
                free_ = blocks + i;
            }
        }
        BucketBlock* block = free_;
        free_ = block->next;
        block->next = next;
        block->count = 0;
        return block;
    }

    BucketBlock* heads_[Ring] = {};
    BucketBlock* free_ = nullptr;
    std::vector<std::unique_ptr<BucketBlock[]>> store_;
};

}  // namespace PrimeSource::Segment
