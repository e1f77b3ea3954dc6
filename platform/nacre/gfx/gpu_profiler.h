// Stand-in for the graphics library's process-wide GPU profiler, which polls
// the GL timer queries of one graphics manager once per frame.
// Thread safety: every operation may be called from any thread; the polls
// reach the graphics manager on the calling thread.
#ifndef PLATFORM_NACRE_GFX_GPU_PROFILER_H_
#define PLATFORM_NACRE_GFX_GPU_PROFILER_H_

#include "platform/nacre/base/mutex.h"
#include "platform/nacre/base/shared_ptr.h"
#include "platform/nacre/base/thread_annotations.h"
#include "platform/nacre/gfx/graphics_manager.h"

namespace nacre {

class GpuProfiler {
 public:
  GpuProfiler(const GpuProfiler&) = delete;
  GpuProfiler& operator=(const GpuProfiler&) = delete;

  // Returns the profiler of the process.
  static GpuProfiler* Get();

  // Polls `graphics_manager` from now on (empty: polls nothing).
  void SetGraphicsManager(const SharedPtr<GraphicsManager>& graphics_manager);
  // Returns the graphics manager that the profiler polls, or an empty one.
  SharedPtr<GraphicsManager> GetGraphicsManager() const;
  // Reads back the finished timer queries of the graphics manager, if any.
  void PollGlTimerQueries();

 private:
  GpuProfiler() = default;

  mutable Mutex mu_;
  SharedPtr<GraphicsManager> graphics_manager_ GUARDED_BY(mu_);
};

}  // namespace nacre

#endif  // PLATFORM_NACRE_GFX_GPU_PROFILER_H_
