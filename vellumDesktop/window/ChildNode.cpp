/*
 * Replaces the default title set by BaseNode, even with an empty one.
 */
#include "window/ChildNode.h"

ChildNode::ChildNode(const QString& title)
{
    setNodeTitle(title);
}
