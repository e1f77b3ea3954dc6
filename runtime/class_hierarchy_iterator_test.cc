/*
 * Checks the order in which a ClassHierarchyIterator visits a class and its bases, and how a walk
 * that has run out compares and reads. The graphs are hand-built tables: the address of a type id,
 * then the tables of the direct bases, then a null that ends the list.
 */
#include "runtime/class_hierarchy_iterator.h"

#include <vector>

#include "gtest/gtest.h"
#include "platform/kit/base/type_id.h"

namespace lumo {
namespace {

using Node = ClassHierarchyIterator::Node;

unsigned a_id = 11, b_id = 12, c_id = 13, d_id = 14, e_id = 15;

// A; B : A; C : A; D : B, C (a diamond); E : D, A.
const Node kA[] = {&a_id, nullptr};
const Node kB[] = {&b_id, kA, nullptr};
const Node kC[] = {&c_id, kA, nullptr};
const Node kD[] = {&d_id, kB, kC, nullptr};
// A is reached three times here, through B, through C and directly. The walk keeps such repeats,
// so 11 appears three times for this node.
const Node kE[] = {&e_id, kD, kA, nullptr};

std::vector<unsigned> Walk(const Node* node) {
  std::vector<unsigned> ids;
  const ClassHierarchyIterator end(nullptr);
  for (ClassHierarchyIterator it(node); it != end; ++it) ids.push_back(*it);
  return ids;
}

TEST(ClassHierarchyIterator, WalksBasesDepthFirstLeftToRight) {
  struct Case {
    const char* name;
    const Node* node;
    std::vector<unsigned> expected;
  };
  const Case kCases[] = {
      {"no bases", kA, {11}},
      {"one base", kB, {12, 11}},
      {"diamond", kD, {14, 12, 11, 13, 11}},
      {"diamond and a repeated base", kE, {15, 14, 12, 11, 13, 11, 11}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Walk(c.node), c.expected);
  }
}

TEST(ClassHierarchyIterator, EndGivesTheInvalidIdAndEqualsEveryExhaustedWalk) {
  const ClassHierarchyIterator end(nullptr);
  EXPECT_EQ(*end, kInvalidTypeId);

  ClassHierarchyIterator a(kA);
  ClassHierarchyIterator b(kB);
  EXPECT_NE(a, end);
  EXPECT_NE(a, b);
  ++a;
  // B needs two steps to run out, one to A and one past it, where A needed just one.
  ++b;
  ++b;
  EXPECT_EQ(a, end);
  EXPECT_EQ(a, b);
  EXPECT_EQ(*a, kInvalidTypeId);
  ++a;  // Past the end stays at the end.
  EXPECT_EQ(a, end);
}

TEST(ClassHierarchyIterator, PostfixIncrementReturnsThePreviousPosition) {
  ClassHierarchyIterator it(kB);
  ClassHierarchyIterator before = it++;
  EXPECT_EQ(*before, b_id);
  EXPECT_EQ(*it, a_id);
  ClassHierarchyIterator copy(it);
  EXPECT_EQ(copy, it);
  EXPECT_EQ(*copy, a_id);
}

}  // namespace
}  // namespace lumo
