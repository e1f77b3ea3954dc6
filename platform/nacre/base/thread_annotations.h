// Attributes for clang's thread-safety analysis (-Wthread-safety): they let
// the compiler check the locking rules that headers state, such as which
// mutex guards a field or which lock a function expects its caller to hold.
// Other compilers see empty macros.
//
//   nacre::Mutex mutex_;
//   int count_ GUARDED_BY(mutex_);
//   void BumpLocked() REQUIRES(mutex_);
//   void Bump() EXCLUDES(mutex_);
#ifndef PLATFORM_NACRE_BASE_THREAD_ANNOTATIONS_H_
#define PLATFORM_NACRE_BASE_THREAD_ANNOTATIONS_H_

#if defined(__clang__)
#define NACRE_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define NACRE_THREAD_ANNOTATION(x)
#endif

// A type that acts as a lock; `x` names the kind in diagnostics.
#define CAPABILITY(x) NACRE_THREAD_ANNOTATION(capability(x))
// An RAII type that holds a capability for its lifetime.
#define SCOPED_CAPABILITY NACRE_THREAD_ANNOTATION(scoped_lockable)

// The field may be read or written only with `x` held.
#define GUARDED_BY(x) NACRE_THREAD_ANNOTATION(guarded_by(x))
// The object the pointer field points to may be used only with `x` held.
#define PT_GUARDED_BY(x) NACRE_THREAD_ANNOTATION(pt_guarded_by(x))

// The caller must hold the capabilities (exclusively, or at least shared).
#define REQUIRES(...) NACRE_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define REQUIRES_SHARED(...) \
  NACRE_THREAD_ANNOTATION(requires_shared_capability(__VA_ARGS__))
// The caller must not hold the capabilities: the function takes them.
#define EXCLUDES(...) NACRE_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))

// The function takes or gives up the capabilities (none named: `this`).
#define ACQUIRE(...) NACRE_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define ACQUIRE_SHARED(...) \
  NACRE_THREAD_ANNOTATION(acquire_shared_capability(__VA_ARGS__))
#define RELEASE(...) NACRE_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define RELEASE_SHARED(...) \
  NACRE_THREAD_ANNOTATION(release_shared_capability(__VA_ARGS__))
#define RELEASE_GENERIC(...) \
  NACRE_THREAD_ANNOTATION(release_generic_capability(__VA_ARGS__))

// The function checks at run time that the capability is held.
#define ASSERT_CAPABILITY(x) NACRE_THREAD_ANNOTATION(assert_capability(x))
// The function returns a reference to the capability `x`.
#define RETURN_CAPABILITY(x) NACRE_THREAD_ANNOTATION(lock_returned(x))
// Where two capabilities are held together, this one is taken first.
#define ACQUIRED_BEFORE(...) \
  NACRE_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))

// Turns the analysis off for one function whose locking it cannot follow;
// its comment must say why the function is safe.
#define NO_THREAD_SAFETY_ANALYSIS \
  NACRE_THREAD_ANNOTATION(no_thread_safety_analysis)

#endif  // PLATFORM_NACRE_BASE_THREAD_ANNOTATIONS_H_
