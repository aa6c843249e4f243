// The end credits: the lines of "credits.clu" and the logo of "credits.bmp"
// rolled up the screen in time with the credits music.

#include "common/endian.h"
#include "common/file.h"
#include "common/line_reader.h"
#include "common/str.h"
#include "common/system.h"
#include "engines/sword2/credits.h"
#include "engines/sword2/defs.h"
#include "engines/sword2/logic.h"
#include "engines/sword2/maketext.h"
#include "engines/sword2/mouse.h"
#include "engines/sword2/screen.h"
#include "engines/sword2/sound.h"
#include "engines/sword2/sword2.h"

#include <stdlib.h>
#include <string.h>

namespace Sword2 {

namespace {

const char *const kCreditsText = "credits.clu";
const char *const kCreditsLogo = "credits.bmp";

const uint32 kCreditsMusic = 309;
const uint32 kNormalPointer = 17;

// Special characters of the text: a line of only the logo mark stands for
// the logo; the caret splits a name from its role.
const char kLogoMark[] = "@";
const char kRoleMark = '^';
const byte kTextTab = '\t';
const byte kTextDot = 170;

// Layout, in pixels of the game area.
const int kFirstTop = 400;
const int kLineStep = 20;
const int kLineHeight = 25;
const int kParagraphGap = 20;
const int kExtraSteps = 45;
const int kTextWidth = 600;
const int kNameEnd = 315;
const int kRoleStart = 325;

const uint8 kCreditsPen = 14;
const uint8 kCreditsBorder = 0;
// The colour of the text when there is no logo to bring its palette.
const byte kCreditsGrey = 252;

const float kCreditsFadeSeconds = 0.75f;
// The last seconds of the credits music play after the roll.
const int32 kMusicTailSeconds = 3;
const uint32 kMinStepMs = 25;
const uint32 kMusicPollMs = 100;
// The wait for the music's end allows this much beyond what it said was
// left, in case nothing plays it.
const uint32 kMusicEndSlackMs = 2000;

const byte kEscape = 27;

struct CreditsLogo {
	uint16 width, height;
	byte *pixels;
};

// The logo and its palette; without the file, no logo and a palette that
// shows only the text's colour.
void loadLogo(CreditsLogo &logo, byte *palette) {
	logo.width = logo.height = 0;
	logo.pixels = nullptr;
	memset(palette, 0, PALETTE_SIZE);
	Common::File f;
	bool loaded = false;
	if (f.open(kCreditsLogo)) {
		const uint16 width = f.readUint16LE();
		const uint16 height = f.readUint16LE();
		const uint32 pixels = (uint32)width * height;
		if (f.ioFailed() || width > MAX_PICTURE_SIDE || height > MAX_PICTURE_SIDE ||
		    f.size() < 4 + 3 * 256 + pixels) {
			warning("%s is damaged", kCreditsLogo);
		} else {
			for (int i = 0; i < 256; i++)
				for (int c = 0; c < 3; c++)
					palette[4 * i + c] = (byte)(f.readByte() << 2);
			logo.pixels = (byte *)malloc(pixels ? pixels : 1);
			if (logo.pixels && f.read(logo.pixels, pixels) == pixels && !f.ioFailed()) {
				logo.width = width;
				logo.height = height;
				loaded = true;
			} else {
				warning("Cannot read %s", kCreditsLogo);
				free(logo.pixels);
				logo.pixels = nullptr;
			}
		}
	} else {
		warning("Can't find credits.bmp");
	}
	if (!loaded) {
		memset(palette, 0, PALETTE_SIZE);
		palette[4 * kCreditsPen] = palette[4 * kCreditsPen + 1] = palette[4 * kCreditsPen + 2] = kCreditsGrey;
	}
}

} // End of anonymous namespace

namespace {

// The bytes of the text for the line splitter, whose lines are ended in
// the same bytes: a line never reaches past the bytes it was taken from.
class TextBytes {
public:
	TextBytes(const char *bytes, uint32 size) : _bytes(bytes), _size(size), _at(0) {}

