// HE image files over arbitrary bytes: a script loads the input as an
// image file into an image resource, which is then drawn, queried and
// saved again. A fatal error is a right answer to a damaged file; a crash,
// a sanitizer report, a huge allocation or a hang is not.
//
//   KLERM_SEEDS=<dir> fuzz_klerm_he_image_file -runs=0     writes the seeds

#include <stddef.h>
#include <stdint.h>

#include <stdlib.h>
#include <string.h>
#include <vector>

#include "common/file.h"
#include "engines/klerm/he/wiz_he.h"
#include "fuzz/klerm_fuzz.h"
#include "test/engines/klerm/he_image_rig.h"
#include "test/engines/klerm/wiz_writer.h"
#include "test/support/temp_dir.h"

namespace {

void writeSeeds(const char *dir) {
	KlermTest::Picture p = KlermTest::detailedPicture(30, 20, 8, 3);
	KlermTest::WizImage rle(p);
	rle.rle(5);
	KlermFuzz::writeSeed(dir, "awiz", KlermTest::WizImage(p).bytes());
	KlermFuzz::writeSeed(dir, "mult", KlermTest::multImage({rle.bytes(), KlermTest::WizImage(p).bytes()}));
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	return KlermFuzz::runInReusedChild(data, size, [&] {
		HEImageRig rig(80);
		TempDir dir("heimagefile");
		// The one child plays many inputs: only this one's folder is searched.
		Common::File::resetDefaultDirectories();
		Common::File::addDefaultDirectory(dir.path().c_str());
		dir.writeFile("picture.awz", std::vector<byte>(data, data + size));
		rig.e->VAR_GAME_LOADED = 201;
		Klerm::WizParameters *p = (Klerm::WizParameters *)calloc(1, sizeof(Klerm::WizParameters));
		p->img.resNum = 3;
		p->processMode = 3;
		p->processFlags = Klerm::kWPFUseFile;
		strcpy((char *)p->fileName, "picture.awz");
		rig.wiz->processWizImage(p);
		if (rig.e->_klermVars[119] == 0) {
			Klerm::Wiz &wiz = *rig.wiz;
			const int states = wiz.getImageStateCount(3);
			for (int s = 0; s < states && s < 4; s++) {
				free(wiz.drawWizImage(3, s, 0, 0, 0, 0, 0, 0, Klerm::kWIFToBuffer, 0, 0));
				wiz.drawWizImage(3, s, -7, 9, 0, 0, 0, 0, Klerm::kWIFFlipX, 0, 0);
			}
		}
		free(p);
		Common::File::resetDefaultDirectories();
	});
}
