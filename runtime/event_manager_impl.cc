#include "runtime/event_manager_impl.h"

#include <algorithm>
#include <utility>

namespace lumo {

void EventManagerImpl::EnqueueTask(Task task, Clock::time_point due_time) {
  if (!task) return;
  // A moved-from function object may keep a copy of a small target, so the
  // task is handed on with std::exchange, which leaves `task` empty, and the
  // call is made in a statement of its own: the temporaries that its making
  // moves from die before it is queued, not after it may have run.
  EventCall call(kInvalidTypeId, [task = std::exchange(task, nullptr)](
                                     EventListener*) { task(); });
  EnqueueEventCall(due_time, std::exchange(call, EventCall()));
}

bool EventManagerImpl::AddEventListenerByType(const unsigned& type_id,
                                              EventListener* listener) {
  if (listener == nullptr) return false;
  nacre::RecursiveMutexLock lock(&listener_mutex_);
  ListenerList& list = listeners_[type_id];
  if (std::find(list.begin(), list.end(), listener) != list.end()) return false;
  list.push_back(listener);
  return true;
}

bool EventManagerImpl::RemoveEventListenerByType(const unsigned& type_id,
                                                 EventListener* listener) {
  if (listener == nullptr) return false;
  nacre::RecursiveMutexLock lock(&listener_mutex_);
  auto type = listeners_.find(type_id);
  if (type == listeners_.end()) return false;
  ListenerList& list = type->second;
  auto entry = std::find(list.begin(), list.end(), listener);
  if (entry == list.end()) return false;
  if (type_id == dispatching_type_) {
    // The list is being walked: blank the entry so positions stay put.
    *entry = nullptr;
    cleanup_ = true;
  } else {
    list.erase(entry);
    if (list.empty()) listeners_.erase(type);
  }
  return true;
}

void EventManagerImpl::EnqueueEventCall(Clock::time_point due_time,
                                        EventCall call) {
  nacre::MutexLock lock(&queue_mutex_);
  // Swapped into the queue: `call` is left empty.
  call_queue_.PostAtTime(std::move(call), due_time);
}

void EventManagerImpl::EnqueueEventCallAndBlock(Clock::time_point due_time,
                                                EventCall call) {
  // Locals, so the analysis cannot tie `done` to `done_mutex`; both sides
  // read and write it only with the mutex held.
  nacre::Mutex done_mutex;
  nacre::CondVar done_cv;
  bool done = false;
  {
    nacre::MutexLock lock(&queue_mutex_);
    call_queue_.PostAtTime(std::move(call), due_time);
    // Same due time, posted right behind the call in one locked step: the
    // marker runs after the call, so the caller resumes once its call has run.
    call_queue_.PostAtTime(
        EventCall(kInvalidTypeId,
                  [&done_mutex, &done_cv, &done](EventListener*) {
                    nacre::MutexLock done_lock(&done_mutex);
                    done = true;
                    done_cv.SignalAll();
                  }),
        due_time);
  }
  nacre::MutexLock done_lock(&done_mutex);
  while (!done) done_cv.Wait(&done_mutex);
}

void EventManagerImpl::DispatchEvents() {
  nacre::MutexLock dispatch_lock(&dispatch_mutex_);
  const Clock::time_point now = Clock::now();
  std::vector<EventCall> due_calls;
  {
    nacre::MutexLock lock(&queue_mutex_);
    while (call_queue_.IsItemAvailable(now))
      due_calls.push_back(call_queue_.PopNextItem(now));
  }
  {
    nacre::RecursiveMutexLock lock(&listener_mutex_);
    for (const EventCall& call : due_calls) {
      if (call.first == kInvalidTypeId) {
        call.second(nullptr);
      } else {
        Deliver(call);
      }
    }
    dispatching_type_ = kInvalidTypeId;
  }
  // due_calls, and with it every function object of this dispatch, goes here:
  // after the listener mutex, before the dispatch mutex.
  due_calls.clear();
}

void EventManagerImpl::Deliver(const EventCall& call) {
  const auto type = listeners_.find(call.first);
  if (type == listeners_.end()) return;
  dispatching_type_ = call.first;
  cleanup_ = false;
  // The list of the dispatching type is never erased during its delivery,
  // and map nodes do not move, so this reference stays valid (the iterator
  // does not: a listener that files a new type may rehash the table); the
  // vector itself may grow, so entries are read by index.
  ListenerList& list = type->second;
  const size_t count = list.size();
  for (size_t i = 0; i < count; ++i) {
    EventListener* listener = list[i];
    if (listener != nullptr) call.second(listener);
  }
  if (cleanup_) {
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
    cleanup_ = false;
    if (list.empty()) listeners_.erase(call.first);
  }
}

}  // namespace lumo
