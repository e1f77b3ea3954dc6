// A time-ordered queue of items, the store under the task loop and the event
// manager.
//
//   TimedQueue<Task> queue;                     // caller holds its own lock
//   int id = queue.PostAtTime(std::move(task), Clock::now());
//   if (queue.IsItemAvailable(now)) Task due = queue.PopNextItem(now);
//
// Items come out earliest due time first; items with equal due times come out
// in posting order. Every post gets an id that no queued item holds (ids run
// 1, 2, 3 ... and start again at 1 after the largest int), so a queued item
// can be removed by id.
#ifndef RUNTIME_TIMED_QUEUE_H_
#define RUNTIME_TIMED_QUEUE_H_

#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

#include "platform/kit/base/clock.h"

namespace lumo {

template <typename T>
class TimedQueuePeer;

// Holds items of type T, each with a due time and an id, and hands them out
// earliest first. The entries sit in due-time order in a ring of slots. A
// post for the latest due time and the take of the earliest item are
// amortised constant time and allocate nothing while the queue stays near its
// working size; a post for an earlier time finds its place by binary search
// and moves the entries on its shorter side; Remove is linear. Memory follows
// the number of queued items: the ring doubles when full and halves when it
// has stayed less than a quarter full for a while. An item that leaves the
// queue leaves nothing of itself behind: its slot is reset at once. Entries
// that make room or close a gap are moved, and whatever a move leaves behind
// is overwritten or reset before the call returns, so every queued item is
// held by its own slot alone, whatever a moved-from T keeps.
// REQUIRES: T is default-constructible, and T() holds nothing.
// Thread safety: none. The owner locks around every call and decides when to
// wait; the queue itself never blocks.
template <typename T>
class TimedQueue {
 public:
  TimedQueue() = default;
  TimedQueue(const TimedQueue&) = delete;
  TimedQueue& operator=(const TimedQueue&) = delete;

  // Queues `item` for `due_time` and returns its id. Ids are positive and
  // grow by one per post; after 2^31 - 1 posts they start again at 1,
  // skipping ids still queued. Never returns 0. Swaps the item out: `item`
  // is left holding T(), so nothing of it stays with the caller.
  int PostAtTime(T&& item, Clock::time_point due_time) {
    const int id = NextId();
    PostWithId(std::move(item), due_time, id);
    return id;
  }

  // Queues `item` for `due_time` under `id`, for an owner that hands out the
  // ids itself (a queue takes its ids from PostAtTime or from its owner,
  // never from both). Swaps the item out: `item` is left holding T().
  // REQUIRES: id > 0 and no queued item has it.
  void PostWithId(T&& item, Clock::time_point due_time, int id) {
    if (count_ == slots_.size()) Resize(std::max(kMinSlots, 2 * count_));
    // Behind every entry due no later than it: equal due times keep their
    // posting order.
    size_t place = count_;
    if (count_ > 0 && At(count_ - 1).due_time > due_time) {
      size_t low = 0;
      size_t high = count_ - 1;  // At(high) is due later than `due_time`.
      while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (At(mid).due_time > due_time) {
          high = mid;
        } else {
          low = mid + 1;
        }
      }
      place = low;
    }
    if (place < count_ / 2) {
      // Opens the slot by moving the earlier entries one towards the front.
      head_ = (head_ + mask_) & mask_;
      for (size_t i = 0; i < place; ++i) At(i) = std::move(At(i + 1));
    } else {
      for (size_t i = count_; i > place; --i) At(i) = std::move(At(i - 1));
    }
    ItemEntry& entry = At(place);
    // Each move above overwrote the entry moved before it, except this one,
    // which still holds what a move leaves behind: a copy, for a small
    // function object with some standard libraries. Reset, so that `item`
    // takes T() and not a copy of a queued item.
    entry.item = T();
    entry.due_time = due_time;
    entry.id = id;
    using std::swap;
    swap(entry.item, item);  // `item` takes the reset slot's T().
    ++count_;
  }

  // Returns the first id after `id`, counting from the largest int on at 1,
  // that no queued item holds; linear in the queued items. For an owner that
  // hands out ids once its own counter has wrapped.
  // REQUIRES: fewer items are queued than there are positive ints.
  int NextFreeId(int id) const {
    do {
      id = id == std::numeric_limits<int>::max() ? 1 : id + 1;
    } while (Find(id) != count_);
    return id;
  }

  // Returns true iff an item is due at or before `now`.
  bool IsItemAvailable(Clock::time_point now) const {
    return count_ > 0 && At(0).due_time <= now;
  }

  // Returns the earliest due time, or the minimum time point when empty.
  Clock::time_point GetNextItemTime() const {
    return count_ == 0 ? Clock::time_point::min() : At(0).due_time;
  }

  // Takes out and returns the earliest item if it is due at `now`; otherwise
  // returns a value-initialised T and leaves the queue as it is.
  T PopNextItem(Clock::time_point now) {
    T item{};
    if (!IsItemAvailable(now)) return item;
    // Swapped out rather than moved: a move may leave a copy behind (a
    // moved-from small function object keeps its target with some standard
    // libraries), and nothing of the item may stay in the queue.
    using std::swap;
    swap(item, At(0).item);
    head_ = (head_ + 1) & mask_;
    --count_;
    ShrinkIfSparse();
    return item;
  }

