#ifndef COMMON_SINGLETON_H
#define COMMON_SINGLETON_H

#include "common/noncopyable.h"

#include <type_traits>

namespace Common {

// The base of a class of which the program has exactly one object, created
// by the first call of instance() and never destroyed. Derive as
//
//   class ConfigManager : public Common::Singleton<ConfigManager> {
//   	friend class Common::Singleton<ConfigManager>;
//   	ConfigManager();
//   	...
//   };
//
// and put DECLARE_SINGLETON(ConfigManager); in the class's .cpp file.
template<class T>
class Singleton : NonCopyable {
public:
	static T &instance() {
		// The language's one-time guard: concurrent first callers wait for
		// the one construction, and a construction that throws leaves the
		// guard open, its memory freed, for the next call to try again.
		static T *const s_instance = new T();
		return *s_instance;
	}

protected:
	Singleton() {}
	virtual ~Singleton() {}
};

} // End of namespace Common

// Names T as a singleton class in its .cpp file; checks that it derives from
// its Singleton base. The instance itself needs no definition.
#define DECLARE_SINGLETON(T) \
	static_assert(std::is_base_of<Common::Singleton<T>, T>::value, #T " must derive from Common::Singleton<" #T ">")

#endif
