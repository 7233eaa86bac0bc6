// Approximate minimum degree order (see min_degree_order.h).
//
// Each node not yet eliminated (a variable) keeps one list: the elements it belongs to,
// then the variables it is still joined to directly. Eliminating pivot p makes the element
// p whose variables are those of p's elements and p's own neighbours; p's elements are
// absorbed into it. Every variable of the new element then drops p and the absorbed
// elements from its list and takes p in: its list never grows, so it is rewritten in place.

#include "sim/engine/min_degree_order.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ob7 {

namespace {

// An array of `count` items set to `value`, its pages made present in one call.
template <class T>
LargeVector<T> Filled(size_t count, T value) {
    LargeVector<T> a;
    AssignWritten(a, count, value);
    return a;
}

enum NodeState : uint8_t { kVariable, kElement, kGone };

// Variables by their degree, each degree's a doubly linked list.
class DegreeBuckets {
  public:
    explicit DegreeBuckets(int n)
        : head_(Filled(n + 1, -1)), next_(Filled(n, -1)), prev_(Filled(n, -1)), degree_(Filled(n, 0)), least_(n) {}
    void Insert(int i, int d) {
        next_[i] = head_[d];
        prev_[i] = -1;
        if (head_[d] >= 0) prev_[head_[d]] = i;
        head_[d] = i;
        degree_[i] = d;
        least_ = std::min(least_, d);
    }
    void Remove(int i) {
        if (prev_[i] >= 0)
            next_[prev_[i]] = next_[i];
        else
            head_[degree_[i]] = next_[i];
        if (next_[i] >= 0) prev_[next_[i]] = prev_[i];
    }
    // A variable of least degree; there must be one.
    int TakeLeast() {
        while (head_[least_] < 0) ++least_;
        const int i = head_[least_];
        Remove(i);
        return i;
    }

  private:
    LargeVector<int> head_, next_, prev_, degree_;
    int least_;
};

}  // namespace

LargeVector<int> MinimumDegreeOrder(int n, const LargeVector<int>& start, const LargeVector<int>& length,
                                    LargeVector<int> adjacent, size_t* factorEntries) {
    LargeVector<int> order;
    order.reserve(n);
    LargeVector<int>& list = adjacent;  // each variable's list, elements first
    LargeVector<int> at(start.begin(), start.begin() + n), size(length.begin(), length.begin() + n);
    LargeVector<int> elements = Filled(n, 0);  // how many of the list's first entries are elements
    LargeVector<NodeState> state = Filled(n, kVariable);
    // A node joined to more than this is ordered last.
    const int dense = std::max(16, int(10.0 * std::sqrt(double(n))));
    std::vector<int> last;
    for (int i = 0; i < n; ++i)
        if (size[i] > dense) {
            state[i] = kGone;
            last.push_back(i);
        }
    DegreeBuckets buckets(n);
    for (int i = 0; i < n; ++i) {
        if (state[i] != kVariable) continue;
        int d = 0;
        for (int q = at[i]; q < at[i] + size[i]; ++q) d += state[list[q]] == kVariable;
        buckets.Insert(i, d);
    }
    // Element e's variables are members[memberStart[e] .. + memberCount[e]).
    LargeVector<int> members;
    members.reserve(adjacent.size() + size_t(n));
    LargeVector<int> memberStart = Filled(n, 0), memberCount = Filled(n, 0);
    LargeVector<int> inNew = Filled(n, 0);  // = p + 1 while a variable is in p's element
    LargeVector<int> outside = Filled(n, 0), outsideMark = Filled(n, -1);  // an element's variables beyond p's
    std::vector<int> kept;
    int variables = n - int(last.size());
    while (variables > 0) {
        const int p = buckets.TakeLeast();
        state[p] = kElement;
        order.push_back(p);
        --variables;
        inNew[p] = p + 1;
        const int first = int(members.size());
        for (int q = at[p]; q < at[p] + elements[p]; ++q) {
            const int e = list[q];
            if (state[e] != kElement) continue;
            for (int t = memberStart[e], end = t + memberCount[e]; t < end; ++t) {
                const int v = members[t];
                if (state[v] == kVariable && inNew[v] != p + 1) {
                    inNew[v] = p + 1;
                    members.push_back(v);
                }
            }
            state[e] = kGone;  // absorbed into p
        }
        for (int q = at[p] + elements[p]; q < at[p] + size[p]; ++q) {
            const int v = list[q];
            if (state[v] == kVariable && inNew[v] != p + 1) {
                inNew[v] = p + 1;
                members.push_back(v);
            }
        }
        memberStart[p] = first;
        memberCount[p] = int(members.size()) - first;
        const int* newMembers = members.data() + first;
        const int count = memberCount[p];
        // Each other element's variables outside p's.
        for (int t = 0; t < count; ++t) {
            const int i = newMembers[t];
            buckets.Remove(i);
            for (int q = at[i]; q < at[i] + elements[i]; ++q) {
                const int e = list[q];
                if (state[e] != kElement) continue;
                if (outsideMark[e] != p) {
                    outsideMark[e] = p;
                    outside[e] = memberCount[e];
                }
                --outside[e];
            }
        }
        // Each variable's list anew and its degree's bound: p's other variables, what its
        // other elements add, its own neighbours outside p. An element wholly inside p's is
        // absorbed too.
        for (int t = 0; t < count; ++t) {
            const int i = newMembers[t];
            kept.clear();
            int degree = count - 1;
            for (int q = at[i]; q < at[i] + elements[i]; ++q) {
                const int e = list[q];
                if (state[e] != kElement) continue;
                if (outside[e] == 0) {
                    state[e] = kGone;
                    continue;
                }
                kept.push_back(e);
                degree += outside[e];
            }
            kept.push_back(p);
            const int keptElements = int(kept.size());
            for (int q = at[i] + elements[i]; q < at[i] + size[i]; ++q) {
                const int v = list[q];
                if (state[v] != kVariable || inNew[v] == p + 1) continue;
                kept.push_back(v);
                ++degree;
            }
            std::copy(kept.begin(), kept.end(), list.begin() + at[i]);
            elements[i] = keptElements;
            size[i] = int(kept.size());
            buckets.Insert(i, std::min(degree, variables - 1));
        }
    }
    // The last nodes' part of the factors: dense among themselves and with every other.
    const size_t d = last.size();
    *factorEntries = 2 * members.size() + d * (d - (d > 0)) + 2 * d * size_t(n - int(d));
    order.insert(order.end(), last.begin(), last.end());
    return order;
}

}  // namespace ob7
