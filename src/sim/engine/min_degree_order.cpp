// Approximate minimum degree order (see min_degree_order.h).
//
// Each node not yet eliminated (a variable) keeps one list: the elements it belongs to,
// then the variables it is still joined to directly. Eliminating pivot p makes the element
// p whose variables are those of p's elements and p's own neighbours; p's elements are
// absorbed into it. Every variable of the new element then drops p and the absorbed
// elements from its list and takes p in: its list never grows, so it is rewritten in place.
// Variables whose lists come out the same (a grid's nodes along a separator, say) are
// merged and eliminated together, so that each is counted and walked once.

#include "sim/engine/min_degree_order.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace ob7 {

namespace {

enum NodeState : uint8_t { kVariable, kElement, kGone };

// Variables by their degree, each degree's a doubly linked list.
class DegreeBuckets {
  public:
    // A variable's links and degree are set as it goes in.
    explicit DegreeBuckets(int n) : head_(FilledWritten(n + 1, -1)), least_(n) {
        ResizeWritten(next_, n);
        ResizeWritten(prev_, n);
        ResizeWritten(degree_, n);
    }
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
    int Degree(int i) const { return degree_[i]; }
    // The variables of degree d, from the head (the next one taken): -1 ends.
    int Head(int d) const { return head_[d]; }
    int Next(int i) const { return next_[i]; }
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

// The elimination while every pivot of least degree is a leaf or a lone node (all of it on
// a forest: chains, ladders, trees): its element holds its one neighbour at most, and that
// neighbour's degree drops by one. The buckets take the same turns as in the general
// elimination below, so the order is the same; this way only counts. False at the first
// pivot of two or more neighbours (a cycle's), put back where it was taken from: the
// general elimination goes on from there.
// `latest`: for each node, the last leaf whose one neighbour it was (-1: none), the earlier
// ones absorbed (kGone), made at the first leaf: what the general elimination would have
// left for it to go on from.
bool EliminateLeaves(int variables, const LargeVector<int>& at, const LargeVector<int>& size,
                     const LargeVector<int>& list, LargeVector<NodeState>& state, DegreeBuckets& buckets,
                     LargeVector<int>& order, size_t* entries, LargeVector<int>& latestArray) {
    int* latest = nullptr;
    for (; variables > 0; --variables) {
        const int p = buckets.TakeLeast();
        if (buckets.Degree(p) > 1) {
            buckets.Insert(p, buckets.Degree(p));
            return false;
        }
        if (!latest) {
            latestArray = FilledWritten(state.size(), -1);
            latest = latestArray.data();
        }
        state[p] = kElement;
        order.push_back(p);
        if (latest[p] >= 0) state[latest[p]] = kGone;  // absorbed into p
        for (int q = at[p], end = at[p] + size[p]; q < end; ++q) {
            const int v = list[q];
            if (state[v] != kVariable) continue;
            buckets.Remove(v);
            buckets.Insert(v, buckets.Degree(v) - 1);
            ++*entries;
            if (latest[v] >= 0) state[latest[v]] = kGone;
            latest[v] = p;
            break;  // the only one
        }
    }
    return true;
}

// The general elimination's graph: each node's list (elements first, then variables), its
// state as the elimination starts (NodeFields keeps it from there), and each element's
// variables.
struct QuotientGraph {
    LargeVector<int> at, size, list;  // each list: where it starts, how long, its entries
    LargeVector<NodeState> state;
    LargeVector<int> elements;  // how many of the list's first entries are elements
    // Element e's variables are members[membersOf[e].start .. + membersOf[e].count), together
    // as many nodes as its weight (NodeFields). A variable stands for its weight in nodes:
    // those found to have the same list are merged into one (a supervariable), chained from
    // it by `mergedNext`. The start and the count side by side, as they are read.
    struct Members {
        int start, count;
    };
    LargeVector<int> members;
    LargeVector<Members> membersOf;
};

// By node, what the elimination reads of it at every step. `mark`: one mark for three
// uses, in ranges apart, so that one never passes for another: p + 1 on a variable while it
// is in p's element (1..n), -(p + 1) on an element once its variables outside p's are
// counted (-n..-1), and the stamps of the lists compared, each new (n + 1 on). `weight`: the
// nodes a variable stands for, or an element's. `tailOrOutside`, as a node is first a
// variable, then an element: a variable's last merged node, and an element's variables
// beyond p's (set where its mark first meets p).
struct NodeFields {
    int mark, weight, tailOrOutside;
    NodeState state;
};

// Eliminates the `variables` variables of the graph of n nodes, in the order the buckets
// give, appending the pivots to `order` and the factors' entries below them to *entries.
void EliminateQuotient(int n, QuotientGraph& g, DegreeBuckets& buckets, int variables, LargeVector<int>& order,
                       size_t* entries) {
    // The arrays through plain pointers: they never move here (but `members`, which grows),
    // and a vector's own pointer would be read again after every write of a state.
    int* const list = g.list.data();
    int* const at = g.at.data();
    int* const size = g.size.data();
    int* const elements = g.elements.data();
    LargeVector<int>& members = g.members;
    QuotientGraph::Members* const membersOf = g.membersOf.data();
    LargeVector<int> mergedNextArray = FilledWritten(n, -1);
    int* const mergedNext = mergedNextArray.data();
    // Side by side, where four arrays took four cache lines for every node a step met.
    LargeVector<NodeFields> nodeArray;
    ResizeWritten(nodeArray, size_t(n));
    NodeFields* const node = nodeArray.data();
    for (int i = 0; i < n; ++i) node[i] = {0, 1, i, g.state[i]};
    int listStamp = n;
    std::vector<std::pair<unsigned, int>> byHash;
    std::vector<int> liveEnd;  // by variable of p: where its live elements end
    // The members' pages made present ahead of their writes, a step at a time (FillAhead):
    // a grid's took a fault a page.
    const int* membersBlock = members.data();
    size_t membersPresent = 0;
    while (variables > 0) {
        const int p = buckets.TakeLeast();
        node[p].state = kElement;
        for (int v = p; v >= 0; v = mergedNext[v]) order.push_back(v);
        const int w = node[p].weight;
        variables -= w;
        node[p].mark = p + 1;
        const int first = int(members.size());
        if (members.data() != membersBlock) membersBlock = members.data(), membersPresent = 0;
        if ((members.size() + 1) * sizeof(int) > membersPresent)
            membersPresent = FillAhead(members.data(), (members.size() + 1) * sizeof(int), membersPresent,
                                       members.capacity() * sizeof(int));
        // The lists' bounds are read once: the writes in these loops (of states, marks and
        // counts) might otherwise alias them, and each test would read them again.
        const int pElementsEnd = at[p] + elements[p], pEnd = at[p] + size[p];
        for (int q = at[p]; q < pElementsEnd; ++q) {
            const int e = list[q];
            if (node[e].state != kElement) continue;
            for (int t = membersOf[e].start, end = t + membersOf[e].count; t < end; ++t) {
                const int v = members[t];
                if (node[v].state == kVariable && node[v].mark != p + 1) {
                    node[v].mark = p + 1;
                    members.push_back(v);
                }
            }
            node[e].state = kGone;  // absorbed into p
        }
        for (int q = pElementsEnd; q < pEnd; ++q) {
            const int v = list[q];
            if (node[v].state == kVariable && node[v].mark != p + 1) {
                node[v].mark = p + 1;
                members.push_back(v);
            }
        }
        const int count = int(members.size()) - first;
        membersOf[p] = {first, count};
        // p's variables, which stay where they are for the rest of the step.
        const int* const variablesOfP = members.data() + first;
        int newWeight = 0;
        for (int t = 0; t < count; ++t) newWeight += node[variablesOfP[t]].weight;
        node[p].weight = newWeight;  // an element's weight: its nodes
        *entries += size_t(w) * size_t(newWeight) + size_t(w) * size_t(w - 1) / 2;
        // Each other element's nodes outside p's. The elements gone (absorbed) leave each
        // variable's list here, the others moved up to its start (up to liveEnd), so that
        // the list is rewritten below with no test of their states.
        liveEnd.resize(size_t(count));
        for (int t = 0; t < count; ++t) {
            const int i = variablesOfP[t];
            buckets.Remove(i);
            int live = at[i];
            for (int q = at[i], end = at[i] + elements[i]; q < end; ++q) {
                const int e = list[q];
                if (node[e].state != kElement) continue;
                list[live++] = e;
                if (node[e].mark != -(p + 1)) {
                    node[e].mark = -(p + 1);
                    node[e].tailOrOutside = node[e].weight;
                }
                node[e].tailOrOutside -= node[i].weight;
            }
            liveEnd[size_t(t)] = live;
        }
        // Each variable's list anew: p, its other elements (one wholly inside p's is
        // absorbed too), its own neighbours outside p. Lists alike are found by their sums.
        byHash.clear();
        // The new list is written over the old one as it is read: no more than the old list
        // (p was a neighbour, or an element of i's went into p), each entry at or before the
        // place it is read from. p goes after the elements: each variable kept is written
        // one behind, the one before it carried, so that none is written over unread.
        for (int t = 0; t < count; ++t) {
            const int i = variablesOfP[t];
            unsigned hash = unsigned(p);
            const int start = at[i], elementsEnd = start + elements[i], end = start + size[i];
            int out = start;
            for (int q = start; q < liveEnd[size_t(t)]; ++q) {
                const int e = list[q];
                if (node[e].tailOrOutside == 0) {  // absorbed here, or for a variable before i
                    node[e].state = kGone;
                    continue;
                }
                list[out++] = e;
                hash += unsigned(e);
            }
            const int keptElements = out - start + 1;
            int carried = p;
            for (int q = elementsEnd; q < end; ++q) {
                const int v = list[q];
                const bool keep = node[v].state == kVariable && node[v].mark != p + 1;
                list[out] = carried;
                carried = keep ? v : carried;
                out += keep;
                hash += unsigned(v) & -unsigned(keep);
            }
            list[out++] = carried;
            elements[i] = keptElements;
            size[i] = out - start;
            byHash.emplace_back(hash, i);
        }
        // Variables with the same list become one: eliminating either would make the same
        // element, so they go together.
        if (count > 1) std::sort(byHash.begin(), byHash.end());
        for (size_t a = 0; a + 1 < byHash.size(); ++a) {
            const int i = byHash[a].second;
            if (node[i].state != kVariable) continue;
            bool marked = false;
            for (size_t b = a + 1; b < byHash.size() && byHash[b].first == byHash[a].first; ++b) {
                const int j = byHash[b].second;
                if (node[j].state != kVariable || size[j] != size[i] || elements[j] != elements[i]) continue;
                if (!marked) {
                    if (listStamp == INT32_MAX) {  // the stamps start again, none of them left
                        for (int k = 0; k < n; ++k)
                            if (node[k].mark > n) node[k].mark = 0;
                        listStamp = n;
                    }
                    ++listStamp;
                    for (int q = at[i]; q < at[i] + size[i]; ++q) node[list[q]].mark = listStamp;
                    marked = true;
                }
                bool same = true;
                for (int q = at[j]; q < at[j] + size[j] && same; ++q) same = node[list[q]].mark == listStamp;
                if (!same) continue;
                node[i].weight += node[j].weight;
                node[j].weight = 0;
                node[j].state = kGone;
                mergedNext[node[i].tailOrOutside] = j;
                node[i].tailOrOutside = node[j].tailOrOutside;
            }
        }
        // Each variable's degree bound: p's other nodes, what its other elements add, its
        // own neighbours outside p.
        for (int t = 0; t < count; ++t) {
            const int i = variablesOfP[t];
            if (node[i].state != kVariable) continue;
            int degree = newWeight - node[i].weight;
            const int elementsEnd = at[i] + elements[i], end = at[i] + size[i];
            // The elements kept above, all still elements, then p last.
            for (int q = at[i]; q < elementsEnd - 1; ++q) degree += node[list[q]].tailOrOutside;
            // Summed without branches: whether a variable still counts follows no pattern.
            for (int q = elementsEnd; q < end; ++q) {
                const int v = list[q];
                degree += node[v].weight & -int(node[v].state == kVariable);
            }
            buckets.Insert(i, std::max(0, std::min(degree, variables - node[i].weight)));
        }
    }
}

}  // namespace

LargeVector<int> MinimumDegreeOrder(int n, LargeVector<int> start, LargeVector<int> length,
                                    LargeVector<int> adjacent, size_t* factorEntries) {
    LargeVector<int> order;
    order.reserve(n);
    FillInPages(order.data(), size_t(n) * sizeof(int));  // written whole, a step at a time
    LargeVector<NodeState> state = FilledWritten(n, kVariable);
    // A node joined to more than this is ordered last.
    const int dense = std::max(16, int(10.0 * std::sqrt(double(n))));
    std::vector<int> last;
    for (int i = 0; i < n; ++i)
        if (length[i] > dense) {
            state[i] = kGone;
            last.push_back(i);
        }
    DegreeBuckets buckets(n);
    for (int i = 0; i < n; ++i) {
        if (state[i] != kVariable) continue;
        int d = 0;
        for (int q = start[i]; q < start[i] + length[i]; ++q) d += state[adjacent[q]] == kVariable;
        buckets.Insert(i, d);
    }
    // The last nodes' part of the factors: dense among themselves and with every other.
    const size_t d = last.size();
    auto finish = [&](size_t entries) {
        *factorEntries = 2 * entries + d * (d - (d > 0)) + 2 * d * size_t(n - int(d));
        order.insert(order.end(), last.begin(), last.end());
        return std::move(order);
    };
    size_t entries = 0;
    LargeVector<int> latest;
    if (EliminateLeaves(n - int(d), start, length, adjacent, state, buckets, order, &entries, latest))
        return finish(entries);
    QuotientGraph g;
    if (order.empty()) {
        g.members.reserve(adjacent.size() + size_t(n));
        g.at = std::move(start);
        g.size = std::move(length);
        g.list = std::move(adjacent);
        g.state = std::move(state);
        g.elements = FilledWritten(n, 0);
        ResizeWritten(g.membersOf, n);  // set as the element is made
        EliminateQuotient(n, g, buckets, n - int(d), order, &entries);
        return finish(entries);
    }
    // Leaves eliminated first, as a chain's or a tree's hanging off a loop. The rest goes on
    // in a graph of its own, numbered in the same order (the elimination's choices depend on
    // the order of the numbers alone, not on their values): its variables, and the elements
    // the leaves left as the general elimination would have left them, each of its one
    // neighbour at most, a variable keeping the latest of its elements (the earlier ones
    // absorbed), its list that element and its variable neighbours.
    // The new numbers, and the old ones by new.
    constexpr int kOut = -1, kIn = -2;
    LargeVector<int> renumbered = FilledWritten(n, kOut);
    int variables = 0, mostDegree = 0, kept = 0;
    for (int i = 0; i < n; ++i)
        if (state[i] == kVariable) {
            ++variables;
            mostDegree = std::max(mostDegree, buckets.Degree(i));
            renumbered[i] = kIn;
            // A leaf is the latest of one node at most.
            if (latest[i] >= 0) renumbered[latest[i]] = kIn, ++kept;
        }
    LargeVector<int> original;
    original.reserve(size_t(variables + kept));
    for (int i = 0; i < n; ++i)
        if (renumbered[i] == kIn) {
            renumbered[i] = int(original.size());
            original.push_back(i);
        }
    const int m = int(original.size());
    g.at = FilledWritten(m, 0);
    g.size = FilledWritten(m, 0);
    g.state = FilledWritten(m, kElement);
    g.elements = FilledWritten(m, 0);
    ResizeWritten(g.membersOf, m);
    for (int c = 0; c < m; ++c) {
        const int i = original[c];
        if (state[i] != kVariable) continue;
        g.state[c] = kVariable;
        g.at[c] = int(g.list.size());
        if (latest[i] >= 0) {
            const int e = renumbered[latest[i]];
            g.list.push_back(e);
            g.elements[c] = 1;
            g.membersOf[e] = {int(g.members.size()), 1};
            g.members.push_back(c);
        }
        for (int q = start[i]; q < start[i] + length[i]; ++q)
            if (state[adjacent[q]] == kVariable) g.list.push_back(renumbered[adjacent[q]]);
        g.size[c] = int(g.list.size()) - g.at[c];
    }
    g.members.reserve(g.members.size() + g.list.size() + size_t(m));
    // The variables' buckets as they stand, each in its order.
    DegreeBuckets left(m);
    std::vector<int> bucket;
    for (int degree = 0; degree <= mostDegree; ++degree) {
        bucket.clear();
        for (int i = buckets.Head(degree); i >= 0; i = buckets.Next(i)) bucket.push_back(i);
        for (size_t b = bucket.size(); b-- > 0;) left.Insert(renumbered[bucket[b]], degree);
    }
    const size_t peeled = order.size();
    EliminateQuotient(m, g, left, variables, order, &entries);
    for (size_t t = peeled; t < order.size(); ++t) order[t] = original[order[t]];
    return finish(entries);
}

}  // namespace ob7
