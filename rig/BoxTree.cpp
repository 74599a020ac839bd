#include "rig/BoxTree.h"

#include <algorithm>

namespace {

double centre(const Box& box, int axis) { return box.lo[axis] + box.hi[axis]; }

// Splits items [first, first + count) at the median centre along the widest axis of their
// centres; a balanced split keeps the depth below the search stack's size.
int buildNode(BoxTree& tree, const QList<Box>& boxes, int first, int count, int leafSize)
{
    const int index = int(tree.nodes.size());
    tree.nodes.append(BoxTree::Node{});
    Box bounds = boxes[tree.items[first]];
    Box centres{{centre(bounds, 0), centre(bounds, 1), centre(bounds, 2)},
                {centre(bounds, 0), centre(bounds, 1), centre(bounds, 2)}};
    for (int k = first + 1; k < first + count; ++k) {
        const Box& box = boxes[tree.items[k]];
        bounds = boxAround(bounds, box);
        for (int axis = 0; axis < 3; ++axis) {
            centres.lo[axis] = std::min(centres.lo[axis], centre(box, axis));
            centres.hi[axis] = std::max(centres.hi[axis], centre(box, axis));
        }
    }
    tree.nodes[index].box = bounds;
    if (count <= leafSize) {
        tree.nodes[index].first = first;
        tree.nodes[index].count = count;
        return index;
    }
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (centres.hi[k] - centres.lo[k] > centres.hi[axis] - centres.lo[axis])
            axis = k;
    const int half = count / 2;
    int* begin = tree.items.data() + first;
    std::nth_element(begin, begin + half, begin + count, [&](int left, int right) {
        return centre(boxes[left], axis) < centre(boxes[right], axis);
    });
    buildNode(tree, boxes, first, half, leafSize);
    const int second = buildNode(tree, boxes, first + half, count - half, leafSize);
    tree.nodes[index].second = second;
    return index;
}

} // namespace

Box boxAround(const Box& first, const Box& second)
{
    Box out;
    for (int axis = 0; axis < 3; ++axis) {
        out.lo[axis] = std::min(first.lo[axis], second.lo[axis]);
        out.hi[axis] = std::max(first.hi[axis], second.hi[axis]);
    }
    return out;
}

double boxDistanceSquared(const Box& box, const std::array<double, 3>& point)
{
    double sum = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const double below = box.lo[axis] - point[axis];
        const double above = point[axis] - box.hi[axis];
        const double gap = std::max({below, above, 0.0});
        sum += gap * gap;
    }
    return sum;
}

BoxTree buildBoxTree(const QList<Box>& boxes, int leafSize)
{
    BoxTree tree;
    tree.items.resize(boxes.size());
    for (int k = 0; k < int(boxes.size()); ++k)
        tree.items[k] = k;
    if (!boxes.isEmpty())
        buildNode(tree, boxes, 0, int(boxes.size()), leafSize);
    return tree;
}
