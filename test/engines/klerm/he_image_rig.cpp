/*
 * Builds an engine by hand, without starting it, so image and sound code can run against resources
 * placed straight into its tables. The constructor sets the sizes first, then makes the arrays,
 * screens and sound; after that, blocks go in by number and results are read back as resource
 * bytes, screen pixels or mixed samples. All of it works on the one engine the rig owns, and the
 * wiz and sound pointers only borrow from it.
 */
#include "test/engines/klerm/he_image_rig.h"

#include "engines/klerm/resource.h"
#include "test/engines/klerm/klerm_target.h"

#include <string.h>

HEImageRig::HEImageRig(int heversion, int width, int height, int images) {
	Klerm::DetectorResult result = KlermTarget::unstartedGame("heimage", Klerm::GID_HEGAME, 6, heversion,
	                                                          Common::kPlatformWindows);
	mixer.reset(new Audio::Mixer());
	mixer->setReady(true);
	system.setMixer(mixer.get());
	// Highest version first, since each test is a lower bound: 85 fails 99 and 90 and gets the v80
	// engine, and anything below 80 gets v72.
	if (heversion >= 99)
		e.reset(new Klerm::KlermEngine_v99he(&system, result));
	else if (heversion >= 90)
		e.reset(new Klerm::KlermEngine_v90he(&system, result));
	else if (heversion >= 80)
		e.reset(new Klerm::KlermEngine_v80he(&system, result));
	else
		e.reset(new Klerm::KlermEngine_v72he(&system, result));
	e->_screenWidth = width;
	e->_screenHeight = height;
	// Must stay above the highest variable number the rig hands out, 213.
	e->_numVariables = 256;
	e->_numImages = images;
	e->_numRooms = e->_numScripts = e->_numCostumes = e->_numCharsets = 4;
	e->_numSounds = 20;
	e->_numArray = e->_numFlObject = e->_numInventory = e->_numVerbs = e->_numGlobalObjects = 4;
	e->_numLocalObjects = 4;
	e->_numPalettes = 8;
	e->_res->allocResTypeData(Klerm::rtBuffer, 0, 10, "buffer", Klerm::kDynamicResTypeMode);
	e->_res->setHeapThreshold(64 * 1024 * 1024, 256 * 1024 * 1024);
	e->allocateArrays();
	// The rig reads no index: the rooms' pictures lie in no room file, so
	// a room the test builds keeps its picture (if any) in itself.
	for (int n = 0; n < e->_res->num[Klerm::rtRoomImage]; n++)
		e->_res->roomOffset[Klerm::rtRoomImage][n] = 0xFFFFFFFF;
	e->initScreens(0, height);
	e->_currentRoom = 1;
	wiz = e->_wiz;
	sound = new Klerm::SoundHE(e.get(), mixer.get());
	e->_sound = sound;
}

// The engine goes while its mixer still exists. The system outlives the mixer, being declared
// before it, so its pointer is cleared here.
HEImageRig::~HEImageRig() {
	mixer->stopAll();
	e.reset();
	system.setMixer(nullptr);
}

void HEImageRig::useSoundVariables() {
	e->VAR_LAST_SOUND = 210;
	e->VAR_RESERVED_SOUND_CHANNELS = 211;
	e->VAR_SOUNDCODE_TMR = 212;
	e->VAR_TALK_CHANNEL = 213;
}

void HEImageRig::setSound(int n, const std::vector<byte> &block) {
	byte *p = e->_res->createResource(Klerm::rtSound, n, (uint32)block.size());
	memcpy(p, block.data(), block.size());
}

std::vector<int16> HEImageRig::mix(int frames) {
	std::vector<int16> out(frames * 2);
	// The length is in bytes: 100 frames are 200 samples, or 400 bytes.
	Audio::Mixer::mixCallback(mixer.get(), (byte *)out.data(), frames * 4);
	return out;
}

int HEImageRig::addImage(const std::vector<byte> &block) {
	// setImage does not advance this counter, so setImage(1, ...) followed by a first addImage
	// writes number 1 twice.
	const int n = nextImage++;
	setImage(n, block);
	return n;
}

void HEImageRig::setImage(int n, const std::vector<byte> &block) {
	byte *p = e->_res->createResource(Klerm::rtImage, n, (uint32)block.size());
	memcpy(p, block.data(), block.size());
}

std::vector<byte> HEImageRig::image(int n) const {
	const byte *p = e->_res->dataAddress(Klerm::rtImage, n);
	// A number with no resource gives an empty vector.
	if (!p)
		return {};
	return std::vector<byte>(p, p + e->getResourceSize(Klerm::rtImage, n));
}

byte HEImageRig::screen(int x, int y) const {
	return *e->_virtScreens[Klerm::kMainVirtScreen].getPixels(x, y);
}

byte HEImageRig::background(int x, int y) const {
	return *e->_virtScreens[Klerm::kMainVirtScreen].getBackPixels(x, y);
}

void HEImageRig::fillScreen(byte visible, byte back) {
	Klerm::VirtScreen &vs = e->_virtScreens[Klerm::kMainVirtScreen];
	for (int y = 0; y < vs.h; y++) {
		memset(vs.getPixels(0, y), visible, vs.w);
		memset(vs.getBackPixels(0, y), back, vs.w);
	}
}

void HEImageRig::useTransparentColor(int color) {
	e->VAR_WIZ_TCOLOR = 200;
	e->_klermVars[200] = color;
}
