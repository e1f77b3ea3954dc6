/*
 * Makes Begin and End alternate: each checks in_frame_ before flipping it, so frames cannot nest.
 */
#include "platform/nacre/gfx/frame.h"

#include "platform/nacre/base/logging.h"

namespace nacre {

void Frame::Begin() {
  CHECK(!in_frame_) << " Frame::Begin inside a frame";
  in_frame_ = true;
}

void Frame::End() {
  CHECK(in_frame_) << " Frame::End outside a frame";
  in_frame_ = false;
}

}  // namespace nacre
