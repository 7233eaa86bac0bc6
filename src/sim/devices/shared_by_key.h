// Records that devices share when a few words of theirs are equal (a model and an area, a
// model and its junction capacitances): made at the first device that has them, found
// again through a table of chains. Each temperature update starts the table empty; the
// records of the update before are freed once every device holds a record of the new one.
// The table and the lists are plain pointers, so that the update's code stays in its own
// function (no container's code of its own to map in at a run's start).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>

namespace ob7 {

template <class Record, std::size_t Words>
class SharedByKey {
public:
    // The record of `key`; `fill` sets up a new one.
    template <class Fill>
    [[gnu::always_inline]] Record& Find(const uint64_t (&key)[Words], Fill fill) {
        uint64_t hash = 0;
        for (uint64_t word : key) hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
        Node*& bucket = buckets_[hash >> 56];
        for (Node* n = bucket; n; n = n->next_in_bucket)
            if (std::equal(key, key + Words, n->key)) return *n;
        auto* n = new Node{};
        std::copy(key, key + Words, n->key);
        n->next_in_bucket = bucket, bucket = n;
        n->next_made = made_, made_ = n;
        fill(static_cast<Record&>(*n));
        return *n;
    }

    // A new update: the records made so far join the earlier ones, the table starts empty.
    void BeginUpdate() {
        while (made_) {
            Node* n = made_;
            made_ = n->next_made;
            n->next_made = earlier_, earlier_ = n;
        }
        std::fill(std::begin(buckets_), std::end(buckets_), nullptr);
    }

    // Every device holds a record of this update: the earlier ones go.
    void FreeEarlier() {
        while (earlier_) delete std::exchange(earlier_, earlier_->next_made);
    }

private:
    struct Node : Record {
        uint64_t key[Words];
        Node* next_in_bucket;
        Node* next_made;
    };
    Node* buckets_[256] = {};
    Node* made_ = nullptr;
    Node* earlier_ = nullptr;  // of the updates before, which a device may still hold
};

}  // namespace ob7
