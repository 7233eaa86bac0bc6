// The approximate minimum degree order on graphs whose best orders are known: paths, trees
// and stars have orders without fill, a grid's fill stays near that of nested dissection,
// and a node joined to nearly everything goes last. The fill is counted by eliminating the
// graph as it stands, independently of the order's own bookkeeping.

#include "sim/engine/min_degree_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace ob7 {
namespace {

struct Graph {
    int n = 0;
    std::vector<std::pair<int, int>> edges;
};

std::vector<int> Order(const Graph& g) {
    std::vector<std::vector<int>> adj(g.n);
    for (auto [a, b] : g.edges) {
        adj[a].push_back(b);
        adj[b].push_back(a);
    }
    LargeVector<int> start(g.n + 1, 0), length(g.n), adjacent;
    for (int i = 0; i < g.n; ++i) {
        start[i] = int(adjacent.size());
        length[i] = int(adj[i].size());
        adjacent.insert(adjacent.end(), adj[i].begin(), adj[i].end());
    }
    start[g.n] = int(adjacent.size());
    size_t entries = 0;
    const LargeVector<int> ordered = MinimumDegreeOrder(g.n, start, length, adjacent, &entries);
    std::vector<int> order(ordered.begin(), ordered.end()), sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < g.n; ++i) EXPECT_EQ(sorted[i], i) << "a permutation";
    return order;
}

// Edges the elimination in `order` adds.
long Fill(const Graph& g, const std::vector<int>& order) {
    std::vector<std::set<int>> adj(g.n);
    for (auto [a, b] : g.edges) {
        adj[a].insert(b);
        adj[b].insert(a);
    }
    long fill = 0;
    std::vector<bool> gone(g.n, false);
    for (int p : order) {
        gone[p] = true;
        std::vector<int> left;
        for (int v : adj[p])
            if (!gone[v]) left.push_back(v);
        for (size_t i = 0; i < left.size(); ++i)
            for (size_t j = i + 1; j < left.size(); ++j)
                if (adj[left[i]].insert(left[j]).second) {
                    adj[left[j]].insert(left[i]);
                    ++fill;
                }
    }
    return fill;
}

Graph Path(int n, std::mt19937& rng) {
    std::vector<int> label(n);
    for (int i = 0; i < n; ++i) label[i] = i;
    std::shuffle(label.begin(), label.end(), rng);
    Graph g{n, {}};
    for (int i = 0; i + 1 < n; ++i) g.edges.emplace_back(label[i], label[i + 1]);
    return g;
}

Graph Tree(int n, std::mt19937& rng) {
    Graph g{n, {}};
    for (int i = 1; i < n; ++i) g.edges.emplace_back(i, std::uniform_int_distribution<int>(0, i - 1)(rng));
    return g;
}

Graph Grid(int k) {
    Graph g{k * k, {}};
    for (int y = 0; y < k; ++y)
        for (int x = 0; x < k; ++x) {
            if (x + 1 < k) g.edges.emplace_back(y * k + x, y * k + x + 1);
            if (y + 1 < k) g.edges.emplace_back(y * k + x, (y + 1) * k + x);
        }
    return g;
}

TEST(MinimumDegreeOrder, PathsTreesAndStarsWithoutFill) {
    std::mt19937 rng(11);
    std::vector<Graph> graphs;
    for (int n : {1, 2, 3, 50, 400}) graphs.push_back(Path(n, rng));
    for (int n : {5, 60, 500}) graphs.push_back(Tree(n, rng));
    Graph star{30, {}};
    for (int i = 1; i < 30; ++i) star.edges.emplace_back(0, i);
    graphs.push_back(star);
    for (size_t c = 0; c < graphs.size(); ++c) EXPECT_EQ(Fill(graphs[c], Order(graphs[c])), 0) << "graph " << c;
}

// A k x k grid: nested dissection's fill grows as k^2 log k; the natural (banded) order's
// as k^3. The bounds sit between: about a third of the banded order's at k = 30.
TEST(MinimumDegreeOrder, GridFillStaysFarBelowTheBandedOrders) {
    for (int k : {10, 30}) {
        const Graph g = Grid(k);
        std::vector<int> natural(g.n);
        for (int i = 0; i < g.n; ++i) natural[i] = i;
        const long banded = Fill(g, natural), ours = Fill(g, Order(g));
        EXPECT_LT(ours, banded * (k == 10 ? 7 : 4) / 10) << k << " x " << k;
    }
}

// A rail joined to every node of a ladder is ordered last: first, it would join every
// node to every other.
TEST(MinimumDegreeOrder, NodeJoinedToNearlyAllGoesLast) {
    const int n = 400;
    Graph g{n, {}};
    for (int i = 1; i + 1 < n; ++i) g.edges.emplace_back(i, i + 1);
    for (int i = 1; i < n; ++i) g.edges.emplace_back(0, i);
    const std::vector<int> order = Order(g);
    EXPECT_EQ(order.back(), 0);
    EXPECT_EQ(Fill(g, order), 0);
}

}  // namespace
}  // namespace ob7
