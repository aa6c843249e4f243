/*
 * Feeds a length-clamped prefix through one MD5 pass and spells the digest as hex.
 */
#include "test/support/md5_of.h"

#include "common/md5.h"

#include <stdio.h>

namespace TestSupport {

std::string md5OfFirstBytes(const std::vector<uint8_t> &data, size_t n) {
	Common::md5_context ctx;
	Common::md5_init(&ctx);
	Common::md5_update(&ctx, data.data(), (uint32)(n < data.size() ? n : data.size()));
	uint8 digest[16];
	Common::md5_final(&ctx, digest);
	char hex[33];
	// Each write's terminating zero is overwritten by the next pair; the last lands in hex[32].
	for (int i = 0; i < 16; ++i)
		snprintf(hex + i * 2, 3, "%02x", digest[i]);
	return hex;
}

} // End of namespace TestSupport
