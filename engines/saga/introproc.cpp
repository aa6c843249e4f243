// The openings of both games: the scene queue of the intro and the scene
// procedures that play each intro scene by queuing its events.
//
// The narration and the credits keep their voices, line counts, fonts and
// timings; their texts are left empty, so the intro shows no words.

#include "common/debug.h"
#include "engines/saga/animation.h"
#include "engines/saga/events.h"
#include "engines/saga/font.h"
#include "engines/saga/gfx.h"
#include "engines/saga/interface.h"
#include "engines/saga/music.h"
#include "engines/saga/rscfile.h"
#include "engines/saga/scene.h"
#include "engines/saga/sndres.h"

#include <string.h>

namespace Saga {

namespace {

// A narration line lasts this long per character when its voice is missing.
const int kNarrationMillisPerCharacter = 90;
// Milliseconds between the removal of one line and the display of the next; the first line of a
// scene has no such gap.
const int kNarrationLineGap = 50;
const int kSceneEndDelay = 50;
const int kNarrationTop = 170;
const int kNarrationTopGerman = 160;
const int kLogoFrameMillis = 90;
const int kTreeHouseFrameMillis = 100;
const int kSecondGameMovieFrameMillis = 80;
const int kCaveDissolveMillis = 3000;
const int kCreditsScreenHeight = 200;
const int kCreditsCentreX = 160;
const int kHeadingSpacing = 4;
const int kNameSpacing = 2;
const int kMovieFadeMillis = 1000;
const int kMovie3EndAdlib = 19500;
const int kMovie3EndMidi = 28750;
// The music resources the intro plays.
const int kIntroMusicLogo = 9;
const int kIntroMusicValley = 10;
const int kIntroMusicMovie3 = 1;
// The game number of the first game's CD release on the PC.
const int kCDGameNumber = 3;

// The logo scene links its opening animations into one; the re-released
// editions and the Macintosh carry fewer of them.
struct LogoAnimations {
	bool reRelease;
	bool macintosh;
	int lastAnimation;
};
const LogoAnimations kLogoAnimations[] = {
	{ true, true, 3 }, { true, false, 2 }, { false, true, 4 }, { false, false, 5 },
};

// One entry of the first game's intro queue; resourceId is the number before
// convertMacResourceId() adapts it.
struct FirstGameIntroScene {
	int32 resourceId;
	SceneProc proc;
	int transitionType;
};

} // End of anonymous namespace

// A cave scene's narration: the voice of each line, the text it would show;
// in English, then in German, with the same voices.
IntroDialogue Scene::_caveDialogues[2][kIntroCaves][kIntroCaveLinesMax] = {
	{
		{ { 0, "" }, { 1, "" }, { 2, "" }, { 3, "" } },
		{ { 4, "" }, { 5, "" }, { 6, "" } },
		{ { 7, "" }, { 8, "" }, { 9, "" } },
		{ { 10, "" }, { 11, "" }, { 12, "" }, { 13, "" } },
	},
	{
		{ { 0, "" }, { 1, "" }, { 2, "" }, { 3, "" } },
		{ { 4, "" }, { 5, "" }, { 6, "" } },
		{ { 7, "" }, { 8, "" }, { 9, "" } },
		{ { 10, "" }, { 11, "" }, { 12, "" }, { 13, "" } },
	},
};
// Lines in use in each cave. Rows of _caveDialogues with three lines have a zeroed tail, which
// would play voice 0 again if a count were too high.
const int Scene::kCaveLineCounts[kIntroCaves] = { 4, 3, 3, 4 };

// Keeps the pointer and not a copy, so the text must live until the intro has played. The table is
// static and thus shared by every Scene; a cave or line out of range is ignored.
void Scene::setIntroDialogueText(bool german, int cave, int line, const char *text) {
	if (cave < 0 || cave >= kIntroCaves || line < 0 || line >= kCaveLineCounts[cave])
		return;
	_caveDialogues[german ? 1 : 0][cave][line].text = text;
}

// Every language and edition, unless the Macintosh port credits its own.
enum {
	kAnyLanguage = -1,
	// Each edition has its own bit, so one credit can name several. runningEdition() returns a
	// single bit and takesPart() tests it against the credit's mask.
	kEditionFloppy = 1,
	kEditionCD = 2,
	kEditionMac = 4,
	kEditionRurovazu = 8,
	kAllEditions = 0xFFFF,
	// All bits but that of kEditionRurovazu: 0xFFFF - 8 = 0xFFF7.
	kAllButRurovazu = 0xFFF7
};

// The last two pairs have opposite masks, so exactly one of them shows in an edition. Every
// edition therefore gets four headings and four names, and the layout height hardly depends on it.
const IntroCredit Scene::kValleyCredits[] = {
	{ kAnyLanguage, kAllEditions, kCreditHeading, "" },   // producer
	{ kAnyLanguage, kAllEditions, kCreditName, "" },
	{ kAnyLanguage, kAllEditions, kCreditHeading, "" },   // executive producer
	{ kAnyLanguage, kAllEditions, kCreditName, "" },
	{ kAnyLanguage, kAllEditions, kCreditHeading, "" },   // second executive producer
	{ kAnyLanguage, kAllEditions, kCreditName, "" },
	{ kAnyLanguage, kAllButRurovazu, kCreditHeading, "" },  // publisher
	{ kAnyLanguage, kAllButRurovazu, kCreditName, "" },
	{ kAnyLanguage, kEditionRurovazu, kCreditHeading, "" },
	{ kAnyLanguage, kEditionRurovazu, kCreditName, "" },
};

// The order is the order on screen: a heading opens a paragraph and the names after it belong to
// it. A list should start with a heading, as only headings add the paragraph gap.
const IntroCredit Scene::kTreeHouseCredits1[] = {
	{ kAnyLanguage, kAllEditions, kCreditHeading, "" },   // game design
	{ kAnyLanguage, kAllEditions, kCreditName, "" },
	{ kAnyLanguage, kAllEditions, kCreditName, "" },
	{ kAnyLanguage, kAllEditions, kCreditHeading, "" },   // screenplay and dialogue
	{ kAnyLanguage, kAllEditions, kCreditName, "" },
	{ kAnyLanguage, kAllEditions, kCreditName, "" },
	{ kAnyLanguage, kAllEditions, kCreditName, "" },
	{ kAnyLanguage, kAllEditions, kCreditName, "" },
	{ kAnyLanguage, kAllEditions, kCreditName, "" },
};

const IntroCredit Scene::kTreeHouseCredits2[] = {
	{ kAnyLanguage, kAllEditions, kCreditHeading, "" },   // art direction
	{ kAnyLanguage, kAllEditions, kCreditName, "" },
	{ kAnyLanguage, kAllEditions, kCreditHeading, "" },   // art
	{ kAnyLanguage, kAllEditions, kCreditName, "" },
	{ kAnyLanguage, kAllEditions, kCreditName, "" },
	{ kAnyLanguage, kAllEditions, kCreditName, "" },
	{ kAnyLanguage, kAllEditions, kCreditName, "" },
	{ kAnyLanguage, kAllEditions, kCreditName, "" },
	{ kAnyLanguage, kAllEditions, kCreditName, "" },
	{ kAnyLanguage, kAllEditions, kCreditName, "" },
	{ kAnyLanguage, kAllEditions, kCreditName, "" },
	{ kAnyLanguage, kAllEditions, kCreditName, "" },
	{ kAnyLanguage, kAllEditions, kCreditName, "" },
	{ kAnyLanguage, kAllEditions, kCreditName, "" },
	{ kAnyLanguage, kAllEditions, kCreditName, "" },
};

// The Macintosh edition takes three more lines and one more heading than the others;
// queueCredits() measures what takes part, so the gaps shrink to make room.
const IntroCredit Scene::kFairPathCredits1[] = {
	{ kAnyLanguage, kAllEditions, kCreditHeading, "" },   // programming
	{ kAnyLanguage, kAllEditions, kCreditName, "" },
	{ kAnyLanguage, kAllEditions, kCreditName, "" },
	{ kAnyLanguage, kAllEditions, kCreditHeading, "" },   // additional programming
	{ kAnyLanguage, kAllEditions, kCreditName, "" },
	{ kAnyLanguage, kEditionMac, kCreditHeading, "" },    // the Macintosh version
	{ kAnyLanguage, kEditionMac, kCreditName, "" },
	{ kAnyLanguage, kEditionMac, kCreditName, "" },
	{ kAnyLanguage, kAllEditions, kCreditHeading, "" },   // music and sound
	{ kAnyLanguage, kAllEditions, kCreditName, "" },
	{ kAnyLanguage, kAllEditions, kCreditName, "" },
	{ kAnyLanguage, kAllEditions, kCreditName, "" },
};

const IntroCredit Scene::kFairPathCredits2[] = {
	{ kAnyLanguage, kAllEditions, kCreditHeading, "" },   // direction
	{ kAnyLanguage, kAllEditions, kCreditName, "" },
	{ kAnyLanguage, kAllEditions, kCreditName, "" },
};

namespace {

// Played from top to bottom. The entries marked kTransitionNoFade after the logo have procedures
// that open with a dissolve of their own, so the two choices belong together.
const FirstGameIntroScene kFirstGameIntro[] = {
	{ 1538, &Scene::SC_introLogoProc, kTransitionNoFade },
	{ 1542, &Scene::SC_introCave1Proc, kTransitionFade },
	{ 1545, &Scene::SC_introCave2Proc, kTransitionNoFade },
	{ 1548, &Scene::SC_introCave3Proc, kTransitionNoFade },
	{ 1551, &Scene::SC_introCave4Proc, kTransitionNoFade },
	{ 1556, &Scene::SC_introValleyProc, kTransitionFade },
	{ 1560, &Scene::SC_introTreeHouseProc, kTransitionNoFade },
	{ 1564, &Scene::SC_introFairPathProc, kTransitionNoFade },
	{ 1567, &Scene::SC_introFairTentProc, kTransitionNoFade },
};

// The second game's movie scenes: a background and an animation each.
SceneResourceData kMovie1Resources[] = { { 30, 2, 0, 0, false }, { 31, 14, 0, 0, false } };
SceneResourceData kMovie2Resources[] = { { 32, 2, 0, 0, false }, { 33, 14, 0, 0, false } };
SceneResourceData kMovie3Resources[] = { { 34, 2, 0, 0, false }, { 35, 14, 0, 0, false } };

// The caller sets param, param2 and data where the event needs them. For a chained event, time is
// a delay after the event before it.
Event makeIntroEvent(int type, int code, int op, int32 time = 0, int32 duration = 0) {
	Event event;
	event.type = type;
	event.code = code;
	event.op = op;
	event.time = time;
	event.duration = duration;
	return event;
}

} // End of anonymous namespace

void Scene::queueFirstGameIntro() {
	LoadSceneParams params;
	params.loadFlag = kLoadByResourceId;
	params.sceneDescription = 0;
	params.sceneSkipTarget = false;
	params.actorsEntrance = 0;
	params.chapter = kNoChapterChange;
	// A game file without the intro's scenes (a test game) holds no scene to
	// begin with: nothing is queued until a scene is asked for.
	for (const FirstGameIntroScene &scene : kFirstGameIntro) {
		// The cast also rejects a negative id, which becomes a huge unsigned number. This check
		// has its own pass so that the intro is queued whole or not at all: in a single pass, a
		// missing last scene would be noticed after eight had been queued.
		if (!_sceneContext || (uint32)_vm->_resource->convertMacResourceId(scene.resourceId) >= _sceneContext->count) {
			warning("Scene::queueFirstGameIntro: the game resources hold no intro scene %d", scene.resourceId);
			return;
		}
	}
	for (const FirstGameIntroScene &scene : kFirstGameIntro) {
		params.sceneDescriptor = _vm->_resource->convertMacResourceId(scene.resourceId);
		params.sceneProc = scene.proc;
		params.transitionType = scene.transitionType;
		queueScene(params);
	}

	LoadSceneParams firstScene;
	firstScene.sceneDescriptor = _vm->getStartSceneNumber();
	firstScene.loadFlag = kLoadBySceneNumber;
	// The one entry with this set; the nine intro scenes before it leave it false. It is also
	// found by scene number, where they are found by resource id.
	firstScene.sceneSkipTarget = true;
	firstScene.transitionType = kTransitionFade;
	firstScene.chapter = -1;
	queueScene(firstScene);
}

void Scene::queueSecondGameIntro() {
	_vm->_interface->setMode(kPanelVideo);
	// These three arrays run in step, so a further movie needs an entry in each of them as well as
	// a larger kSecondGameMovies.
	SceneDescription *descriptions[] = { &_movieDescriptions[0], &_movieDescriptions[1], &_movieDescriptions[2] };
	SceneResourceData *resources[] = { kMovie1Resources, kMovie2Resources, kMovie3Resources };
	SceneProc procs[] = { &Scene::SC_introMovieProc1, &Scene::SC_introMovieProc2, &Scene::SC_introMovieProc3 };
	for (int i = 0; i < kSecondGameMovies; i++) {
		descriptions[i]->reset();
		// The description points at the static table, which is why the tables live outside this
		// method: the scenes load long after it returns.
		descriptions[i]->resourceList = resources[i];
		descriptions[i]->resourceListCount = 2;
		LoadSceneParams params;
		params.sceneDescriptor = 0;
		params.loadFlag = kLoadByDescription;
		params.sceneDescription = descriptions[i];
		params.sceneProc = procs[i];
		params.chapter = kNoChapterChange;
		queueScene(params);
	}

	LoadSceneParams firstScene;
	firstScene.sceneDescriptor = -1;
	firstScene.loadFlag = kLoadBySceneNumber;
	firstScene.sceneSkipTarget = true;
	firstScene.transitionType = kTransitionFade;
	firstScene.chapter = -1;
	queueScene(firstScene);
}

// Appends three events per line to the chain: show the text, play the voice, remove the text. It
// returns the new last event, so the caller can hang the scene's end on it; with no lines, q_event
// comes back unchanged.
Event *Scene::queueIntroDialogue(Event *q_event, int n_dialogues, const IntroDialogue dialogue[]) {
	TextListEntry textEntry;
	textEntry.knownColor = kKnownColorSubtitleTextColor;
	textEntry.effectKnownColor = kKnownColorTransparent;
	textEntry.useRect = true;
	textEntry.rect.left = 0;
	textEntry.rect.right = _vm->getDisplayInfo().logicalWidth;
	textEntry.rect.top = _vm->getLanguage() == Common::DE_DEU ? kNarrationTopGerman : kNarrationTop;
	textEntry.rect.bottom = _vm->getDisplayInfo().logicalHeight;
	textEntry.font = kKnownFontMedium;
	textEntry.flags = kFontOutline | kFontCentered;

	for (int i = 0; i < n_dialogues; i++) {
		textEntry.text = dialogue[i].text;
		// The display and the removal must name the same entry, so both events carry the pointer
		// returned here.
		TextListEntry *entry = addTextEntry(textEntry);

		Event event = makeIntroEvent(kEvTOneshot, kTextEvent, kEventDisplay, i == 0 ? 0 : kNarrationLineGap);
		event.data = entry;
		q_event = _vm->_events->chainEvent(q_event, event);

		event = makeIntroEvent(kEvTOneshot, kVoiceEvent, kEventPlay);
		event.param = (int32)dialogue[i].i_voice_rn;
		q_event = _vm->_events->chainEvent(q_event, event);

		// The text stays up as long as its voice lasts. A negative length means there is no voice
		// to measure, and the text decides: 40 characters give 40 * 90 = 3600 ms.
		int length = _vm->_sndRes->voiceLengthMs((int)dialogue[i].i_voice_rn);
		if (length < 0)
			length = (int)strlen(dialogue[i].text) * kNarrationMillisPerCharacter;

		event = makeIntroEvent(kEvTOneshot, kTextEvent, kEventRemove, length);
		event.data = entry;
		q_event = _vm->_events->chainEvent(q_event, event);
	}
	return q_event;
}

// The first match wins, so a re-release on the Macintosh counts as a re-release and does not show
// the Macintosh port's own credits.
int Scene::runningEdition() const {
	if (_vm->getFeatures() & kGameFeatureReRelease)
		return kEditionRurovazu;
	if (_vm->getPlatform() == Common::kPlatformMacintosh)
		return kEditionMac;
	if (_vm->getGameNumber() == kCDGameNumber)
		return kEditionCD;
	return kEditionFloppy;
}

// Lays out one page of credits in two passes: the first measures the lines that take part, the
// second places and queues them. It returns the removal of the last line, for the caller to chain
// on, or null if no line takes part.
Event *Scene::queueCredits(int delta_time, int duration, int n_credits, const IntroCredit credits[]) {
	const int game = runningEdition();
	int lineSpacing = 0;
	int paragraphSpacing = 0;
	int n_paragraphs = 0;
	int credits_height = 0;

	for (int i = 0; i < n_credits; i++) {
		if (!takesPart(credits[i], game))
			continue;
		int font;
		switch (credits[i].type) {
		case kCreditHeading:
			font = kKnownFontSmall;
			lineSpacing = kHeadingSpacing;
			n_paragraphs++;
			break;
		case kCreditName:
			font = kKnownFontMedium;
			lineSpacing = kNameSpacing;
			break;
		default:
			error("Unknown credit type");
		}
		credits_height += _vm->_font->glyphHeight(_vm->_font->fontIdFor(font)) + lineSpacing;
	}

	// The free height is split into n + 3 gaps: two above the first heading, one between
	// paragraphs and two below the last line. With four headings and 116 pixels of text, the gap
	// is (200 - 116) / 7 = 12, the first line stands at 24 and the text ends at 176. The lines
	// must fit into 200 pixels for the gap to stay positive.
	paragraphSpacing = (kCreditsScreenHeight - credits_height) / (n_paragraphs + 3);
	int y = paragraphSpacing;

	TextListEntry textEntry;
	textEntry.knownColor = kKnownColorSubtitleTextColor;
	textEntry.effectKnownColor = kKnownColorTransparent;
	textEntry.flags = kFontOutline | kFontCentered;
	textEntry.point.x = kCreditsCentreX;

	Event *q_event = 0;
	for (int i = 0; i < n_credits; i++) {
		if (!takesPart(credits[i], game))
			continue;
		// The first pass stops with an error on an unknown type, so what is not a heading here is
		// a name.
		if (credits[i].type == kCreditHeading) {
			textEntry.font = kKnownFontSmall;
			lineSpacing = kHeadingSpacing;
			y += paragraphSpacing;
		} else {
			textEntry.font = kKnownFontMedium;
			lineSpacing = kNameSpacing;
		}
		textEntry.text = credits[i].string;
		textEntry.point.y = (int16)y;
		TextListEntry *entry = addTextEntry(textEntry);

		Event event = makeIntroEvent(kEvTOneshot, kTextEvent, kEventDisplay, delta_time);
		event.data = entry;
		// Queued on its own and not chained to the line before, so all lines of the page appear
		// together after delta_time. Chained, they would come up one after another.
		q_event = _vm->_events->queueEvent(event);

		event = makeIntroEvent(kEvTOneshot, kTextEvent, kEventRemove, duration);
		event.data = entry;
		q_event = _vm->_events->chainEvent(q_event, event);

		// Must advance by the same height and spacing that the first pass added up, or the page no
		// longer sits evenly on the screen.
		y += _vm->_font->glyphHeight(_vm->_font->fontIdFor(textEntry.font)) + lineSpacing;
	}
	return q_event;
}

bool Scene::takesPart(const IntroCredit &credit, int edition) const {
	// Both tests must pass. A mask of 0xFFF7 against the edition bit 8 gives 0 and drops the
	// credit; against 4 it gives 4 and keeps it.
	return (credit.lang == _vm->getLanguage() || credit.lang == kAnyLanguage) && (credit.game & edition) != 0;
}

// The scene procedures: each static one hands the call to its scene.

int Scene::SC_introLogoProc(int param, void *refCon) { return ((Scene *)refCon)->introLogoProc(param); }
// The four cave procedures differ only in the number they pass, which picks the row of lines and,
// above 0, adds the opening dissolve. refCon has to be the Scene itself, since the cast checks
// nothing.
int Scene::SC_introCave1Proc(int param, void *refCon) { return ((Scene *)refCon)->introCaveProc(param, 0); }
int Scene::SC_introCave2Proc(int param, void *refCon) { return ((Scene *)refCon)->introCaveProc(param, 1); }
int Scene::SC_introCave3Proc(int param, void *refCon) { return ((Scene *)refCon)->introCaveProc(param, 2); }
int Scene::SC_introCave4Proc(int param, void *refCon) { return ((Scene *)refCon)->introCaveProc(param, 3); }
int Scene::SC_introValleyProc(int param, void *refCon) { return ((Scene *)refCon)->introValleyProc(param); }
int Scene::SC_introTreeHouseProc(int param, void *refCon) { return ((Scene *)refCon)->introTreeHouseProc(param); }
int Scene::SC_introFairPathProc(int param, void *refCon) { return ((Scene *)refCon)->introFairPathProc(param); }
int Scene::SC_introFairTentProc(int param, void *refCon) { return ((Scene *)refCon)->introFairTentProc(param); }
int Scene::SC_introMovieProc1(int param, void *refCon) { return ((Scene *)refCon)->introMovieProc1(param); }
int Scene::SC_introMovieProc2(int param, void *refCon) { return ((Scene *)refCon)->introMovieProc2(param); }
int Scene::SC_introMovieProc3(int param, void *refCon) { return ((Scene *)refCon)->introMovieProc3(param); }

namespace {

// What the first game's procedures do with a code they do not know: warn
// with their own text (the cave scenes' is spelt as the games spell it).
int unknownProcCode(int param, const char *text) {
	// The end code is a regular call with nothing left to do, so it passes in silence. The begin
	// code does not get here, as the callers handle it themselves.
	if (param != kSceneProcEnd)
		warning("%s", text);
	return 0;
}

const char kIllegalParameter[] = "Illegal scene procedure parameter";
const char kIllegalCaveParameter[] = "Illegal scene procedure paramater";

} // End of anonymous namespace

// Like the helpers below, it returns the event it added, which becomes the q_event of the next
// call. A null q_event begins a new chain.
Event *Scene::queueSceneEnd(Event *q_event, int32 time) {
	return _vm->_events->chainEvent(q_event, makeIntroEvent(kEvTOneshot, kSceneEvent, kEventEnd, time));
}

Event *Scene::queueDissolve(Event *q_event, int op, int32 time, int32 duration) {
	return _vm->_events->chainEvent(q_event, makeIntroEvent(kEvTContinuous, kTransitionEvent, op, time, duration));
}

Event *Scene::queueAnimation(Event *q_event, int op, int animId, int32 time) {
	Event event = makeIntroEvent(kEvTOneshot, kAnimEvent, op, time);
	event.param = animId;
	return _vm->_events->chainEvent(q_event, event);
}

Event *Scene::queueMusic(Event *q_event, int resourceId, int flags) {
	Event event = makeIntroEvent(kEvTOneshot, kMusicEvent, kEventPlay);
	event.param = resourceId;
	event.param2 = flags;
	return _vm->_events->chainEvent(q_event, event);
}

// Without setPalette the picture is put up in the colours now in force, which lets a movie scene
// place it while the screen is black and fade it in afterwards.
Event *Scene::queueBackground(Event *q_event, bool setPalette) {
	Event event = makeIntroEvent(kEvTOneshot, kBgEvent, kEventDisplay);
	event.param = setPalette ? 1 : 0;
	return _vm->_events->chainEvent(q_event, event);
}

Event *Scene::queuePaletteFade(Event *q_event, int op, const PalEntry *palette, int32 time, int32 duration) {
	Event event = makeIntroEvent(kEvTContinuous, kPalEvent, op, time, duration);
	// Only the pointer travels with the event, and the fade reads it later. The palette must
	// outlive the calling procedure, hence the member _moviePalette and not a local array.
	event.data = (void *)palette;
	return _vm->_events->chainEvent(q_event, event);
}

int Scene::introLogoProc(int param) {
	if (param != kSceneProcBegin)
		return unknownProcCode(param, kIllegalParameter);

	Event *q_event = queueBackground(0, true);
	debug(3, "Intro animation procedure started.");
	debug(3, "Linking animation resources...");
	_vm->_anim->setStepDelay(0, kLogoFrameMillis);

	const bool reRelease = (_vm->getFeatures() & kGameFeatureReRelease) != 0;
	const bool macintosh = _vm->getPlatform() == Common::kPlatformMacintosh;
	int lastAnim = 0;
	// The four rows cover every pairing of the two flags, so exactly one matches. A re-release
	// outside the Macintosh gets 2: animation 0 leads to 1, 1 leads to 2, and 2 carries the flag
	// that ends the scene.
	for (const LogoAnimations &row : kLogoAnimations) {
		if (row.reRelease == reRelease && row.macintosh == macintosh)
			lastAnim = row.lastAnimation;
	}
	for (int i = 0; i < lastAnim; i++)
		_vm->_anim->chainTo(i, i + 1);
	_vm->_anim->addFlags(lastAnim, kAnimFlagEndsScene);

	debug(3, "Beginning animation playback.");
	// Only animation 0 is started; the others follow through the links. No end event is queued,
	// since the flag on the last animation does that work.
	q_event = queueAnimation(q_event, kEventPlay, 0, 0);
	queueMusic(q_event, kIntroMusicLogo, kMusicLoop);
	return 0;
}

int Scene::introCaveProc(int param, int cave) {
	if (param != kSceneProcBegin)
		return unknownProcCode(param, kIllegalCaveParameter);

	Event *q_event = 0;
	// The first cave comes in with the fade of its queue entry. The other three have none there
	// and dissolve in here instead.
	if (cave > 0)
		q_event = queueDissolve(0, kEventDissolve, 0, kCaveDissolveMillis);
	q_event = _vm->_events->chainEvent(q_event, makeIntroEvent(kEvTOneshot, kPalAnimEvent, kEventCycleStart));
	const int language = _vm->getLanguage() == Common::DE_DEU ? 1 : 0;
	q_event = queueIntroDialogue(q_event, kCaveLineCounts[cave], _caveDialogues[language][cave]);
	// Hangs on the removal of the last line, so the length of the scene follows its voices.
	queueSceneEnd(q_event, kSceneEndDelay);
	return 0;
}

int Scene::introValleyProc(int param) {
	if (param != kSceneProcBegin)
		return unknownProcCode(param, kIllegalParameter);

	_vm->_anim->setStepCount(0, -1);
	Event *q_event = queueAnimation(0, kEventPlay, 0, 0);
	// The logo scene queued its music as a loop, so it is stopped before the valley's own starts.
	if (_vm->_music)
		_vm->_music->stop();
	q_event = queueMusic(q_event, kIntroMusicValley, kMusicNormal);
	q_event = queueAnimation(q_event, kEventStop, 0, 3000);
	q_event = queueDissolve(q_event, kEventDissolveBGMask, 0, 1000);
	q_event = queueDissolve(q_event, kEventDissolve, 3000, 1000);
	queueAnimation(q_event, kEventPlay, 0, 0);

	// The credits start a timeline apart from the chain above, and the scene's end follows them:
	// shown at 9000 ms, removed 4000 later, ended 1000 after that, 14000 in all.
	q_event = queueCredits(9000, 4000, ARRAYSIZE(kValleyCredits), kValleyCredits);
	queueSceneEnd(q_event, 1000);
	return 0;
}

int Scene::introTreeHouseProc(int param) {
	if (param != kSceneProcBegin)
		return unknownProcCode(param, kIllegalParameter);

	Event *q_event = queueDissolve(0, kEventDissolve, 0, kCaveDissolveMillis);
	// The scene also works without an animation; the dissolve and the credits do not depend on it.
	if (_vm->_anim->hasAnimation(0)) {
		_vm->_anim->setStepDelay(0, kTreeHouseFrameMillis);
		queueAnimation(q_event, kEventPlay, 0, 0);
	}
	// The first page stands from 5000 to 9000 ms and the second from 10000 to 14000, so they do
	// not overlap. The first result is dropped because the end of the scene must wait for the
	// later page.
	queueCredits(5000, 4000, ARRAYSIZE(kTreeHouseCredits1), kTreeHouseCredits1);
	q_event = queueCredits(10000, 4000, ARRAYSIZE(kTreeHouseCredits2), kTreeHouseCredits2);
	queueSceneEnd(q_event, 1000);
	return 0;
}

int Scene::introFairPathProc(int param) {
	if (param != kSceneProcBegin)
		return unknownProcCode(param, kIllegalParameter);

	Event *q_event = queueDissolve(0, kEventDissolve, 0, kCaveDissolveMillis);
	_vm->_anim->setStepCount(0, -1);
	queueAnimation(q_event, kEventPlay, 0, 0);
	// Same timing as the tree house: the first page must be gone before the second comes up at
	// 10000 ms, and the second carries the scene's end.
	queueCredits(5000, 4000, ARRAYSIZE(kFairPathCredits1), kFairPathCredits1);
	q_event = queueCredits(10000, 4000, ARRAYSIZE(kFairPathCredits2), kFairPathCredits2);
	queueSceneEnd(q_event, 1000);
	return 0;
}

int Scene::introFairTentProc(int param) {
	if (param != kSceneProcBegin)
		return unknownProcCode(param, kIllegalParameter);

	Event *q_event = queueDissolve(0, kEventDissolve, 0, kCaveDissolveMillis);
	// With no credits or narration to wait for, a fixed delay after the dissolve ends the scene.
	queueSceneEnd(q_event, 5000);
	return 0;
}

int Scene::introMovieProc1(int param) {
	// The movie procedures ignore every other code without the warning the first game's give.
	if (param != kSceneProcBegin)
		return 0;
	Event *q_event = queueBackground(0, true);
	_vm->_anim->setStepDelay(0, kSecondGameMovieFrameMillis);
	// The movie ends its own scene through this flag, so no end event is queued.
	_vm->_anim->addFlags(0, kAnimFlagEndsScene);
	queueAnimation(q_event, kEventPlay, 0, 0);
	return 0;
}

int Scene::introMovieProc2(int param) {
	if (param != kSceneProcBegin)
		return 0;
	// Copied before anything is queued, because the fade to black has to start from the colours
	// now on screen, not from those of the new background.
	_vm->_gfx->getCurrentPal(_moviePalette);
	Event *q_event = queuePaletteFade(0, kEventPalToBlack, _moviePalette, 0, kMovieFadeMillis);
	q_event = queueBackground(q_event, false);
	_vm->_anim->setStepCount(0, -1);
	q_event = queueAnimation(q_event, kEventPlay, 0, 0);
	q_event = queuePaletteFade(q_event, kEventBlackToPal, getBGPal(), 0, kMovieFadeMillis);
	// Waits 8000 ms after the fade-in, then fades out; the scene ends as soon as that is done,
	// with the screen black.
	q_event = queuePaletteFade(q_event, kEventPalToBlack, getBGPal(), 8000, kMovieFadeMillis);
	queueSceneEnd(q_event, 0);
	return 0;
}

int Scene::introMovieProc3(int param) {
	if (param != kSceneProcBegin)
		return 0;
	_vm->_gfx->getCurrentPal(_moviePalette);
	Event *q_event = queuePaletteFade(0, kEventPalToBlack, _moviePalette, 0, kMovieFadeMillis);
	q_event = queueMusic(q_event, kIntroMusicMovie3, kMusicNormal);
	q_event = queueBackground(q_event, false);
	q_event = queuePaletteFade(q_event, kEventBlackToPal, getBGPal(), 0, kMovieFadeMillis);
	q_event = queueAnimation(q_event, kEventPlay, 0, 0);
	const bool adlib = _vm->_music && _vm->_music->hasAdlib();
	// Nothing else ends this scene, so the delay sets its length: 19500 ms with AdLib music, 28750
	// otherwise, including when there is no music object at all.
	queueSceneEnd(q_event, adlib ? kMovie3EndAdlib : kMovie3EndMidi);
	return 0;
}

} // End of namespace Saga
