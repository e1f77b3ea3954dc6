// The usage-log message classes, all in namespace vesperlog: the upload
// envelope (LogEvent, VrClientInfo, ClientInfo, LogRequest, LogResponse) and
// the VR event payload (VREvent and its nested messages).
//
// The classes are generated at build time from clientanalytics.proto and
// vr.proto for the protobuf lite runtime; they have no descriptors and no
// reflection. Their default instances are built before any code of the kit
// runs and are never changed afterwards.
//
// Thread safety: a message object is not synchronised and is used by one
// thread at a time; default instances may be read from any thread.
#ifndef LOGGING_LEDGERFORM_H_
#define LOGGING_LEDGERFORM_H_

#include "logging/clientanalytics.pb.h"  // IWYU pragma: export
#include "logging/vr.pb.h"               // IWYU pragma: export

#endif  // LOGGING_LEDGERFORM_H_
