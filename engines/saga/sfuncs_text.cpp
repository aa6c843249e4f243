/*
 * Script opcodes that put text in front of the player: speech by several actors, portraits, typed
 * numbers, captions and placards. The handlers pop their arguments from the calling thread's
 * stack, so the order of the pops is the order the scripts rely on. Most of the work goes to the
 * interface, actor and scene objects, and a handler that must hold its script calls wait on the
 * thread. The two placard handlers queue chains of events instead of drawing, and share a palette
 * copy and a text entry kept in the Script object between the calls.
 */
#include "engines/saga/script.h"

#include "common/debug.h"
#include "common/util.h"
#include "engines/saga/actor.h"
#include "engines/saga/events.h"
#include "engines/saga/font.h"
#include "engines/saga/gfx.h"
#include "engines/saga/interface.h"
#include "engines/saga/render.h"
#include "engines/saga/saga.h"
#include "engines/saga/scene.h"
#include "gui/debugger.h"

#include <stdio.h>

namespace Saga {

namespace {

// Voice numbers outside this range mean the line has none.
const int kFirstVoice = 1;
const int kLastVoice = 4000;
// The second game's joint lines past this string have no voices.
const int kLastVoicedJointLine = 337;
const int kPlacardFadeMillis = 320;
const int kPlacardColour = 138;
// Script text lies on a line this many pixels above and below its point.
const int kScriptTextHalfHeight = 6;
// Where a typed number is cut: the result is 16 bits.
const int kNumberMax = 32767;

// Reads an optional sign and then digits up to the first other character, so "12a" gives 12 and an
// empty text 0. The value is capped at 32768 after each digit, which keeps the multiplication from
// overflowing on long input. "-40000" thus gives -32768 and "40000" gives 32767, both within 16
// bits.
int typedNumber(const char *text) {
	bool negative = false;
	if (*text == '-' || *text == '+')
		negative = *text++ == '-';
	int value = 0;
	for (; *text >= '0' && *text <= '9'; ++text)
		value = MIN(value * 10 + (*text - '0'), kNumberMax + 1);
	return negative ? -value : MIN(value, kNumberMax);
}

// Fills in the three fields that select an event's handler; callers add duration, data and
// parameters before they queue the copy.
Event makeScriptEvent(int type, int code, int op) {
	Event event;
	event.type = type;
	event.code = code;
	event.op = op;
	return event;
}

} // End of anonymous namespace

void Script::sfPutString(ScriptThread *thread, int nArgs, bool &) {
	const char *text = thread->_strings->getString(thread->pop());
	if (GUI::Debugger *console = _vm->getDebugger())
		console->consolePrintf("sfPutString: %s\n", text);
	debug(0, "sfPutString: %s", text);
}

// Runs in two passes. The first finds no finished input, opens the input field and suspends the
// thread; a later pass finds state 1 or 2, stores the result and resets the state, so that the
// next request starts afresh. State 2 yields -1, which a script cannot tell from a typed -1.
void Script::sfGetNumber(ScriptThread *thread, int nArgs, bool &stopParsing) {
	Interface *panel = _vm->_interface;
	switch (panel->numberInputState()) {
	case 1:
		thread->_returnValue = (int16)typedNumber(panel->numberInputText());
		panel->resetNumberInputState();
		break;
	case 2:
		thread->_returnValue = -1;
		panel->resetNumberInputState();
		break;
	default:
		// The call runs again once the player has typed the number.
		panel->enterNumberInput();
		thread->wait(kWaitTypeStatusTextInput);
		// Ends the interpreter's current run, since there is no return value yet for the script to
		// go on with.
		stopParsing = true;
		break;
	}
}

// Shared body of the two joint speech opcodes. The stack holds the string number, the actor count,
// the flags if the opcode has them, and then the actors; popping the flags at any other point
// would shift the actor numbers.
void Script::simultaneousSpeech(ScriptThread *thread, bool withFlags, const char *name) {
	const int16 stringId = thread->pop();
	const int16 actorsCount = thread->pop();
	const int speechFlags = withFlags ? thread->pop() : 0;
	// Must come before the pops below, which write into an array of fixed size.
	if (actorsCount > kActorSpeakersMax)
		error("%s actorsCount=0x%X exceed ACTOR_SPEECH_ACTORS_MAX", name, actorsCount);
	uint16 actors[kActorSpeakersMax];
	for (int i = 0; i < actorsCount; ++i)
		actors[i] = (uint16)thread->pop();
	const char *text = thread->_strings->getString(stringId);

	int voice = -1;
	const VoiceTable *voices = thread->_voiceLUT;
	// Applies just to the opcode without flags: in the second game string 337 still looks up its
	// voice, while 338 is spoken without one.
	const bool unvoiced = !withFlags && _vm->getGameType() == kGameTypeSecond && stringId > kLastVoicedJointLine;
	// The table may be absent or shorter than the string list, so the index is checked against its
	// count; the line is then still shown, with voice -1.
	if (voices && voices->voices && !unvoiced && stringId >= 0 && stringId < voices->count) {
		voice = voices->voices[stringId];
		if (voice < kFirstVoice || voice > kLastVoice)
			voice = -1;
	}
	// A negative count pops no actors in the loop above and is passed on as 0.
	_vm->_actor->speakTogether(text, actors, MAX<int>(actorsCount, 0), speechFlags, voice);
	thread->wait(kWaitTypeSpeech);
}

void Script::sfSimulSpeech(ScriptThread *thread, int nArgs, bool &) {
	simultaneousSpeech(thread, false, "sfSimulSpeech");
}

void Script::sfSimulSpeech2(ScriptThread *thread, int nArgs, bool &) {
	simultaneousSpeech(thread, true, "sfSimulSpeech2");
}

void Script::sfSetPortrait(ScriptThread *thread, int nArgs, bool &) {
	_vm->_interface->setRightPortrait(thread->pop());
	_vm->_interface->redraw();
}

void Script::sfSetProtagPortrait(ScriptThread *thread, int nArgs, bool &) {
	_vm->_interface->setLeftPortrait(thread->pop());
	_vm->_interface->redraw();
}

void Script::sfSetPortraitBgColor(ScriptThread *thread, int nArgs, bool &) {
	const int16 red = thread->pop();
	const int16 green = thread->pop();
	const int16 blue = thread->pop();
	// Keeps the low byte of each component, so 256 becomes 0 and -1 becomes 255.
	_vm->_interface->setPortraitBgColor(red & 0xFF, green & 0xFF, blue & 0xFF);
}

// The script gives a position and a size, while the box stores edges: left 10 and width 100 make
// right 110.
void Script::sfSetSpeechBox(ScriptThread *thread, int nArgs, bool &) {
	const int16 left = thread->pop();
	const int16 top = thread->pop();
	const int16 width = thread->pop();
	const int16 height = thread->pop();
	Common::Rect &box = _vm->_actor->_scriptSpeechBox;
	box.left = left;
	box.top = top;
	box.right = (int16)(left + width);
	box.bottom = (int16)(top + height);
}

// Shows the popped number in the status line; snprintf cuts the text to the buffer.
void Script::sfDebugShowData(ScriptThread *thread, int nArgs, bool &) {
	char text[kStatusTextLength];
	snprintf(text, sizeof(text), "Reached breakpoint %d", thread->pop());
	_vm->_interface->showStatusText(text, -1);
}

void Script::sfDisableAbortSpeeches(ScriptThread *thread, int nArgs, bool &) {
	_vm->_interface->setSpeechSkipBlocked(thread->pop() != 0);
}

// Shows one string centred on a point, without holding the thread as joint speech does.
void Script::sfScriptText(ScriptThread *thread, int nArgs, bool &) {
	const int16 stringId = thread->pop();
	const int16 flags = thread->pop();
	const int16 colour = thread->pop();
	const int16 x = thread->pop();
	const int16 y = thread->pop();
	const char *text = thread->_strings->getString(stringId);
	Font *font = _vm->_font;
	// Measured with the outline flag, as the outline counts towards the width that centres the
	// text.
	const int width = font->textWidth(font->fontIdFor(kKnownFontScript), text, 0, kFontOutline);
	Common::Rect rect;
	rect.top = (int16)(y - kScriptTextHalfHeight);
	rect.bottom = (int16)(y + kScriptTextHalfHeight);
	// With x 160 and a width of 101 the left edge is 160 - 50 = 110. The right edge is derived
	// from the left one, so an odd width loses no pixel to the division.
	rect.left = (int16)(x - width / 2);
	rect.right = (int16)(rect.left + width);
	// The colour has to be set before the speech call, which takes none itself.
	_vm->_actor->setSpeechColor(colour, _vm->KnownColor2ColorId(kKnownColorBlack));
	_vm->_actor->speakPlain(rect, &text, 1, -1, flags);
}

// Copies the scene's background picture over the background surface, wiping what was drawn there
// since; without a picture the surface stays as it is.
void Script::sfEraseDelta(ScriptThread *thread, int nArgs, bool &) {
	BGInfo bgInfo;
	_vm->_scene->getBGInfo(bgInfo);
	if (bgInfo.buffer)
		_vm->_render->getBackGroundSurface()->blit(bgInfo.bounds, bgInfo.buffer);
}

void Script::sfPlacard(ScriptThread *thread, int nArgs, bool &) {
	// The second game shows its psychic profiles in place of placards.
	if (_vm->getGameType() != kGameTypeFirst) {
		warning("Psychic profile is not implemented");
		return;
	}
	// The wake event at the end of the chain carries this same wait type; the two must match for
	// the thread to resume.
	thread->wait(kWaitTypePlacard);
	Interface *panel = _vm->_interface;
	// Saved before the mode changes, because sfPlacardOff returns to it through recallMode.
	panel->storeMode();
	panel->setMode(kPanelPlacard);
	const char *text = thread->_strings->getString(thread->pop());
	EventList &events = *_vm->_events;
	Scene &scene = *_vm->_scene;
	const DisplayLayout &layout = _vm->getDisplayInfo();

	// Head of the chain. The later events are attached to it, so they follow in the order written:
	// the screen is black before the fill and the text are drawn, and the fade back comes after
	// them.
	Event *chain = events.queueEvent(makeScriptEvent(kEvTOneshot, kCursorEvent, kEventHide));
	_vm->_gfx->getCurrentPal(_placardPalette);
	Event fade = makeScriptEvent(kEvTImmediate, kPalEvent, kEventPalToBlack);
	fade.duration = kPlacardFadeMillis;
	// The event keeps a pointer and runs after this method has returned, so the palette lives in a
	// member and not in a local.
	fade.data = _placardPalette;
	events.chainEvent(chain, fade);
	events.chainEvent(chain, makeScriptEvent(kEvTOneshot, kInterfaceEvent, kEventClearStatus));
	Event flag = makeScriptEvent(kEvTOneshot, kGraphicsEvent, kEventSetFlag);
	flag.param = RF_PLACARD;
	events.chainEvent(chain, flag);
	Event fill = makeScriptEvent(kEvTOneshot, kGraphicsEvent, kEventFillRect);
	fill.param = kPlacardColour;
	fill.param2 = 0;
	fill.param3 = scene.getHeight();
	fill.param4 = 0;
	fill.param5 = layout.logicalWidth;
	fill.data = static_cast<Graphics::Surface *>(&_vm->_gfx->getBackBuffer());
	events.chainEvent(chain, fill);

	TextListEntry entry;
	entry.knownColor = kKnownColorBrightWhite;
	entry.effectKnownColor = kKnownColorBlack;
	entry.flags = kFontOutline | kFontCentered;
	entry.font = kKnownFontMedium;
	entry.text = text;
	entry.point.x = (int16)(layout.logicalWidth / 2);
	// Centres one line of text in the scene's height, not the screen's: a scene of 137 and glyphs
	// of 11 give 63.
	entry.point.y = (int16)((scene.getHeight() - _vm->_font->glyphHeight(_vm->_font->fontIdFor(kKnownFontMedium))) / 2);
	// Kept in a member because sfPlacardOff needs the same entry to remove the text.
	_placardTextEntry = scene.addTextEntry(entry);
	Event show = makeScriptEvent(kEvTOneshot, kTextEvent, kEventDisplay);
	show.data = _placardTextEntry;
	events.chainEvent(chain, show);

	Event fadeIn = makeScriptEvent(kEvTImmediate, kPalEvent, kEventBlackToPal);
	fadeIn.duration = kPlacardFadeMillis;
	fadeIn.data = const_cast<PalEntry *>(scene.getBGPal());
	events.chainEvent(chain, fadeIn);
	Event wake = makeScriptEvent(kEvTOneshot, kScriptEvent, kEventThreadWake);
	wake.param = kWaitTypePlacard;
	events.chainEvent(chain, wake);
}

// Undoes sfPlacard in a second chain: fade out, clear the flag and remove the text while the
// screen is black, fade in, show the cursor again and wake the thread.
void Script::sfPlacardOff(ScriptThread *thread, int nArgs, bool &) {
	thread->wait(kWaitTypePlacard);
	_vm->_interface->recallMode();
	EventList &events = *_vm->_events;

	// Taken anew, since the fade starts from the colours on screen now and not from those saved
	// before the placard.
	_vm->_gfx->getCurrentPal(_placardPalette);
	Event fade = makeScriptEvent(kEvTImmediate, kPalEvent, kEventPalToBlack);
	fade.duration = kPlacardFadeMillis;
	fade.data = _placardPalette;
	Event *chain = events.queueEvent(fade);
	Event flag = makeScriptEvent(kEvTOneshot, kGraphicsEvent, kEventClearFlag);
	flag.param = RF_PLACARD;
	events.chainEvent(chain, flag);
	Event remove = makeScriptEvent(kEvTOneshot, kTextEvent, kEventRemove);
	// The event takes the pointer before the member is cleared on the next line; the other order
	// would send a null entry.
	remove.data = _placardTextEntry;
	_placardTextEntry = 0;
	events.chainEvent(chain, remove);
	Event fadeIn = makeScriptEvent(kEvTImmediate, kPalEvent, kEventBlackToPal);
	fadeIn.duration = kPlacardFadeMillis;
	fadeIn.data = const_cast<PalEntry *>(_vm->_scene->getBGPal());
	events.chainEvent(chain, fadeIn);
	events.chainEvent(chain, makeScriptEvent(kEvTOneshot, kCursorEvent, kEventShow));
	Event wake = makeScriptEvent(kEvTOneshot, kScriptEvent, kEventThreadWake);
	wake.param = kWaitTypePlacard;
	events.chainEvent(chain, wake);
}

} // End of namespace Saga