	bool next(byte &c) {
		if (_at == _size)
			return false;
		c = (byte)_bytes[_at++];
		return true;
	}
	void putBack() { _at--; }
	uint32 at() const { return _at; }

private:
	const char *_bytes;
	uint32 _size;
	uint32 _at;
};

void addLine(Common::Array<CreditsLine> &lines, const char *text, int type, int top, int height) {
	// A roll has thousands of lines: the fixed step of push_back would copy
	// them over and over.
	const CreditsLine line = { text, type, top, height, nullptr, false };
	lines.appendGrowing(&line, 1);
}

} // End of anonymous namespace

int readCreditsText(Common::SeekableReadStream &f, int logoHeight, Common::Array<char> &text,
                    Common::Array<CreditsLine> &lines) {
	// One byte more than the file, for the end of a last line that has no
	// newline.
	const uint32 size = f.size() > f.pos() ? f.size() - f.pos() : 0;
	text.resize(size + 1);
	TextBytes bytes(text.begin(), f.read(text.begin(), size));
	int top = kFirstTop;
	uint paragraphStart = 0;
	bool paragraphHasRoles = false;
	while (true) {
		char *buffer = text.begin() + bytes.at();
		const bool got = Common::takeLine(bytes, buffer, kCreditsLineLength + 1) != Common::kNoLine;
		if (!got || !buffer[0]) {
			if (!paragraphHasRoles)
				for (uint i = paragraphStart; i < lines.size(); i++)
					lines[i].type = kLineCentre;
			if (!got)
				break;
			top += kParagraphGap;
			paragraphStart = lines.size();
			paragraphHasRoles = false;
			continue;
		}
		for (char *c = buffer; *c; c++) {
			if ((byte)*c == kTextTab)
				*c = ' ';
			else if ((byte)*c == kTextDot)
				*c = '.';
		}
		if (char *caret = strchr(buffer, kRoleMark)) {
			// The name before the caret, if any, and the role after it.
			paragraphHasRoles = true;
			*caret = 0;
			if (caret != buffer)
				addLine(lines, buffer, kLineLeft, top, kLineHeight);
			addLine(lines, caret + 1, kLineRight, top, kLineHeight);
			top += kLineStep;
		} else if (!strcmp(buffer, kLogoMark)) {
			addLine(lines, buffer, kLineLeft, top, logoHeight);
			top += logoHeight;
		} else {
			addLine(lines, buffer, kLineLeft, top, kLineHeight);
			top += kLineStep;
		}
	}
	return top;
}

void Screen::drawCreditsPicture(const byte *pixels, uint16 width, uint16 height, int x, int y) {
	SpriteDesc s;
	memset(&s, 0, sizeof(s));
	s.x = (int16)x;
	s.y = (int16)y;
	s.width = width;
	s.height = height;
	s.drawFlags = RDSPR_TRANS | RDSPR_DISPLAYALIGN | RDSPR_NOCOMPRESSION;
	s.data = pixels;
	s.dataSize = (uint32)width * height;
	renderSprite(&s);
}

void Screen::runCredits() {
	// Without the text there is nothing to roll: the game goes on as it was,
	// its sound, pointer and picture untouched.
	Common::File text;
	if (!text.open(kCreditsText)) {
		warning("Can't find credits.clu");
		return;
	}
	Sound *sound = _vm->_sound;
	Mouse *mouse = _vm->_mouse;
	const uint32 loopingMusic = sound->loopingMusicId();
	// The player's own mutes stay as they were after the credits.
	const bool effectsMuted = sound->isEffectsMuted();
	const bool speechMuted = sound->isSpeechMuted();
	mouse->setCursor(0);
	sound->muteEffects(true);
	sound->muteSpeech(true);
	awaitFade();
	fadeOut(kCreditsFadeSeconds);
	awaitFade();
	mouse->hideBarsAtOnce();

	CreditsLogo logo;
	byte palette[PALETTE_SIZE];
	loadLogo(logo, palette);
	setColours(0, 256, palette, RDPAL_INSTANT);

	Common::Array<char> textBytes;
	Common::Array<CreditsLine> lines;
	const int endTop = readCreditsText(text, logo.height, textBytes, lines);
	text.close();

	sound->streamCompMusic(kCreditsMusic, false);
	clearGameArea();
	fadeIn(0);

	const int steps = endTop + kExtraSteps;
	const uint32 startTime = _vm->getMillis();
	int32 musicLength = 1000 * (sound->musicSecondsRemaining() - kMusicTailSeconds);
	if (musicLength < (int32)(kMinStepMs * steps))
		musicLength = (int32)(kMinStepMs * steps);

	bool abortCredits = false;
	bool fadingDown = false;
	uint firstLine = 0;
	for (int pos = 0; pos < steps && !_vm->shouldQuit(); pos++) {
		clearGameArea();
		for (uint i = firstLine; i < lines.size(); i++) {
			CreditsLine &line = lines[i];
			if (line.freed)
				continue;
			if (line.top + line.height < pos) {
				debug(2, "Freeing line %d: '%s'", i, line.text);
				free(line.sprite);
				line.sprite = nullptr;
				line.freed = true;
				if (i == firstLine)
					firstLine++;
				continue;
			}
			if (line.top >= pos + VIEW_HEIGHT)
				break;
			const int y = line.top - pos;
			if (line.type == kLineCentre && !strcmp(line.text, kLogoMark)) {
				if (logo.pixels)
					drawCreditsPicture(logo.pixels, logo.width, logo.height, (SCREEN_WIDTH - logo.width) / 2, y);
				continue;
			}
			if (!line.sprite) {
				debug(2, "Creating line %d: '%s'", i, line.text);
				line.sprite = _vm->_textRenderer->makeTextSprite((const byte *)line.text, kTextWidth,
				                                                 kCreditsPen, _vm->_textRenderer->_speechFont,
				                                                 kCreditsBorder);
			}
			const uint16 width = READ_LE_UINT16(line.sprite + 4);
			const uint16 height = READ_LE_UINT16(line.sprite + 6);
			int x;
			if (line.type == kLineLeft)
				x = kNameEnd - width;
			else if (line.type == kLineRight)
				x = kRoleStart;
			else
				x = (SCREEN_WIDTH - width) / 2;
			drawCreditsPicture(line.sprite + FrameHead::SIZE, width, height, x, y);
		}
		showFrame(true);

		KeyboardEvent *key = _vm->takeKey();
		if (key && key->ascii == kEscape && !fadingDown) {
			fadeOut(kCreditsFadeSeconds);
			fadingDown = true;
		}
		if (fadingDown && _fadeState == RDFADE_BLACK) {
			abortCredits = true;
			break;
		}
		_vm->sleepUntil(startTime + (uint32)(((int64)musicLength * pos) / steps));
	}

	for (uint i = 0; i < lines.size(); i++)
		free(lines[i].sprite);
	free(logo.pixels);

	if (!abortCredits) {
		fadeOut(kCreditsFadeSeconds);
		// The rest of the music plays to a black screen; nothing may mix
		// it (no sound device), so the wait ends when it should have ended.
		const uint32 musicEnd = _vm->getMillis() + 1000 * (uint32)sound->musicSecondsRemaining() + kMusicEndSlackMs;
		while (sound->musicSecondsRemaining() && !_vm->shouldQuit() && _vm->getMillis() < musicEnd) {
			showFrame(false);
			_vm->system()->delayMillis(kMusicPollMs);
		}
	}
	if (_vm->shouldQuit())
		return;

	awaitFade();
	sound->muteEffects(effectsMuted);
	sound->muteSpeech(speechMuted);
	if (loopingMusic)
		sound->streamCompMusic(loopingMusic, true);
	else
		sound->stopMusic(false);
	if (!mouse->_cursorOff || mouse->_chooserShown)
		mouse->setCursor(kNormalPointer);
	if (_vm->_logic->getVar(DEAD))
		mouse->buildTopMenu();
}

} // End of namespace Sword2
