#ifndef COMMON_MD5_H
#define COMMON_MD5_H

// The MD5 message digest (RFC 1321), and digests of the first bytes of a
// stream or a file, by which game versions are told apart.

#include "common/types.h"

class FilesystemNode;

namespace Common {

class ReadStream;

struct md5_context {
	uint32 total[2]; // bytes hashed so far, low word first
	uint32 state[4];
	uint8 buffer[64];
};

void md5_init(md5_context *ctx);
void md5_update(md5_context *ctx, const uint8 *input, uint32 length);
void md5_final(md5_context *ctx, uint8 digest[16]);
void md5_transform(md5_context *ctx, const uint8 data[64]);

// length is the number of leading bytes to hash, 0 for everything. An input
// shorter than length is hashed to its end.
bool md5_file(ReadStream &stream, uint8 digest[16], uint32 length = 0);
// False, with a warning, when the file cannot be opened; the name is looked
// up as Common::File does.
bool md5_file(const char *name, uint8 digest[16], uint32 length = 0);
// False, with a warning, for an invalid node or a directory.
bool md5_file(const FilesystemNode &node, uint8 digest[16], uint32 length = 0);

// The same digests as 32 lowercase hexadecimal digits and a NUL; md5str is
// left untouched when the digest fails.
bool md5_file_string(ReadStream &stream, char md5str[32 + 1], uint32 length = 0);
bool md5_file_string(const char *name, char md5str[32 + 1], uint32 length = 0);
bool md5_file_string(const FilesystemNode &node, char md5str[32 + 1], uint32 length = 0);

} // End of namespace Common

#endif
