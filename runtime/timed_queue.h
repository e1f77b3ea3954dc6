// A time-ordered queue of items, the store under the task loop and the event
// manager.
//
//   TimedQueue<Task> queue;                     // caller holds its own lock
//   int id = queue.PostAtTime(std::move(task), Clock::now());
//   if (queue.IsItemAvailable(now)) Task due = queue.PopNextItem(now);
//
// Items come out earliest due time first; items with equal due times come out
// in posting order. Every post gets an id that the queue has not handed out
// before (ids run 1, 2, 3 ...), so a queued item can be removed by id.
#ifndef RUNTIME_TIMED_QUEUE_H_
#define RUNTIME_TIMED_QUEUE_H_

#include <algorithm>
#include <deque>
#include <limits>
#include <utility>

#include "platform/kit/base/clock.h"

namespace lumo {

template <typename T>
class TimedQueuePeer;

// Holds items of type T, each with a due time and an id, and hands them out
// earliest first.
// Thread safety: none. The owner locks around every call and decides when to
// wait; the queue itself never blocks.
template <typename T>
class TimedQueue {
 public:
  // One queued item. Owns its item; entries are moved, never copied.
  struct ItemEntry {
    ItemEntry(int entry_id, T entry_item, Clock::time_point entry_due_time)
        : id(entry_id), item(std::move(entry_item)), due_time(entry_due_time) {}
    ItemEntry(ItemEntry&&) = default;
    ItemEntry& operator=(ItemEntry&&) = default;

    int id;
    T item;
    Clock::time_point due_time;
  };

  TimedQueue() = default;
  TimedQueue(const TimedQueue&) = delete;
  TimedQueue& operator=(const TimedQueue&) = delete;

  // Queues `item` for `due_time` and returns its id. Ids are positive and
  // grow by one per post; after 2^31 - 1 posts they start again at 1,
  // skipping ids still queued. Never returns 0.
  int PostAtTime(T item, Clock::time_point due_time) {
    const int id = NextId();
    InsertItem(ItemEntry(id, std::move(item), due_time));
    return id;
  }

  // Returns true iff an item is due at or before `now`.
  bool IsItemAvailable(Clock::time_point now) const {
    return !entries_.empty() && entries_.back().due_time <= now;
  }

  // Returns the earliest due time, or the minimum time point when empty.
  Clock::time_point GetNextItemTime() const {
    return entries_.empty() ? Clock::time_point::min()
                            : entries_.back().due_time;
  }

  // Takes out and returns the earliest item if it is due at `now`; otherwise
  // returns a value-initialised T and leaves the queue as it is.
  T PopNextItem(Clock::time_point now) {
    if (!IsItemAvailable(now)) return T();
    T item = std::move(entries_.back().item);
    entries_.pop_back();
    return item;
  }

  // Removes the queued item with id `id`. Returns false iff `id` is 0 or no
  // queued item has it.
  bool Remove(int id) {
    if (id == 0) return false;
    auto it = FindEntry(id);
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
  }

  // Destroys every queued item. Ids continue from where they were.
  void Clear() { entries_.clear(); }

  bool IsEmpty() const { return entries_.empty(); }

 private:
  friend class TimedQueuePeer<T>;

  // A deque allocates in blocks, not per item; posts for the latest time
  // and takes of the earliest item are constant time at its two ends.
  using EntryList = std::deque<ItemEntry>;

  // Inserts `entry` in front of the first entry, from the front (latest), that
  // is due no later than it; so equal due times keep their posting order and
  // a post for the latest time costs one step.
  void InsertItem(ItemEntry entry) {
    auto it = std::find_if(
        entries_.begin(), entries_.end(),
        [&entry](const ItemEntry& e) { return e.due_time <= entry.due_time; });
    entries_.insert(it, std::move(entry));
  }

  // Advances the id counter, wrapping from the largest int to 1. Once it has
  // wrapped, ids still queued are skipped, so a live id is never handed out
  // twice.
  int NextId() {
    for (;;) {
      if (last_id_ == std::numeric_limits<int>::max()) {
        last_id_ = 1;
        wrapped_ = true;
      } else {
        ++last_id_;
      }
      if (!wrapped_ || FindEntry(last_id_) == entries_.end()) return last_id_;
    }
  }

  typename EntryList::iterator FindEntry(int id) {
    return std::find_if(entries_.begin(), entries_.end(),
                        [id](const ItemEntry& e) { return e.id == id; });
  }

  // Descending due time: the entry due latest at the front, earliest at the
  // back; among equal due times the later post stands nearer the front.
  EntryList entries_;
  int last_id_ = 0;       // The last id handed out; never reset.
  bool wrapped_ = false;  // True once last_id_ has wrapped to 1.
};

}  // namespace lumo

#endif  // RUNTIME_TIMED_QUEUE_H_