  // Removes and destroys the queued item with id `id`. Returns false iff `id`
  // is 0 or no queued item has it.
  bool Remove(int id) {
    T removed{};
    return TakeItem(id, &removed);
  }

  // Swaps the queued item with id `id` into `*out` (what `*out` held is
  // destroyed) and removes its entry.
  // Returns false iff `id` is 0 or no queued item has it (then `*out` is
  // left alone).
  bool TakeItem(int id, T* out) {
    if (id == 0) return false;
    const size_t place = Find(id);
    if (place == count_) return false;
    // Swapped out, as in PopNextItem; the slot takes what `*out` held.
    using std::swap;
    swap(*out, At(place).item);
    // Closes the gap from the shorter side; the slot left over is reset.
    if (place < count_ / 2) {
      for (size_t i = place; i > 0; --i) At(i) = std::move(At(i - 1));
      At(0).item = T();
      head_ = (head_ + 1) & mask_;
    } else {
      for (size_t i = place; i + 1 < count_; ++i) At(i) = std::move(At(i + 1));
      At(count_ - 1).item = T();
    }
    --count_;
    ShrinkIfSparse();
    return true;
  }

  // Destroys every queued item and frees the room. Ids continue from where
  // they were.
  void Clear() {
    std::vector<ItemEntry>().swap(slots_);
    mask_ = 0;
    head_ = 0;
    count_ = 0;
  }

  // Moves every queued item to the end of `out`, earliest first, and leaves
  // the queue empty. Ids continue from where they were.
  void TakeAll(std::vector<T>* out) {
    using std::swap;
    // Room first: a growing vector would move the items taken so far.
    out->reserve(out->size() + count_);
    for (size_t i = 0; i < count_; ++i) {
      out->emplace_back();
      swap(out->back(), At(i).item);
    }
    Clear();
  }

  bool IsEmpty() const { return count_ == 0; }

 private:
  friend class TimedQueuePeer<T>;

  // One slot: a queued item with its due time and id, or a reset one.
  struct ItemEntry {
    Clock::time_point due_time;
    int id = 0;
    T item{};
  };

  // The fewest slots of a ring that has any; a power of two, as every size.
  static constexpr size_t kMinSlots = 64;

  // The entry `i` places after the earliest. REQUIRES: i < slots_.size().
  ItemEntry& At(size_t i) { return slots_[(head_ + i) & mask_]; }
  const ItemEntry& At(size_t i) const { return slots_[(head_ + i) & mask_]; }

  // Moves the entries, earliest first, to a ring of `size` slots.
  // REQUIRES: `size` is a power of two of at least count_.
  void Resize(size_t size) {
    std::vector<ItemEntry> slots(size);
    // Swapped, as in PopNextItem: the old ring is left holding T()s.
    using std::swap;
    for (size_t i = 0; i < count_; ++i) {
      slots[i].due_time = At(i).due_time;
      slots[i].id = At(i).id;
      swap(slots[i].item, At(i).item);
    }
    slots_.swap(slots);
    mask_ = size - 1;
    head_ = 0;
    takes_since_resize_ = 0;
  }

  // Halves the ring when less than a quarter of it is in use and it has
  // seen eight times as many takes as it has slots since it last changed
  // size, keeping at least kMinSlots. The wait keeps a queue whose length
  // swings from growing and shrinking its ring over and over, and makes the
  // moves of a halving cost less than one per take.
  void ShrinkIfSparse() {
    ++takes_since_resize_;
    if (slots_.size() > kMinSlots && count_ < slots_.size() / 4 &&
        takes_since_resize_ >= 8 * slots_.size())
      Resize(slots_.size() / 2);
  }

  // Returns the place of the entry with id `id`, or count_ if none has it.
  size_t Find(int id) const {
    size_t place = 0;
    while (place < count_ && At(place).id != id) ++place;
    return place;
  }

  // Advances the id counter, wrapping from the largest int to 1. Once it has
  // wrapped, ids still queued are skipped, so a live id is never handed out
  // twice.
  int NextId() {
    if (!wrapped_ && last_id_ < std::numeric_limits<int>::max()) {
      return ++last_id_;
    }
    wrapped_ = true;
    last_id_ = NextFreeId(last_id_);
    return last_id_;
  }

  // A ring of slots_.size() slots (0 or a power of two); the count_ queued
  // entries run from slots_[head_] onwards, wrapping, in ascending due time
  // and, among equal due times, in posting order. The other slots hold
  // reset entries.
  std::vector<ItemEntry> slots_;
  size_t mask_ = 0;  // slots_.size() - 1, or 0 without slots.
  size_t head_ = 0;
  size_t count_ = 0;
  size_t takes_since_resize_ = 0;  // Takes and removals.
  int last_id_ = 0;                // The last id handed out; never reset.
  bool wrapped_ = false;           // True once last_id_ has wrapped to 1.
};

}  // namespace lumo

#endif  // RUNTIME_TIMED_QUEUE_H_
