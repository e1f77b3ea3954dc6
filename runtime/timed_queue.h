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
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

#include "platform/kit/base/clock.h"

namespace lumo {

template <typename T>
class TimedQueuePeer;

// Holds items of type T, each with a due time and an id, and hands them out
// earliest first. A post for the latest due time and the take of the earliest
// item are amortised constant time and allocate nothing while the queue stays
// near its working size; a post for an earlier time moves the later entries;
// Remove is linear. Memory follows the number of queued items: the slots of
// taken items never outnumber the queued ones, and the room shrinks when the
// queue has shrunk to a quarter of it. An item that leaves the queue leaves
// nothing of itself behind: its slot is reset at once.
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
  // skipping ids still queued. Never returns 0.
  int PostAtTime(T item, Clock::time_point due_time) {
    const int id = NextId();
    InsertItem(id, std::move(item), due_time);
    return id;
  }

  // Returns true iff an item is due at or before `now`.
  bool IsItemAvailable(Clock::time_point now) const {
    return !IsEmpty() && entries_[head_].due_time <= now;
  }

  // Returns the earliest due time, or the minimum time point when empty.
  Clock::time_point GetNextItemTime() const {
    return IsEmpty() ? Clock::time_point::min() : entries_[head_].due_time;
  }

  // Takes out and returns the earliest item if it is due at `now`; otherwise
  // returns a value-initialised T and leaves the queue as it is.
  T PopNextItem(Clock::time_point now) {
    if (!IsItemAvailable(now)) return T();
    T item = std::move(entries_[head_].item);
    // A move may leave a copy behind (a moved-from small function object
    // keeps its target with some standard libraries): drop it now.
    entries_[head_].item = T();
    ++head_;
    Compact();
    return item;
  }

  // Removes and destroys the queued item with id `id`. Returns false iff `id`
  // is 0 or no queued item has it.
  bool Remove(int id) {
    T removed;
    return TakeItem(id, &removed);
  }

  // Moves the queued item with id `id` into `*out` and removes its entry.
  // Returns false iff `id` is 0 or no queued item has it (then `*out` is
  // left alone).
  bool TakeItem(int id, T* out) {
    if (id == 0) return false;
    auto it = FindEntry(id);
    if (it == entries_.end()) return false;
    *out = std::move(it->item);
    entries_.erase(it);
    Compact();
    return true;
  }

  // Destroys every queued item. Ids continue from where they were.
  void Clear() {
    entries_.clear();
    head_ = 0;
    Compact();
  }

  // Moves every queued item to the end of `out`, earliest first, and leaves
  // the queue empty. Ids continue from where they were.
  void TakeAll(std::vector<T>* out) {
    for (auto it = entries_.begin() + head_; it != entries_.end(); ++it)
      out->push_back(std::move(it->item));
    Clear();
  }

  bool IsEmpty() const { return head_ == entries_.size(); }

 private:
  friend class TimedQueuePeer<T>;

  // One queued item. Owns its item; entries are moved, never copied.
  struct ItemEntry {
    ItemEntry(int entry_id, T&& entry_item, Clock::time_point entry_due_time)
        : id(entry_id), item(std::move(entry_item)), due_time(entry_due_time) {}
    ItemEntry(ItemEntry&&) = default;
    ItemEntry& operator=(ItemEntry&&) = default;

    int id;
    T item;
    Clock::time_point due_time;
  };

  using EntryList = std::vector<ItemEntry>;

  // The room below which Compact never shrinks the entries.
  static constexpr size_t kMinCapacity = 64;

  // Inserts the entry behind every entry due no later than it, so equal due
  // times keep their posting order.
  void InsertItem(int id, T&& item, Clock::time_point due_time) {
    if (IsEmpty() || entries_.back().due_time <= due_time) {
      if (entries_.size() == entries_.capacity() &&
          head_ >= entries_.size() / 2)
        DropTakenEntries();
      entries_.emplace_back(id, std::move(item), due_time);
      return;
    }
    ItemEntry entry(id, std::move(item), due_time);
    auto it = std::upper_bound(
        entries_.begin() + head_, entries_.end(), due_time,
        [](Clock::time_point t, const ItemEntry& e) { return t < e.due_time; });
    if (it == entries_.begin() + head_ && head_ > 0) {
      // Earliest of all: it takes the slot of the last entry taken out.
      entries_[--head_] = std::move(entry);
    } else {
      entries_.insert(it, std::move(entry));
    }
  }

  // Frees the slots of the entries already taken out, so that a full vector
  // at least half of which was taken makes room without growing.
  void DropTakenEntries() {
    entries_.erase(entries_.begin(), entries_.begin() + head_);
    head_ = 0;
  }

  // Keeps the memory in proportion to the queued entries: drops the taken
  // slots once they are as many as the queued ones (and at least
  // kMinCapacity), and moves the entries to smaller room once they fill less
  // than a quarter of it. Each costs moves in proportion to the takes or
  // removals since the last time, so both are amortised constant time.
  void Compact() {
    const size_t queued = entries_.size() - head_;
    if (queued == 0) {
      entries_.clear();
      head_ = 0;
    } else if (head_ >= std::max(queued, kMinCapacity)) {
      DropTakenEntries();
    }
    if (entries_.capacity() > kMinCapacity &&
        entries_.capacity() / 4 > entries_.size()) {
      EntryList smaller;
      smaller.reserve(std::max(kMinCapacity, 2 * entries_.size()));
      for (ItemEntry& entry : entries_) smaller.push_back(std::move(entry));
      entries_.swap(smaller);
    }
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
    return std::find_if(entries_.begin() + head_, entries_.end(),
                        [id](const ItemEntry& e) { return e.id == id; });
  }

  // Ascending due time from head_ on: entries_[head_] is due first; among
  // equal due times the earlier post stands nearer the head. The entries
  // before head_ were taken out (their items reset to T()); there are never
  // more of them than queued entries.
  EntryList entries_;
  size_t head_ = 0;
  int last_id_ = 0;       // The last id handed out; never reset.
  bool wrapped_ = false;  // True once last_id_ has wrapped to 1.
};

}  // namespace lumo

#endif  // RUNTIME_TIMED_QUEUE_H_
