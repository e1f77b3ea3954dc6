/*
 * Walks a class table with an explicit stack in place of recursion. Each step takes the top
 * position, makes the base found there current, and leaves the places to continue from on the
 * stack.
 */
#include "runtime/class_hierarchy_iterator.h"

#include "platform/kit/base/type_id.h"

namespace lumo {

ClassHierarchyIterator::ClassHierarchyIterator(const Node* node) {
  if (node == nullptr) return;
  current_ = node->type_id();
  pending_.push(node + 1);
}

ClassHierarchyIterator& ClassHierarchyIterator::operator++() {
  current_ = nullptr;
  // Exhausted lists are popped until a base turns up. After the last class only list ends remain,
  // so one more step empties the stack and equals the end iterator.
  while (!pending_.empty() && current_ == nullptr) {
    const Node* position = pending_.top();
    pending_.pop();
    const Node* base = position->base();
    if (base == nullptr) continue;  // The end of a base list.
    current_ = base->type_id();
    pending_.push(position + 1);  // The next sibling.
    // Pushed last so that it is popped first: from D the walk takes B, then B's base A, and only
    // then C.
    pending_.push(base + 1);      // The base's own first base.
  }
  return *this;
}

ClassHierarchyIterator ClassHierarchyIterator::operator++(int) {
  ClassHierarchyIterator before = *this;
  ++*this;
  return before;
}

const unsigned& ClassHierarchyIterator::operator*() const {
  return current_ != nullptr ? *current_ : kInvalidTypeId;
}

bool ClassHierarchyIterator::operator==(
    const ClassHierarchyIterator& other) const {
  return pending_ == other.pending_;
}

bool ClassHierarchyIterator::operator!=(
    const ClassHierarchyIterator& other) const {
  return !(*this == other);
}

}  // namespace lumo
