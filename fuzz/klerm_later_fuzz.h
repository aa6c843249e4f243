#ifndef FUZZ_KLERM_LATER_FUZZ_H
#define FUZZ_KLERM_LATER_FUZZ_H

// What the harnesses of the later Klerm games (movies, version-8 rooms,
// saves) share beyond fuzz/klerm_fuzz.h.

#include <sys/time.h>
#include <time.h>

#include "test/engines/klerm/klerm_target.h"

namespace KlermFuzz {

// Sets the time of the target's folder to a moment long past, another one
// at every call: for a harness that has just written the input's files.
// The file layer trusts its listing of a folder only once the folder's time
// is some seconds old, and a folder written anew for every input never is,
// so every name the game looks for and lacks (a movie's texts, its
// compressed sound) listed the folder again. A new time each call still
// tells the file layer that the folder changed.
inline void settleFolder(const KlermTarget &t) {
	static long calls = 0;
	const time_t when = (time_t)(1000000000L + calls++ % 100000000L);
	struct timeval times[2] = {{when, 0}, {when, 0}};
	utimes(t.dir.path().c_str(), times);
}

} // End of namespace KlermFuzz

#endif
