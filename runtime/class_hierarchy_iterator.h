// Walks the type ids of a class and of all its base classes, from static
// tables that describe the hierarchy.
//
// Each class is described by an array of Nodes: the address of its type id,
// then the arrays of its direct bases, left to right, then nullptr.
//
//   unsigned a_id = GetUniqueTypeId(), b_id = ..., c_id = ..., d_id = ...;
//   const ClassHierarchyIterator::Node kA[] = {&a_id, nullptr};
//   const ClassHierarchyIterator::Node kB[] = {&b_id, kA, nullptr};
//   const ClassHierarchyIterator::Node kC[] = {&c_id, kA, nullptr};
//   const ClassHierarchyIterator::Node kD[] = {&d_id, kB, kC, nullptr};
//
//   const ClassHierarchyIterator end(nullptr);
//   for (ClassHierarchyIterator it(kD); it != end; ++it) Use(*it);
//   // d_id, b_id, a_id, c_id, a_id
//
// The walk is depth first, pre-order, left to right. Nothing records visited
// classes: a base reached on two paths is visited on each.
#ifndef RUNTIME_CLASS_HIERARCHY_ITERATOR_H_
#define RUNTIME_CLASS_HIERARCHY_ITERATOR_H_

#include <cstddef>
#include <deque>
#include <stack>

namespace lumo {

// A forward iterator over type ids. The end iterator is the one built from a
// null Node pointer; an iterator equals it once every base list is consumed.
// Thread safety: an iterator is a value; the tables it reads must stay alive
// and unchanged while it is used.
class ClassHierarchyIterator {
 public:
  // One pointer-sized word of a class's table: the address of its type id
  // (first word), the table of a direct base, or the null end of the list.
  class Node {
   public:
    constexpr Node(const unsigned* type_id)  // NOLINT: table entries convert.
        : word_(type_id) {}
    constexpr Node(const Node* base)  // NOLINT: table entries convert.
        : word_(base) {}
    constexpr Node(std::nullptr_t)  // NOLINT: table entries convert.
        : word_(nullptr) {}

    // The word read as the first word of a table.
    const unsigned* type_id() const {
      return static_cast<const unsigned*>(word_);
    }
    // The word read as an entry of a base list; null at the end of the list.
    const Node* base() const { return static_cast<const Node*>(word_); }

   private:
    const void* word_;
  };

  // Starts at the class of `node`, or builds the end iterator if it is null.
  explicit ClassHierarchyIterator(const Node* node);

  // Steps to the next class of the walk.
  ClassHierarchyIterator& operator++();
  ClassHierarchyIterator operator++(int);

  // Returns the current class's type id, or kInvalidTypeId at the end.
  const unsigned& operator*() const;

  // Returns true iff both iterators have the same base-list positions
  // pending, in the same order; the current type ids are not compared.
  bool operator==(const ClassHierarchyIterator& other) const;
  bool operator!=(const ClassHierarchyIterator& other) const;

 private:
  // Positions inside tables, each at the next base to visit in its list.
  std::stack<const Node*, std::deque<const Node*>> pending_;
  const unsigned* current_ = nullptr;  // Null when there is none.
};

}  // namespace lumo

#endif  // RUNTIME_CLASS_HIERARCHY_ITERATOR_H_
