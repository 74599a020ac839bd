#include "rig/BoxTree.h"

#include <algorithm>

namespace {

using Centres = QList<std::array<double, 3>>;

// Splits items [first, first + count) at the median centre along the widest axis of their
// centres; a balanced split keeps the depth below the search stack's size.
int buildNode(BoxTree& tree, const QList<Box>& boxes, const Centres& centreOf, int first, int count, int leafSize)
{
    const int index = int(tree.nodes.size());
    tree.nodes.append(BoxTree::Node{});
    if (count <= leafSize) {
        Box bounds = boxes[tree.items[first]];
        for (int k = first + 1; k < first + count; ++k)
            bounds = boxAround(bounds, boxes[tree.items[k]]);
        tree.nodes[index].box = bounds;
        tree.nodes[index].first = first;
        tree.nodes[index].count = count;
        return index;
    }
    Box centres{centreOf[tree.items[first]], centreOf[tree.items[first]]};
    for (int k = first + 1; k < first + count; ++k)
        centres = boxAround(centres, Box{centreOf[tree.items[k]], centreOf[tree.items[k]]});
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (centres.hi[k] - centres.lo[k] > centres.hi[axis] - centres.lo[axis])
            axis = k;
    const int half = count / 2;
    int* begin = tree.items.data() + first;
    std::nth_element(begin, begin + half, begin + count, [&](int left, int right) {
        return centreOf[left][axis] < centreOf[right][axis];
    });
    buildNode(tree, boxes, centreOf, first, half, leafSize);
    const int second = buildNode(tree, boxes, centreOf, first + half, count - half, leafSize);
    // An inner box from its children's: each item's box is read once, in its leaf.
    tree.nodes[index].box = boxAround(tree.nodes[index + 1].box, tree.nodes[second].box);
    tree.nodes[index].second = second;
    return index;
}

} // namespace

BoxTree buildBoxTree(const QList<Box>& boxes, int leafSize)
{
    BoxTree tree;
    tree.items.resize(boxes.size());
    Centres centres(boxes.size());
    for (int k = 0; k < int(boxes.size()); ++k) {
        tree.items[k] = k;
        for (int axis = 0; axis < 3; ++axis)
            centres[k][axis] = boxes[k].lo[axis] + boxes[k].hi[axis];
    }
    tree.nodes.reserve(2 * boxes.size() / std::max(1, leafSize) + 1);
    if (!boxes.isEmpty())
        buildNode(tree, boxes, centres, 0, int(boxes.size()), leafSize);
    return tree;
}
