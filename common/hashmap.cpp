/*
 * Supplies the hash map's table sizes, ending in a fatal error when the primes run out.
 */
#include "common/hashmap.h"

namespace Common {

// Primes, each roughly twice the one before.
static const uint kPrimeTableSizes[] = {
	53u, 97u, 193u, 389u, 769u, 1543u, 3079u, 6151u, 12289u, 24593u,
	49157u, 98317u, 196613u, 393241u, 786433u, 1572869u, 3145739u,
	6291469u, 12582917u, 25165843u, 50331653u, 100663319u, 201326611u,
	402653189u, 805306457u, 1610612741u, 3221225473u, 4294967291u
};

uint nextHashTableSize(uint num) {
	for (int i = 0; i < ARRAYSIZE(kPrimeTableSizes); ++i) {
		// Strictly greater, so passing the current size grows the table: 0 gives 53, 53 gives 97.
		if (kPrimeTableSizes[i] > num)
			return kPrimeTableSizes[i];
	}
	error("nextHashTableSize: no table size above %u", num);
}

} // End of namespace Common
