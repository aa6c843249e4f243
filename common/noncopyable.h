#ifndef COMMON_NONCOPYABLE_H
#define COMMON_NONCOPYABLE_H

namespace Common {

// An empty base for classes whose objects own something that must not be
// duplicated (a platform handle, a process-wide manager).
class NonCopyable {
public:
	NonCopyable() {}
	NonCopyable(const NonCopyable &) = delete;
	NonCopyable &operator=(const NonCopyable &) = delete;
};

} // End of namespace Common

#endif
