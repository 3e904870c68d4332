/*
 * Creates a list row with its title only; the address stays nullopt, not empty, until setURL is
 * called.
 */
#include "store/SalesSiteNode.h"

SalesSiteNode::SalesSiteNode(const QString& title)
{
    setNodeTitle(title);
}
