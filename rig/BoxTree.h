#pragma once

#include <QList>

#include <array>

// An axis-aligned box in double precision: float coordinates convert exactly, so a box
// built from float data bounds that data without rounding.
struct Box {
    std::array<double, 3> lo{};
    std::array<double, 3> hi{};
};

// Bounding-volume hierarchy over items given by their boxes. Nodes are stored depth first: an
// inner node's first child follows it, its second child is at `second`; a leaf lists `count`
// entries of `items` from `first`.
struct BoxTree {
    struct Node {
        Box box;
        int first = 0;
        int count = 0;
        int second = 0;
    };
    QList<Node> nodes;
    QList<int> items;
};

BoxTree buildBoxTree(const QList<Box>& boxes, int leafSize);

inline Box boxAround(const Box& first, const Box& second)
{
    Box out;
    for (int axis = 0; axis < 3; ++axis) {
        out.lo[axis] = first.lo[axis] < second.lo[axis] ? first.lo[axis] : second.lo[axis];
        out.hi[axis] = first.hi[axis] > second.hi[axis] ? first.hi[axis] : second.hi[axis];
    }
    return out;
}

inline double boxDistanceSquared(const Box& box, const std::array<double, 3>& point)
{
    double sum = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const double below = box.lo[axis] - point[axis];
        const double above = point[axis] - box.hi[axis];
        const double gap = below > 0 ? below : above > 0 ? above : 0;
        sum += gap * gap;
    }
    return sum;
}

// Visits the leaves nearer nodes first. prune(node, squared distance from point to the node's
// box) decides whether a node can be skipped; it is asked again, with the current best, just
// before a node is opened. visit(k) is called for every position k in `items` of every opened
// leaf.
template <class Prune, class Visit>
void searchBoxTree(const BoxTree& tree, const std::array<double, 3>& point, Prune prune, Visit visit)
{
    if (tree.nodes.isEmpty())
        return;
    struct Pending {
        int node;
        double distanceSquared;
    };
    Pending stack[128];
    int depth = 0;
    stack[depth++] = {0, boxDistanceSquared(tree.nodes[0].box, point)};
    while (depth > 0) {
        const Pending top = stack[--depth];
        if (prune(top.node, top.distanceSquared))
            continue;
        const BoxTree::Node& node = tree.nodes[top.node];
        if (node.count > 0) {
            for (int k = node.first; k < node.first + node.count; ++k)
                visit(k);
            continue;
        }
        const Pending near{top.node + 1, boxDistanceSquared(tree.nodes[top.node + 1].box, point)};
        const Pending far{node.second, boxDistanceSquared(tree.nodes[node.second].box, point)};
        if (near.distanceSquared <= far.distanceSquared) {
            stack[depth++] = far;
            stack[depth++] = near;
        } else {
            stack[depth++] = near;
            stack[depth++] = far;
        }
    }
}
