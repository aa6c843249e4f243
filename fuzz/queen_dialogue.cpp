// Arbitrary bytes as a Queen .DOG file (after its 20-byte header) given to
// the dialogue reader, and when it is taken, a conversation run with the
// player's choices scripted. The first byte chooses the language, whether
// the person has a bob, whether the conversation was held before, whether
// the person speaks as a large head, and the talk speed; the second seeds
// the choices (keys 1 to 4, clicks on the options and on the scroll
// arrows). The conversation is quit after a bounded number of frames.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "common/codes.h"
#include "engines/engine.h"
#include "engines/queen/bankman.h"
#include "engines/queen/display.h"
#include "engines/queen/graphics.h"
#include "engines/queen/grid.h"
#include "engines/queen/logic.h"
#include "engines/queen/queen.h"
#include "engines/queen/resource.h"
#include "engines/queen/talk.h"
#include "fuzz/queen_fuzz_world.h"

namespace {

// Frames a conversation may take before the player quits it.
const int kMaxUpdates = 4000;

const int kLanguages[8] = { Common::EN_ANY, Common::DE_DEU, Common::FR_FRA, Common::IT_ITA,
                            Common::HB_ISR, Common::ES_ESP, Common::EN_ANY, Common::DE_DEU };

// The logic, the display, the bobs, the banks and the zones of the world's
// tables; input, sound and walking are the scripted talk's.
class DialogueRig : public Queen::QueenEngine {
public:
	explicit DialogueRig(OSystem *system) : Queen::QueenEngine(system) {
		_resource = new Queen::Resource();
		_bankMan = new Queen::BankManager(_resource, _resource->getPlatform());
		_display = new Queen::Display(this, system);
		_logic = new Queen::LogicGame(this);
		_grid = new Queen::Grid(this);
		_graphics = new Queen::Graphics(this);
	}
	~DialogueRig() override {
		delete _graphics;
		delete _grid;
		_graphics = 0;
		_grid = 0;
	}
};

class ScriptedTalk : public Queen::Talk {
public:
	ScriptedTalk(Queen::QueenEngine *vm, int language, bool hasBob, bool head, uint8 seed)
		: Queen::Talk(vm), _language(language), _name(head ? "FAYE-H" : "GUARD"), _seed(seed) {
		memset(&_actor, 0, sizeof(_actor));
		_actor.bobNum = hasBob ? 1 : 0;
		_actor.color = 5;
		_actor.bankNum = 15;
		_actor.x = 100;
		_actor.y = 120;
	}
	int updates() const { return _updates; }

protected:
	void update(bool checkPlayerInput) override {
		if (++_updates > kMaxUpdates)
			_quit = true;
		if (!checkPlayerInput)
			return;
		_seed = _seed * 1103515245u + 12345u;
		const uint32 r = _seed >> 16;
		_button = 0;
		_mouse = Common::Point(0, 0);
		_verb = 0;
		switch (r % 8) {
		case 0:
			_mouse = Common::Point(310, 160);  // the up arrow
			_button = 1;
			break;
		case 1:
			_mouse = Common::Point(310, 180);  // the down arrow
			_button = 1;
			break;
		case 2:
		case 3:
			_mouse = Common::Point((int16)((r >> 3) % 300), (int16)(150 + (r >> 5) % 50));
			_button = (r >> 4) & 1;
			break;
		default:
			_verb = 13 + (int)((r >> 3) % 5);  // keys 1 to 4 and one past them
			break;
		}
	}
	bool talkQuit() const override { return _quit; }
	void talkQuitReset() override { _quit = false; }
	bool cutawayQuit() const override { return false; }
	bool cutawayRunning() const override { return false; }
	int keyVerb() const override { return _verb; }
	void clearKeyVerb() override { _verb = 0; }
	int mouseButton() const override { return _button; }
	void clearMouseButton() override { _button = 0; }
	Common::Point mousePos() const override { return _mouse; }
	void playSpeech(const char *name) override { queenFuzzCheck(strlen(name) < Queen::Talk::MAX_STRING_SIZE); }
	void stopSpeech() override {}
	bool speechActive() const override { return false; }
	bool speechOn() const override { return false; }
	bool speechFileExists() const override { return false; }
	void playRoomSfx() override {}
	bool preparePerson(uint16, Queen::Person *out) override {
		out->actor = &_actor;
		out->name = _name;
		out->anim = 0;
		out->bobFrame = 0;
		return true;
	}
	uint16 personObject(uint16) override { return 2; }
	void joeFace() override {}
	void playJoeGrabPose(int) override {}
	void joeSays(int reply) override { queenFuzzCheck(reply >= 1 && reply <= Queen::JOE_RESPONSE_MAX); }
	void addItem(int16) override {}
	void removeItem(int16) override {}
	void moveJoe(int16, int16) override {}
	void movePerson(Queen::Person *, int16, int16) override {}
	byte *loadDogFile(const char *, uint32 *) override { return 0; }
	int language() const override { return _language; }
	int platform() const override { return Common::kPlatformPC; }
	uint random(uint max) override { return max ? (_seed >> 8) % max : 0; }

private:
	int _language;
	const char *_name;
	uint32 _seed;
	int _updates = 0;
	bool _quit = false;
	int _verb = 0;
	int _button = 0;
	Common::Point _mouse;
	Queen::ActorData _actor;
};

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 2)
		return 0;
	FuzzInput input(data, size);
	const uint8 control = input.frontByte();
	const uint8 talkKey = input.frontByte();
	const std::vector<byte> file = input.rest();
	QueenFuzzSystem &system = queenFuzzSystem();
	static bool written = false;
	if (!written) {
		queenFuzzGame().writeDataFile({}, true);
		written = true;
	}
	system.script(-1, 0);

	DialogueRig *rig = new DialogueRig(&system);
	// Without an engine in g_engine a fatal error skips the debugger console
	// and traps in the system's quit, so the fuzzer keeps the input.
	g_engine = 0;
	rig->talkSpeed(control & 0x80 ? Queen::QueenEngine::MAX_TEXT_SPEED : 30);
	Queen::Logic *logic = rig->logic();
	logic->currentRoom(1);
	if (control & 0x10) {
		// Held before, with one option used up and one replaced, for
		// every conversation slot the file may name.
		for (int i = 0; i < Queen::TALK_SELECTED_COUNT; ++i) {
			Queen::TalkSelected *ts = logic->talkSelected(i);
			ts->hasTalkedTo = true;
			ts->values[1] = -1;
			ts->values[2] = 11;
		}
	}
	if (control & 0x20)
		logic->gameState(6, 2);

	{
		ScriptedTalk talk(rig, kLanguages[control & 7], (control & 8) == 0, (control & 0x40) != 0, talkKey);
		const uint32 bodySize = (uint32)file.size();
		byte *body = new byte[bodySize ? bodySize : 1];
		if (bodySize)
			memcpy(body, file.data(), bodySize);
		if (talk.loadData(body, bodySize)) {
			queenFuzzCheck(talk.levelCount() >= 0 && talk.levelCount() < Queen::Talk::LEVEL_COUNT);
			char cutaway[Queen::Talk::MAX_STRING_SIZE];
			memset(cutaway, 'x', sizeof(cutaway));
			talk.runTalk(1, cutaway);
			queenFuzzCheck(strlen(cutaway) <= 20);
			queenFuzzCheck(talk.updates() <= kMaxUpdates + 1000);
			queenFuzzCheck(!rig->graphics()->bob(Queen::Talk::ARROW_BOB_UP)->active);
			queenFuzzCheck(!rig->graphics()->bob(Queen::Talk::ARROW_BOB_DOWN)->active);
		}
	}
	delete rig;
	return 0;
}
