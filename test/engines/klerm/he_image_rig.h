#ifndef TEST_ENGINES_KLERM_HE_IMAGE_RIG_H
#define TEST_ENGINES_KLERM_HE_IMAGE_RIG_H

// An HE engine that is never started, with its resource tables, variables
// and screens made, for the image code: images are put in as resources.
//
//   HEImageRig rig;                              // HE 72, 320 x 200
//   int n = rig.addImage(KlermTest::WizImage(p).rle(5).bytes());
//   rig.e->_wiz->drawWizImage(n, 0, 10, 20, 0, 0, 0, 0, kWIFForeground, 0, 0);
//   byte c = rig.screen(10, 20);
//
// The engine's sound is the HE sound over a real mixer (rig.sound, mixed
// by rig.mix); the HE variables it reads are given numbers by useSoundVariables.
//
// Tests, benchmarks and fuzz harnesses share it; it holds no GoogleTest.

#include "engines/klerm/he/sound_he.h"
#include "engines/klerm/he/wiz_he.h"
#include "engines/klerm/klerm.h"
#include "sound/mixer.h"
#include "test/support/test_system.h"

#include <memory>
#include <vector>

struct HEImageRig {
	TestSystem system;
	std::unique_ptr<Audio::Mixer> mixer;
	std::unique_ptr<Klerm::KlermEngine_v72he> e;
	Klerm::Wiz *wiz = nullptr;
	Klerm::SoundHE *sound = nullptr;
	int nextImage = 1;

	explicit HEImageRig(int heversion = 72, int width = 320, int height = 200, int images = 40);
	~HEImageRig();

	// Puts the block in as the next image resource; its number.
	int addImage(const std::vector<byte> &block);
	// Puts the block in as image n.
	void setImage(int n, const std::vector<byte> &block);
	// The image resource's bytes as they are now.
	std::vector<byte> image(int n) const;

	byte screen(int x, int y) const;
	byte background(int x, int y) const;
	void fillScreen(byte visible, byte back);
	// The transparent-colour variable of the later games, at variable 200.
	void useTransparentColor(int color);

	// Numbers for the sound variables of the HE games: the last sound 210,
	// the reserved channels 211, the sound-code timer 212, the talk channel
	// 213.
	void useSoundVariables();
	// Puts the block in as sound n.
	void setSound(int n, const std::vector<byte> &block);
	// frames stereo frames of the mixer's output.
	std::vector<int16> mix(int frames);
};

#endif
