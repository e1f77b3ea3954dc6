/*
 * Releases the held buffer through its deleter, either early in WipeData or at destruction.
 */
#include "platform/nacre/base/data_container.h"

namespace nacre {

DataContainer::DataContainer(void* data, const Deleter& deleter,
                             bool is_wipeable, const AllocatorPtr& allocator)
    : Allocatable(allocator),
      data_(data),
      deleter_(deleter),
      is_wipeable_(is_wipeable) {}

DataContainer::~DataContainer() {
  if (data_ && deleter_) deleter_(data_);
}

void DataContainer::WipeData() {
  if (!is_wipeable_ || !data_) return;
  if (deleter_) deleter_(data_);
  // Clearing the pointer keeps a second wipe or the destructor from freeing the buffer again.
  data_ = nullptr;
}

}  // namespace nacre
