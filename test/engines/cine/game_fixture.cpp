#include "test/engines/cine/game_fixture.h"

#include "common/md5.h"
#include "engines/cine/cine.h"
#include "test/engines/cine/data_writer.h"
#include "test/engines/cine/rig.h"
#include "test/support/temp_dir.h"

#include <stdio.h>

namespace CineFixture {

std::string md5OfFirstBytes(const std::vector<byte> &data, size_t n) {
	Common::md5_context ctx;
	Common::md5_init(&ctx);
	Common::md5_update(&ctx, data.data(), (uint32)(n < data.size() ? n : data.size()));
	uint8 digest[16];
	Common::md5_final(&ctx, digest);
	char hex[33];
	for (int i = 0; i < 16; ++i)
		snprintf(hex + i * 2, 3, "%02x", digest[i]);
	return hex;
}

std::string writeFixtureGame(const TempDir &dir) {
	Bundle part;
	part.entries.push_back(plainEntry("README", { 'f', 'i', 'x', 't', 'u', 'r', 'e', 0 }));
	const Bytes partBytes = bundleBytes(part);
	dir.writeFile("part01", partBytes);

	PalTable pal;
	pal.records.push_back({ "PART01", Bytes(16, 0), Bytes(16, 0) });
	dir.writeFile("PART01.PAL", palTableBytes(pal));

	ScriptAssembler boot;
	boot.op(kOpAllowPlayerInput);
	boot.op(kOpLabel).u8(0);
	boot.op(kOpAddVar).u8(0).u8(0).be16(1);
	boot.op(kOpSetGlobalVar).u8(kFrameCounterVar).u8(1).u8(0);
	boot.op(kOpBreak);
	boot.op(kOpGoto).u8(0);
	Prc prc;
	prc.scripts = { Bytes(), boot.bytes() };
	dir.writeFile("AUTO00.PRC", prcBytes(prc));
	writeFontFiles(dir, Cine::GType_FW, 0);
	return md5OfFirstBytes(partBytes, 5000);
}

} // End of namespace CineFixture
