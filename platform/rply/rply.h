// A small reader of PLY files (ASCII, binary little-endian and binary
// big-endian) that hands every property value to a callback.
//
// Usage:
//   p_ply ply = ply_open(path, nullptr);
//   if (ply == nullptr || !ply_read_header(ply)) ...;
//   for (const char* c = ply_get_next_comment(ply, nullptr); c != nullptr;
//        c = ply_get_next_comment(ply, c)) ...;
//   long vertices = ply_set_read_cb(ply, "vertex", "x", OnX, &context, 0);
//   if (!ply_read(ply)) ...;
//   ply_close(ply);
//
// For a list property the callback is called first with value index -1 and
// the list length as value, then once per list entry with value index 0, 1,
// ... Failures (an unreadable file, a malformed header or body, a callback
// that returns 0) are reported through the results and, when one is given,
// through the error callback.
// Thread safety: a p_ply is used by one thread at a time; separate handles
// are independent.
#ifndef PLATFORM_RPLY_RPLY_H_
#define PLATFORM_RPLY_RPLY_H_

#include <cstddef>

// Bounds of the header, far above what real files use: endless input (a
// device, a file without line feeds) fails instead of filling memory.
inline constexpr size_t kPlyMaxHeaderLineBytes = 16 * 1024;
inline constexpr size_t kPlyMaxHeaderBytes = 1024 * 1024;

struct t_ply_;
struct t_ply_argument_;
struct t_ply_property_;

typedef t_ply_* p_ply;                    // An open PLY file.
typedef t_ply_argument_* p_ply_argument;  // One value passed to a callback.
typedef t_ply_property_* p_ply_property;  // A property of an element.

// Receives a human-readable description of a failure.
typedef void (*p_ply_error_cb)(p_ply ply, const char* message);

// Receives one value; returns nonzero to go on, 0 to abort the read.
typedef int (*p_ply_read_cb)(p_ply_argument argument);

// Opens the file at `name` for reading. Returns null when it cannot be
// opened or is a directory. `error_cb` may be null. The handle is released
// by ply_close.
p_ply ply_open(const char* name, p_ply_error_cb error_cb);

// Reads the header. Returns 1 on success, 0 when the file is not a PLY file
// or its header is malformed, has a line that takes more than
// kPlyMaxHeaderLineBytes with its line feed, or takes more than
// kPlyMaxHeaderBytes in all. Call once, right after ply_open.
int ply_read_header(p_ply ply);

// Returns the comment after `last` (the first when `last` is null), or null
// when there are no more. The texts stay valid until ply_close.
const char* ply_get_next_comment(p_ply ply, const char* last);

// Registers `read_cb` for `property_name` of the first element named
// `element_name`; `pdata` and `idata` are handed to every call. Returns the
// number of instances of the element when the property exists, else 0.
long ply_set_read_cb(p_ply ply, const char* element_name,
                     const char* property_name, p_ply_read_cb read_cb,
                     void* pdata, long idata);

// Reads the body, calling the registered callbacks in file order. Returns 1
// on success, 0 when the body is malformed or truncated or a callback aborts.
int ply_read(p_ply ply);

// Closes the file and releases the handle. Returns 1 on success.
int ply_close(p_ply ply);

// Inside a callback: fetch the data given at registration. Either pointer
// may be null. Returns 1.
int ply_get_argument_user_data(p_ply_argument argument, void** pdata,
                               long* idata);

// Inside a callback: returns the current value.
double ply_get_argument_value(p_ply_argument argument);

// Inside a callback: fetch the property, the length of the current list (1
// for a scalar) and the index of the value within it (-1 for the length of a
// list). Any pointer may be null. Returns 1.
int ply_get_argument_property(p_ply_argument argument, p_ply_property* property,
                              long* length, long* value_index);

#endif  // PLATFORM_RPLY_RPLY_H_
