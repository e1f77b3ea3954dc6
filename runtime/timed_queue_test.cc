#include "runtime/timed_queue.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

namespace lumo {

// Lets a test move the id counter close to its wrap.
template <typename T>
class TimedQueuePeer {
 public:
  static void SetLastId(TimedQueue<T>* queue, int last_id) {
    queue->last_id_ = last_id;
  }
  // The entries the queue holds memory for, queued or not.
  static size_t Capacity(const TimedQueue<T>& queue) {
    return queue.slots_.size();
  }
};

namespace {

using std::chrono::nanoseconds;

const Clock::time_point kT0(nanoseconds(1000));

std::vector<std::string> DrainAll(TimedQueue<std::string>* queue) {
  std::vector<std::string> out;
  // Availability is tested before each pop because an empty string from PopNextItem could be a
  // queued item as well as the nothing-due value.
  while (queue->IsItemAvailable(Clock::time_point::max()))
    out.push_back(queue->PopNextItem(Clock::time_point::max()));
  return out;
}

TEST(TimedQueue, EmptyQueueOffersNothing) {
  TimedQueue<std::string> queue;
  EXPECT_TRUE(queue.IsEmpty());
  EXPECT_FALSE(queue.IsItemAvailable(Clock::time_point::max()));
  EXPECT_EQ(queue.GetNextItemTime(), Clock::time_point::min());
  // Pins the empty result as a raw tick count too, so the marker stays the smallest 64-bit value
  // whatever time_point::min() is defined as.
  EXPECT_EQ(queue.GetNextItemTime().time_since_epoch().count(),
            std::numeric_limits<int64_t>::min());
  EXPECT_EQ(queue.PopNextItem(Clock::time_point::max()), "");
  EXPECT_FALSE(queue.Remove(1));
}

TEST(TimedQueue, HandsOutAnItemOnlyOnceItIsDue) {
  TimedQueue<std::string> queue;
  queue.PostAtTime("a", kT0);
  EXPECT_EQ(queue.GetNextItemTime(), kT0);

  // One nanosecond early, the pop must yield the default value and also leave the item queued; at
  // exactly the due time the item is available, since the bound is inclusive.
  EXPECT_FALSE(queue.IsItemAvailable(kT0 - nanoseconds(1)));
  EXPECT_EQ(queue.PopNextItem(kT0 - nanoseconds(1)), "");
  EXPECT_FALSE(queue.IsEmpty());

  EXPECT_TRUE(queue.IsItemAvailable(kT0));
  EXPECT_EQ(queue.PopNextItem(kT0), "a");
  EXPECT_TRUE(queue.IsEmpty());
}

TEST(TimedQueue, OrdersByDueTimeThenByPostingOrder) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, int>> posts;  // Item, due offset.
    std::vector<std::string> expected;
  };
  const Case kCases[] = {
      {"equal times keep posting order",
       {{"a", 5}, {"b", 5}, {"c", 5}},
       {"a", "b", "c"}},
      {"earlier time posted last comes first",
       {{"a", 5}, {"b", 5}, {"c", 5}, {"early", 1}},
       {"early", "a", "b", "c"}},
      {"later time posted first comes last",
       {{"late", 9}, {"a", 5}, {"b", 5}},
       {"a", "b", "late"}},
      {"interleaved",
       {{"x3", 3}, {"x1", 1}, {"y3", 3}, {"x2", 2}, {"y1", 1}},
       {"x1", "y1", "x2", "x3", "y3"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TimedQueue<std::string> queue;
    for (const auto& [item, offset] : c.posts)
      queue.PostAtTime(std::string(item), kT0 + nanoseconds(offset));
    EXPECT_EQ(DrainAll(&queue), c.expected);
  }
}

// A long mixed run of posts (mostly for the latest time, some earlier than
// everything queued), takes and removals against a plain sorted list.
TEST(TimedQueue, MatchesASortedListOverMixedPostsTakesAndRemovals) {
  struct Queued {
    Clock::time_point due;
    int id;
    int value;
  };
  std::vector<Queued> model;  // By due time, then posting order.
  TimedQueue<int> queue;
  std::mt19937 random(7);
  Clock::time_point now = kT0;
  for (int step = 1; step <= 20000; ++step) {
    const unsigned op = random() % 8;
    if (op < 4) {
      const Clock::time_point due =
          now + nanoseconds(static_cast<int>(random() % 50) - 10);
      const int id = queue.PostAtTime(int{step}, due);
      model.insert(std::upper_bound(model.begin(), model.end(), due,
                                    [](Clock::time_point t, const Queued& q) {
                                      return t < q.due;
                                    }),
                   Queued{due, id, step});
    } else if (op < 7) {
      now += nanoseconds(random() % 5);
      while (!model.empty() && model.front().due <= now) {
        ASSERT_EQ(queue.PopNextItem(now), model.front().value);
        model.erase(model.begin());
      }
      ASSERT_FALSE(queue.IsItemAvailable(now));
    } else if (!model.empty()) {
      const auto victim = model.begin() + random() % model.size();
      ASSERT_TRUE(queue.Remove(victim->id));
      model.erase(victim);
    }
    ASSERT_EQ(queue.IsEmpty(), model.empty());
    ASSERT_EQ(queue.GetNextItemTime(),
              model.empty() ? Clock::time_point::min() : model.front().due);
  }
}

TEST(TimedQueue, IdsKeepGrowingAcrossClearAndRemove) {
  TimedQueue<std::string> queue;
  EXPECT_EQ(queue.PostAtTime("a", kT0), 1);
  EXPECT_EQ(queue.PostAtTime("b", kT0), 2);
  EXPECT_EQ(queue.PostAtTime("c", kT0), 3);
  // Clear drops the items but not the counter, so the next id is 4 rather than 1.
  queue.Clear();
  EXPECT_TRUE(queue.IsEmpty());
  EXPECT_EQ(queue.PostAtTime("d", kT0), 4);
  EXPECT_TRUE(queue.Remove(4));
  EXPECT_EQ(queue.PostAtTime("e", kT0), 5);
}

TEST(TimedQueue, RemoveTakesOutExactlyTheNamedItem) {
  TimedQueue<std::string> queue;
  // All three share one due time, so only the id can single out b, and the survivors must keep
  // their order.
  queue.PostAtTime("a", kT0);
  const int b = queue.PostAtTime("b", kT0);
  queue.PostAtTime("c", kT0);

  EXPECT_FALSE(queue.Remove(0));
  EXPECT_TRUE(queue.Remove(b));
  EXPECT_FALSE(queue.Remove(b));
  EXPECT_FALSE(queue.Remove(42));
  EXPECT_EQ(DrainAll(&queue), (std::vector<std::string>{"a", "c"}));
}

TEST(TimedQueue, IdCounterWrapsPastZeroAndSkipsLiveIds) {
  TimedQueue<std::string> queue;
  EXPECT_EQ(queue.PostAtTime("one", kT0), 1);
  EXPECT_EQ(queue.PostAtTime("two", kT0), 2);
  constexpr int kMax = std::numeric_limits<int>::max();
  // The counter stores the last id handed out, so the next post gets the largest int and the one
  // after it wraps.
  TimedQueuePeer<std::string>::SetLastId(&queue, kMax - 1);

  EXPECT_EQ(queue.PostAtTime("max", kT0), kMax);
  // 1 and 2 are still queued, so the wrapped counter goes on at 3.
  EXPECT_EQ(queue.PostAtTime("wrapped", kT0), 3);
  EXPECT_TRUE(queue.Remove(1));
  // Freeing id 1 does not pull the counter back; it moves on from 3 to 4, and 1 is reused only
  // after another wrap.
  EXPECT_EQ(queue.PostAtTime("next", kT0), 4);

  TimedQueuePeer<std::string>::SetLastId(&queue, kMax);
  // 1 is free again; 2, 3 and 4 are live.
  EXPECT_EQ(queue.PostAtTime("again", kT0), 1);
  EXPECT_EQ(queue.PostAtTime("and again", kT0), 5);
}

TEST(TimedQueue, MovesMoveOnlyItemsInAndOut) {
  TimedQueue<std::unique_ptr<int>> queue;
  // A move-only item turns any copy inside the queue's post or take path into a compile error.
  queue.PostAtTime(std::make_unique<int>(7), kT0);
  std::unique_ptr<int> out = queue.PopNextItem(kT0);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(*out, 7);
  EXPECT_EQ(queue.PopNextItem(kT0), nullptr);
}

// A counted handle whose move copies, as a moved-from small function object
// keeps its target with some standard libraries: whatever a move leaves
// behind still holds a reference.
class CopyOnMove {
 public:
  CopyOnMove() = default;
  explicit CopyOnMove(std::shared_ptr<int> token) : token_(std::move(token)) {}
  CopyOnMove(const CopyOnMove&) = default;
  // Copies on purpose.  NOLINTNEXTLINE(performance-move-constructor-init)
  CopyOnMove(CopyOnMove&& other) noexcept : token_(other.token_) {}
  CopyOnMove& operator=(const CopyOnMove&) = default;
  CopyOnMove& operator=(CopyOnMove&& other) noexcept {
    token_ = other.token_;
    return *this;
  }
  ~CopyOnMove() = default;

 private:
  std::shared_ptr<int> token_;
};

TEST(TimedQueue, KeepsNoReferenceToAnItemThatLeft) {
  struct Case {
    const char* name;
    // Takes the item `id` out; returns what the caller holds of it.
    std::function<std::vector<CopyOnMove>(TimedQueue<CopyOnMove>*, int id)>
        take;
    long references_held;  // To the token, beside the test's own.
  };
  const Case kCases[] = {
      {"popped",
       [](TimedQueue<CopyOnMove>* queue, int) {
         return std::vector<CopyOnMove>{queue->PopNextItem(kT0)};
       },
       1},
      {"taken by id",
       [](TimedQueue<CopyOnMove>* queue, int id) {
         CopyOnMove out;
         EXPECT_TRUE(queue->TakeItem(id, &out));
         return std::vector<CopyOnMove>{out};
       },
       1},
      {"all taken",
       [](TimedQueue<CopyOnMove>* queue, int) {
         std::vector<CopyOnMove> out;
         queue->TakeAll(&out);
         return out;
       },
       1},
      {"removed",
       [](TimedQueue<CopyOnMove>* queue, int id) {
         EXPECT_TRUE(queue->Remove(id));
         return std::vector<CopyOnMove>{};
       },
       0},
      {"cleared",
       [](TimedQueue<CopyOnMove>* queue, int) {
         queue->Clear();
         return std::vector<CopyOnMove>{};
       },
       0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto token = std::make_shared<int>(0);
    TimedQueue<CopyOnMove> queue;
    // A later item keeps the queue from emptying, which would hide leftovers.
    queue.PostAtTime(CopyOnMove(), kT0 + nanoseconds(1));
    const int id = queue.PostAtTime(CopyOnMove(token), kT0);
    std::vector<CopyOnMove> held = c.take(&queue, id);
    EXPECT_EQ(token.use_count(), 1 + c.references_held);
    held.clear();
    EXPECT_EQ(token.use_count(), 1);
  }
}

// Posts `item` due at kT0 plus `offset` ns from an object kept at the end of
// `posted_from`, which then shows what the post left in it.
void PostFrom(TimedQueue<CopyOnMove>* queue,
              std::vector<CopyOnMove>* posted_from, const CopyOnMove& item,
              int offset) {
  posted_from->push_back(item);
  queue->PostAtTime(std::move(posted_from->back()), kT0 + nanoseconds(offset));
}

// However the queue moves an item to make room, grow or close a gap, it
// holds the item in one slot alone, and every object posted from is left
// holding nothing: each move leaves a copy behind here, as a moved-from small
// function object does with some standard libraries.
TEST(TimedQueue, HoldsEachItemOnceWhateverMovesIt) {
  struct Case {
    const char* name;
    // Posts `item` among others so that the queue moves it.
    void (*arrange)(TimedQueue<CopyOnMove>* queue,
                    std::vector<CopyOnMove>* posted_from,
                    const CopyOnMove& item);
  };
  const Case kCases[] = {
      {"shifted towards the back by an earlier post",
       [](TimedQueue<CopyOnMove>* queue, std::vector<CopyOnMove>* posted_from,
          const CopyOnMove& item) {
         PostFrom(queue, posted_from, item, 10);
         PostFrom(queue, posted_from, CopyOnMove(), 1);
       }},
      {"shifted towards the front by a later post",
       [](TimedQueue<CopyOnMove>* queue, std::vector<CopyOnMove>* posted_from,
          const CopyOnMove& item) {
         PostFrom(queue, posted_from, item, 1);
         for (int i = 0; i < 3; ++i)
           PostFrom(queue, posted_from, CopyOnMove(), 9);
         PostFrom(queue, posted_from, CopyOnMove(), 2);
       }},
      {"moved to a larger ring",
       [](TimedQueue<CopyOnMove>* queue, std::vector<CopyOnMove>* posted_from,
          const CopyOnMove& item) {
         PostFrom(queue, posted_from, item, 1);
         for (int i = 0; i < 100; ++i)
           PostFrom(queue, posted_from, CopyOnMove(), 9);
       }},
      {"moved to close the gap of a removed item",
       [](TimedQueue<CopyOnMove>* queue, std::vector<CopyOnMove>* posted_from,
          const CopyOnMove& item) {
         for (int i = 0; i < 3; ++i)
           PostFrom(queue, posted_from, CopyOnMove(), 1);
         PostFrom(queue, posted_from, CopyOnMove(), 5);
         const int removed =
             queue->PostAtTime(CopyOnMove(), kT0 + nanoseconds(6));
         PostFrom(queue, posted_from, item, 9);
         // Nearer the back: the later entries close the gap.
         EXPECT_TRUE(queue->Remove(removed));
         // Into the slot that the item left.
         PostFrom(queue, posted_from, CopyOnMove(), 10);
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto token = std::make_shared<int>(0);
    TimedQueue<CopyOnMove> queue;
    std::vector<CopyOnMove> posted_from;
    c.arrange(&queue, &posted_from, CopyOnMove(token));
    EXPECT_EQ(token.use_count(), 2);  // The test's and the queue's.
    queue.Clear();
    EXPECT_EQ(token.use_count(), 1);
  }
}

// One item far ahead and two that repost themselves: most posts go in front
// of the far one, never at the back.
TEST(TimedQueue, HoldsMemoryInProportionToItsQueuedItems) {
  TimedQueue<int> queue;
  queue.PostAtTime(0, kT0 + std::chrono::hours(1));
  Clock::time_point now = kT0;
  queue.PostAtTime(1, now);
  queue.PostAtTime(2, now);
  for (int run = 0; run < 200000; ++run) {
    const int item = queue.PopNextItem(now);
    ASSERT_NE(item, 0);
    now += nanoseconds(1);
    queue.PostAtTime(int{item}, now);
  }
  EXPECT_LE(TimedQueuePeer<int>::Capacity(queue), 256u);
}

TEST(TimedQueue, EventCallInstanceReturnsTypeZeroWhenNothingIsDue) {
  using Call = std::pair<unsigned, std::function<void(int*)>>;
  TimedQueue<Call> queue;
  queue.PostAtTime(Call(7, [](int*) {}), kT0);
  // A value-initialised pair has a zero number and an empty function, so either half tells a
  // caller that nothing was due. The call itself stays queued for the later pop.
  Call none = queue.PopNextItem(kT0 - nanoseconds(1));
  EXPECT_EQ(none.first, 0u);
  EXPECT_FALSE(none.second);
  Call due = queue.PopNextItem(kT0);
  EXPECT_EQ(due.first, 7u);
  EXPECT_TRUE(due.second);
}

}  // namespace
}  // namespace lumo
