// The single-instance rule: a class keeps a process-wide reference to its one
// live instance.
//
//   class error_handler : public tk_singleton<error_handler> { ... };
//
// Deriving registers the object when its construction starts and clears the
// registration when it is destroyed. Misuse is an internal error of source
// tk_singl: registering a second instance (line 35), unregistering when none
// is registered (line 46), accessing when none is registered (line 59, or
// line 66 for the second access form).
#ifndef TARNWELL_TK_SINGLE_INSTANCE_H
#define TARNWELL_TK_SINGLE_INSTANCE_H

#include "tk/exceptions.h"

// The source name of the rule's internal-error codes, named apart from the
// kLocation of the files that include this header.
inline constexpr char kSingleInstanceLocation[] = "tk_singl";

template <class T>
class tk_singleton {
 public:
  tk_singleton(const tk_singleton&) = delete;
  tk_singleton& operator=(const tk_singleton&) = delete;

  // The registered instance; internal error line 59 when there is none.
  static T& instance() {
    if (!s_instance) throw tk_mail_assertion(kSingleInstanceLocation, 59);
    return *static_cast<T*>(s_instance);
  }
  // The second access form; internal error line 66 when there is none.
  static T& get_instance() {
    if (!s_instance) throw tk_mail_assertion(kSingleInstanceLocation, 66);
    return *static_cast<T*>(s_instance);
  }
  // The registered instance or nullptr; never raises.
  static T* find() noexcept { return s_instance ? static_cast<T*>(s_instance) : nullptr; }
  static bool exists() noexcept { return s_instance != nullptr; }

 protected:
  tk_singleton() { register_instance(this); }
  // Cannot raise: only a registered object reaches its destructor (a
  // refused registration ends construction before this base is complete).
  ~tk_singleton() {
    if (s_instance == this) s_instance = nullptr;
  }

  // For objects that follow the rule explicitly instead of at construction.
  static void register_instance(tk_singleton* self) {
    if (s_instance) throw tk_mail_assertion(kSingleInstanceLocation, 35);
    s_instance = self;
  }
  static void unregister_instance() {
    if (!s_instance) throw tk_mail_assertion(kSingleInstanceLocation, 46);
    s_instance = nullptr;
  }

 private:
  static inline tk_singleton* s_instance = nullptr;
};

#endif
