#pragma once
// A fill-reducing elimination order of a symmetric pattern by approximate minimum degree.
// The graph is eliminated in quotient form: each eliminated node becomes an element standing
// for the clique its elimination makes, so the work follows the factor's size, not its
// square. A node's degree is bounded from above (its neighbours, its new element and what
// its other elements add beyond that one) rather than counted.

#include <cstddef>

#include "sim/engine/large_blocks.h"

namespace ob7 {

// The nodes 0..n-1 in elimination order. Node i's neighbours are adjacent[start[i] ..
// start[i] + length[i]), each pair listed both ways, no node its own neighbour, none twice.
// Nodes with very many neighbours (a supply rail) come last, so that they do not make
// every element they meet as large as themselves. The three arrays are used as work space.
// *factorEntries: how many entries off the diagonal a symmetric factorisation in that order
// has (both triangles), at least.
LargeVector<int> MinimumDegreeOrder(int n, LargeVector<int> start, LargeVector<int> length,
                                    LargeVector<int> adjacent, size_t* factorEntries);

}  // namespace ob7
