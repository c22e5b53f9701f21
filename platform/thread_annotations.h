// Lock rules the compiler checks: clang's thread-safety analysis (-Wthread-safety) reads
// these attributes; other compilers see nothing.
// Thread-safety: declarations only.
//
//   platform::Mutex mu_;
//   int count_ GUARDED_BY(mu_) = 0;
//   void BumpLocked() REQUIRES(mu_);
//   platform::Mutex outer_ ACQUIRED_BEFORE(mu_);
#pragma once

#if defined(__clang__)
#define ZELK_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define ZELK_THREAD_ANNOTATION(x)
#endif

// A class whose objects are locks (x names the kind in the messages).
#define CAPABILITY(x) ZELK_THREAD_ANNOTATION(capability(x))
// A class whose objects hold a lock for their lifetime.
#define SCOPED_CAPABILITY ZELK_THREAD_ANNOTATION(scoped_lockable)

// Data read or written only with the lock held.
#define GUARDED_BY(x) ZELK_THREAD_ANNOTATION(guarded_by(x))
// The data a pointer points to, read or written only with the lock held.
#define PT_GUARDED_BY(x) ZELK_THREAD_ANNOTATION(pt_guarded_by(x))

// Lock order: this lock is taken before (or after) the ones named, never the other way.
#define ACQUIRED_BEFORE(...) ZELK_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) ZELK_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))

// The caller holds the locks named (and keeps them).
#define REQUIRES(...) ZELK_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
// The caller does not hold them (the function takes them itself).
#define EXCLUDES(...) ZELK_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))

// The function takes, releases or tries to take the locks (none named: the object itself).
#define ACQUIRE(...) ZELK_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) ZELK_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) ZELK_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
// Tells the analysis that the lock is held here (it cannot see why).
#define ASSERT_CAPABILITY(x) ZELK_THREAD_ANNOTATION(assert_capability(x))
// The function returns a reference to the lock named.
#define RETURN_CAPABILITY(x) ZELK_THREAD_ANNOTATION(lock_returned(x))

// Leaves a function out of the analysis; say why beside it.
#define NO_THREAD_SAFETY_ANALYSIS ZELK_THREAD_ANNOTATION(no_thread_safety_analysis)
