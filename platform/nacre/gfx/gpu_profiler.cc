#include "platform/nacre/gfx/gpu_profiler.h"

namespace nacre {

GpuProfiler* GpuProfiler::Get() {
  static GpuProfiler profiler;
  return &profiler;
}

void GpuProfiler::SetGraphicsManager(
    const SharedPtr<GraphicsManager>& graphics_manager) {
  MutexLock lock(&mu_);
  graphics_manager_ = graphics_manager;
}

SharedPtr<GraphicsManager> GpuProfiler::GetGraphicsManager() const {
  MutexLock lock(&mu_);
  return graphics_manager_;
}

void GpuProfiler::PollGlTimerQueries() {
  // Polled outside the lock: the graphics manager is the caller's to watch.
  SharedPtr<GraphicsManager> graphics_manager = GetGraphicsManager();
  if (graphics_manager) graphics_manager->PollTimerQueries();
}

}  // namespace nacre
