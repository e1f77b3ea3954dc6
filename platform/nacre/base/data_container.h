// DataContainer: a byte buffer owned together with the function that frees
// it, shared through SharedPtr. Images keep their pixels in one.
//
//   uint8_t* pixels = new uint8_t[size];
//   DataContainerPtr data = DataContainer::Create<uint8_t>(
//       pixels, DataContainer::ArrayDeleter<uint8_t>, /*is_wipeable=*/true,
//       image->GetAllocator());
//
// Thread safety: a container may be read from several threads; WipeData must
// not run concurrently with readers.
#ifndef PLATFORM_NACRE_BASE_DATA_CONTAINER_H_
#define PLATFORM_NACRE_BASE_DATA_CONTAINER_H_

#include <functional>

#include "platform/nacre/base/allocation.h"
#include "platform/nacre/base/shared_ptr.h"

namespace nacre {

class DataContainer;
using DataContainerPtr = SharedPtr<DataContainer>;

class DataContainer : public Referent, public Allocatable {
 public:
  using Deleter = std::function<void(void*)>;

  // Frees memory made with new T[].
  template <typename T>
  static void ArrayDeleter(void* data) {
    delete[] static_cast<T*>(data);
  }

  // Takes ownership of `data`, which `deleter` frees when the container dies
  // or is wiped (an empty deleter leaves the memory to the caller). A
  // wipeable container's data may be freed once it has been consumed.
  template <typename T>
  static DataContainerPtr Create(T* data, const Deleter& deleter,
                                 bool is_wipeable,
                                 const AllocatorPtr& allocator) {
    return DataContainerPtr(
        new DataContainer(data, deleter, is_wipeable, allocator));
  }

  // Returns the buffer, or null when empty or wiped.
  template <typename T = void>
  const T* GetData() const {
    return static_cast<const T*>(data_);
  }
  template <typename T = void>
  T* GetMutableData() const {
    return static_cast<T*>(data_);
  }

  bool IsWipeable() const { return is_wipeable_; }

  // Frees the buffer now iff the container is wipeable; GetData then returns
  // null.
  void WipeData();

 private:
  DataContainer(void* data, const Deleter& deleter, bool is_wipeable,
                const AllocatorPtr& allocator);
  ~DataContainer() override;

  void* data_;
  const Deleter deleter_;
  const bool is_wipeable_;
};

}  // namespace nacre

#endif  // PLATFORM_NACRE_BASE_DATA_CONTAINER_H_
