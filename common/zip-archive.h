#ifndef COMMON_ZIP_ARCHIVE_H
#define COMMON_ZIP_ARCHIVE_H

#include "common/noncopyable.h"
#include "common/str.h"
#include "common/types.h"

namespace Common {

// A zip archive read through minizip over Common::File, so archives are
// found in the search directories in any letter case. Members are looked
// up without regard to letter case and read whole. Everything the archive
// says about a member is untrusted: a member that cannot deliver its stored
// size (damaged data, a lying size) is refused rather than half read.
class ZipArchive : NonCopyable {
public:
	explicit ZipArchive(const String &name);
	~ZipArchive();

	bool isOpen() const { return _handle != 0; }
	const String &getName() const { return _name; }

	bool hasMember(const String &member);

	// On success buffer holds the member's size + 1 bytes from malloc (the
	// last one zero, so text can be parsed in place) and belongs to the
	// caller. Members larger than maxSize are refused.
	bool readMember(const String &member, byte *&buffer, uint32 &size, uint32 maxSize);

private:
	void *_handle;
	String _name;
};

} // End of namespace Common

#endif
