#pragma once
// Internal: the queue of nodes and components marked for destruction this frame.
namespace engine {
class Node;
class Component;
namespace detail {
void QueueDestroy(Node* n);
void QueueDestroy(Component* c);
}  // namespace detail
}  // namespace engine
