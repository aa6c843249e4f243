/*
 * Assembles short byte-code programs, packs them as the one script module of a first-game release,
 * and runs them in script threads to check operators, variables, jumps, calls, scheduling,
 * conversations, speech and fatal faults. startWith must come first, since it sets the engine that
 * script(), commonVar and expectFatal use. Programs report mostly by storing values in the common
 * buffer, which commonVar reads back; other checks look at a thread's stack, flags and wait kind
 * between passes. A finished thread stays readable until a later pass frees it.
 */
#include "engines/saga/actor.h"
#include "engines/saga/script.h"

#include "common/random.h"

#include <functional>
#include <string.h>
#include "test/engines/saga/saga_fixture.h"
#include "test/engines/saga/script_writer.h"
#include "test/engines/saga/strings_writer.h"

using namespace SagaFixture;
using Saga::ScriptThread;

namespace {

// The module is loaded alone, so its static area is bytes 0 to 15 of the common buffer. Results
// stored from offset 32 on cannot overwrite it.
const uint16 kStaticBytes = 16;

// A first-game fixture whose only script module holds the assembled code;
// each entry point names a label of it.
class SagaScriptThreadTest : public SagaEngineTest {
protected:
	Saga::Script &startWith(const ScriptAssembler &code, const std::vector<std::string> &entries = { "main" }) {
		ModuleCodeSpec spec;
		spec.staticBytes = kStaticBytes;
		spec.code = code.code();
		// at() counts from the module's first byte, but moduleCodeBytes adds the ten header bytes
		// itself, so they come off here: a label at 10 becomes entry offset 0. A name never placed
		// makes at() throw.
		for (const std::string &name : entries)
			spec.entryOffsets.push_back((uint16)(code.at(name) - kModuleCodeStart));
		std::vector<GameFile> files = firstDemoFiles();
		std::vector<Bytes> resources = gameResources(0, {});
		resources.at(Saga::description(0).resourceNumbers->scriptModuleTable) = moduleTableBytes({ { 0, 1, 2 } }, 22, false);
		files[0].bytes = resourceFileBytes(resources, false);
		files[1].bytes = resourceFileBytes(padded({ moduleCodeBytes(spec, false),
			stringsTableBytes({ "zero", "one", "two" }, false), voiceTableBytes({ 5, 6, 7 }, false) }), false);
		writeRelease(0, files);
		_engine = start();
		EXPECT_NE(nullptr, _engine) << _driver.lastError();
		return *_engine->_script;
	}
	Saga::Script &script() { return *_engine->_script; }
	// A thread of the entry point, scheduled until the game stops with the message.
	void expectFatal(uint16 entry, const char *message) {
		// The thread is created in the child process of EXPECT_DEATH, so it never joins the list
		// of this process and several faulty entries can be tried in turn.
		EXPECT_DEATH(
			{
				script().createThread(0, entry);
				for (int pass = 0; pass < 100; ++pass)
					script().scheduleThreads(0);
			},
			message)
			<< "entry " << entry;
	}
	// Low byte first, then taken as signed: bytes FE FE give 0xFEFE, which is -258.
	int16 commonVar(int offset) {
		const byte *at = script().commonBuffer() + offset;
		return (int16)(at[0] | (at[1] << 8));
	}

	Saga::SagaEngine *_engine = nullptr;
};

TEST_F(SagaScriptThreadTest, OperatorsPopTheirOperandsAndPushTheResult) {
	using namespace Op;
	// a is pushed first and b lies on top, so the result is a op b. Results keep their low 16
	// bits: 300 * 300 is 90000, less 65536 gives 24464. Division rounds toward zero, so -7 / 2 is
	// -3 with remainder -1, and dividing by 0 gives 0.
	struct Case {
		int16 a, b;
		byte opcode;
		int16 expected;
	} cases[] = {
		{ 9, 4, kSub, 5 }, { 300, 300, kMul, 24464 }, { -7, 2, kDiv, -3 }, { -7, 2, kMod, -1 },
		{ 5, 0, kDiv, 0 }, { 5, 0, kMod, 0 }, { 32767, 1, kAdd, -32768 },
		{ -1, 1, kGt, 0 }, { -1, 1, kLt, 1 }, { 3, 3, kGe, 1 }, { 4, 3, kLe, 0 }, { 3, 3, kEq, 1 }, { 3, 4, kNe, 1 },
		{ -8, 1, kRsh, -4 }, { 3, 2, kLsh, 12 }, { 6, 3, kAnd, 2 }, { 6, 3, kOr, 7 }, { 6, 3, kXor, 5 },
		{ 2, 0, kLAnd, 0 }, { 2, 5, kLAnd, 1 }, { 0, 0, kLOr, 0 }, { 0, 7, kLOr, 1 }, { 2, 5, kLXor, 0 }, { 0, 5, kLXor, 1 },
		// Unary operators take only the top value.
		{ 1, 5, kNegate, -5 }, { 1, 0, kNot, 1 }, { 1, 9, kNot, 0 }, { 1, 0, kCompl, -1 },
	};
	ScriptAssembler code;
	std::vector<std::string> entries;
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
		entries.push_back("case" + std::to_string(i));
		code.label(entries.back()).enter(0).constint(cases[i].a).constint(cases[i].b).op(cases[i].opcode).op(kReturnV);
	}
	Saga::Script &s = startWith(code, entries);
	for (size_t i = 0; i < entries.size(); ++i) {
		const Case &c = cases[i];
		const bool unary = c.opcode == kNegate || c.opcode == kNot || c.opcode == kCompl;
		ScriptThread *thread = s.createThread(0, (uint16)i);
		// The four instructions are enter, two constants and the operator, so the thread stops
		// just before its return with the result still on top.
		EXPECT_FALSE(s.runThread(thread, 4)) << i;
		EXPECT_EQ(c.expected, thread->stackTop()) << "case " << i;
		// The frame link, then the result (and the untouched left operand of a unary one).
		EXPECT_EQ(unary ? 3 : 2, thread->pushedSize()) << "case " << i;
		EXPECT_TRUE(s.runThread(thread, 8)) << "the outermost return ends the thread";
		EXPECT_EQ(Saga::kTFlagFinished, thread->_flags);
	}
	s.scheduleThreads(0);
	EXPECT_TRUE(s.threads().empty()) << "finished threads are freed";
}

TEST_F(SagaScriptThreadTest, VariablesAndFlagsOfEveryAddressMode) {
	using namespace Op;
	using namespace Saga;
	ScriptAssembler code;
	// The local at -2 goes from -2 to -1 with kIncV; kPostDec then pushes that -1 and leaves -2
	// behind, so common 34 gets -1 and 36 gets -2. The read at common 1023 needs a second byte at
	// 1024, past the buffer, so it gives 0, which replaces the 7 stored at 44.
	code.label("main").enter(4)
		.constint(0x1234).var(kPutInt, kAddressCommon, 32)  // the value stays on the stack
		.var(kPutIntV, kAddressStatic, 12)                   // and is popped here
		.constint(-2).var(kPutIntV, kAddressStack, -2)       // a local of the frame
		.var(kIncV, kAddressStack, -2).var(kPostDec, kAddressStack, -2)
		.var(kPutIntV, kAddressThread, 2)                    // the pushed -1, into the with-object
		.var(kGetInt, kAddressThread, 2).var(kPutIntV, kAddressCommon, 34)
		.var(kGetInt, kAddressStack, -2).var(kPutIntV, kAddressCommon, 36)
		.var(kGetInt, kAddressModule, 0).var(kPutIntV, kAddressCommon, 38)  // the header's entry count
		.constint(1).var(kPutFlag, kAddressStatic, 10).var(kPutFlagV, kAddressCommon, 0x8F)
		.var(kGetFlag, kAddressStatic, 10).var(kPutIntV, kAddressCommon, 40)
		.op(kZero).var(kPutFlagV, kAddressStatic, 10)
		.var(kGetFlag, kAddressStatic, 10).var(kPutIntV, kAddressCommon, 42)
		// Outside their segments: reads give 0, writes are dropped.
		.constint(7).var(kPutIntV, kAddressCommon, 44)
		.var(kGetInt, kAddressCommon, 1023).var(kPutIntV, kAddressCommon, 44)
		.constint(5).var(kPutIntV, kAddressStack, 600).constint(5).var(kPutIntV, kAddressThread, 8)
		.constint(1).var(kPutFlagV, kAddressStatic, -1)
		.var(kGetInt, kAddressStack, 8)  // no caller: the frame lies at the stack's end
		.var(kPutIntV, kAddressCommon, 46)
		.op(kReturnV);
	Saga::Script &s = startWith(code);
	// Filled after startWith, which creates the engine, so the 0 expected at 46 must have been
	// written by the script.
	memset(s.commonBuffer() + 46, 0x55, 2);
	s.createThread(0, 0);
	s.runThreadsToEnd();
	EXPECT_TRUE(s.threads().empty());
	EXPECT_EQ(0x1234, commonVar(32));
	EXPECT_EQ(0x1234, commonVar(12)) << "the only module's static area starts the common buffer";
	EXPECT_EQ(-1, commonVar(34));
	EXPECT_EQ(-2, commonVar(36));
	EXPECT_EQ(1, commonVar(38));
	EXPECT_EQ(1, commonVar(40));
	EXPECT_EQ(0, commonVar(42));
	EXPECT_EQ(0x80, s.commonBuffer()[0x8F >> 3]) << "flag 0x8F is bit 7 of byte 17";
	EXPECT_EQ(0, s.commonBuffer()[1]) << "flag 10, cleared again";
	EXPECT_EQ(0, commonVar(44));
	EXPECT_EQ(0, commonVar(46));
}

TEST_F(SagaScriptThreadTest, JumpsSwitchesAndRandomChoices) {
	using namespace Op;
	using namespace Saga;
	ScriptAssembler code;
	// Each path stores its mark in common 32 and the stack depth in 34.
	auto mark = [&](const std::string &name, int16 value) {
		code.label(name).constint(value).var(kPutIntV, kAddressCommon, 32).op(kReturnV);
	};
	// kJmpTrue and kJmpFalse look at the value and leave it, so the pushed 1 survives both and
	// needs kDrop. kJmpFalseV pops its 0 and reaches "c". A wrong turn ends at "b", which returns
	// without a mark.
	code.label("keep").enter(0).op(kOne).jump(kJmpTrue, "a").label("a").jump(kJmpFalse, "b").op(kDrop)
		.op(kZero).jump(kJmpFalseV, "c").label("b").op(kReturnV);
	mark("c", 1);
	// A jump to its own offset goes on with the next instruction, so this falls into "afterSelf"
	// rather than running forever.
	code.label("self").enter(0).label("here").jump(kJmp, "here");
	mark("afterSelf", 2);
	code.label("switch0").enter(0).constint(4).switchOn({}, "s0");
	mark("s0", 3);
	// The value 9 is listed twice and the first match counts. With no cases at all, as in
	// "switch0", the last target is taken.
	code.label("switch").enter(0).constint(9).switchOn({ { 2, "b" }, { 9, "s9" }, { 9, "b" } }, "b");
	mark("s9", 4);
	// The instruction is 6 bytes long, so a step of 7 from its opcode skips the one-byte kReturnV
	// and lands on "animated".
	code.label("animate").enter(0).animate(7).op(kReturnV);
	mark("animated", 5);
	code.label("random").enter(0).random(5, { { 2, "r0" }, { 3, "r1" } });
	mark("r0", 6);
	mark("r1", 7);
	const std::vector<std::string> entries = { "keep", "self", "switch0", "switch", "animate", "random" };
	Saga::Script &s = startWith(code, entries);

	struct Case {
		int entry;
		int16 mark;
	} cases[] = { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 4 }, { 4, 5 } };
	for (const Case &c : cases) {
		s.createThread(0, (uint16)c.entry);
		s.runThreadsToEnd();
		EXPECT_EQ(c.mark, commonVar(32)) << entries[c.entry];
	}
	EXPECT_EQ(code.at("animate") + 3 + 7, code.at("animated")) << "the step counts from the instruction";

	// Weights 2 and 3 of 5: r 0..1 takes the first target, 2..4 the second.
	for (uint32 seed = 1; seed < 12; ++seed) {
		// The engine's generator and the local one start from the same seed, so the test knows r
		// in advance. That holds only while nothing else draws from _rnd before the jump.
		_engine->_rnd.setSeed(seed);
		Common::RandomSource same;
		same.setSeed(seed);
		const uint32 r = same.getRandomNumber(4);
		s.createThread(0, 5);
		s.runThreadsToEnd();
		EXPECT_EQ(r < 2 ? 6 : 7, commonVar(32)) << "r " << r;
	}
}

TEST_F(SagaScriptThreadTest, CallsPassArgumentsAndReturnValues) {
	using namespace Op;
	using namespace Saga;
	ScriptAssembler code;
	// "sum" finds the last argument, 2, at offset 8 and the first, 40, at 10, so kSub gives -38
	// and kReturn hands it to main. The second call passes only -3; its return removes that, and
	// the 11 below is then on top for common 36.
	code.label("main").enter(2).constint(40).constint(2).call(2, "sum")
		.var(kPutIntV, kAddressCommon, 32)
		.constint(11).constint(-3).call(1, "noValue").var(kPutIntV, kAddressCommon, 36)
		.op(kReturnV);
	// Arguments lie above the frame, from offset 8; the first pushed is the last.
	code.label("sum").enter(0)
		.var(kGetInt, kAddressStack, 8).var(kGetInt, kAddressStack, 10).op(kSub)
		.var(kGetInt, kAddressStack, 6).var(kPutIntV, kAddressCommon, 34)  // the argument count
		.op(kReturn);
	code.label("noValue").enter(0).op(kReturnV);
	code.label("badCall").enter(0).call(0, "sum", kAddressStatic);
	code.label("up").enter(-3);
	Saga::Script &s = startWith(code, { "main", "badCall", "up" });
	ScriptThread *thread = s.createThread(0, 0);
	s.runThreadsToEnd();
	EXPECT_TRUE(s.threads().empty());
	EXPECT_EQ(2 - 40, commonVar(32));
	EXPECT_EQ(2, commonVar(34));
	EXPECT_EQ(11, commonVar(36)) << "the return removes the arguments and pushes nothing";
	(void)thread;

	ScriptThread *up = s.createThread(0, 2);
	s.runThread(up, 1);
	// The frame link takes the top to 253; -3 / 2 truncates to -1 entry, which brings it back to
	// 254.
	EXPECT_EQ(254, up->_stackTop) << "a frame of -3 bytes moves the top up by one entry";

	expectFatal(1, "Script::runThread iparam1 != kAddressModule");
}

TEST_F(SagaScriptThreadTest, TheSchedulerRunsSlicesAndEndsWaits) {
	using namespace Op;
	using namespace Saga;
	ScriptAssembler code;
	// Counts up in common 32 forever, one step of the loop being three instructions.
	code.label("count").enter(0).label("loop").var(kIncV, kAddressCommon, 32).op(kNextBlock);
	// kNextBlock goes to the next multiple of 1024. The code so far ends at offset 18, so 1006
	// filler bytes put "block" exactly on 1024.
	code.bytes(Bytes(1024 - (code.here() % 1024), 0));
	code.label("block").jump(kJmp, "loop");
	code.label("ends").enter(0).op(kReturnV);
	Saga::Script &s = startWith(code, { "count", "ends" });
	EXPECT_EQ(1024, code.at("block"));

	ScriptThread *counter = s.createThread(0, 0);
	// A pass gives the thread 8 instructions. After enter, this slice ends on the third increment;
	// the next one starts at kNextBlock and fits two more, up to 5; the one after starts at the
	// increment and fits three, up to 8.
	s.scheduleThreads(0);
	EXPECT_EQ(3, commonVar(32)) << "8 instructions: enter, then the loop of three";
	counter->waitDelay(50);
	s.scheduleThreads(20);
	EXPECT_EQ(3, commonVar(32));
	EXPECT_EQ(30u, counter->_sleepTime);
	s.scheduleThreads(100);
	EXPECT_EQ(5, commonVar(32)) << "a delay ending in a pass runs in that pass";

	// A thread ending ends the pass: the counter behind it does not run.
	s.createThread(0, 1);
	s.scheduleThreads(0);
	EXPECT_EQ(5, commonVar(32));
	EXPECT_EQ(2u, s.threads().size());
	s.scheduleThreads(0);
	EXPECT_EQ(1u, s.threads().size());
	EXPECT_EQ(8, commonVar(32));

	struct Case {
		const char *what;
		int kind;
		std::function<void()> wake;
		bool wakes;
	} cases[] = {
		{ "speech", kWaitTypeSpeech, [&] { s.wakeThreads(kWaitTypeSpeech); }, true },
		{ "other kind", kWaitTypeSpeech, [&] { s.wakeThreads(kWaitTypeDialogEnd); }, false },
		{ "bound to this object", kWaitTypePlacard, [&] { s.wakeThreadsOn(kWaitTypePlacard, &s); }, true },
		{ "bound to another", kWaitTypePlacard, [&] { s.wakeThreadsOn(kWaitTypePlacard, nullptr); }, false },
		{ "after speech", kWaitTypeSpeech, [&] { s.wakeThreadsAfter(kWaitTypeSpeech, 0); }, true },
	};
	for (const Case &c : cases) {
		// The object is set in every case, which shows that wakeThreads goes by kind alone while
		// wakeThreadsOn also compares the object. A slice adds 2 or 3 to common 32, so any run is
		// noticed.
		counter->wait(c.kind);
		counter->_waitObject = &s;
		const int16 before = commonVar(32);
		c.wake();
		s.scheduleThreads(0);
		EXPECT_EQ(c.wakes, commonVar(32) != before) << c.what;
		counter->_flags = kTFlagNone;
	}
	counter->wait(kWaitTypeSpeech);
	// Given a delay, the wait is not ended but turned into a delay of that length.
	s.wakeThreadsAfter(kWaitTypeSpeech, 333);
	EXPECT_EQ(kWaitTypeDelay, counter->_waitKind);
	EXPECT_EQ(333u, counter->_sleepTime);

	s.stopAllThreads();
	EXPECT_TRUE(s.threads().empty());
}

// A new thread's stack and thread variables hold 0xFEFE until they are
// written, and a module may end on an instruction that makes its thread wait.
TEST_F(SagaScriptThreadTest, FreshRecordsAndTheLastInstructionOfAModule) {
	using namespace Op;
	using namespace Saga;
	ScriptAssembler code;
	code.label("unset").enter(4)
		.var(kGetInt, kAddressStack, -4).var(kPutIntV, kAddressCommon, 32)
		.var(kGetInt, kAddressThread, 0).var(kPutIntV, kAddressCommon, 34)
		.op(kReturnV);
	// sfWait for 10 ticks, and nothing after it.
	code.label("tail").enter(0).constint(10).ccall(kCcallV, 1, 1);
	Saga::Script &s = startWith(code, { "unset", "tail" });

	s.createThread(0, 0);
	s.runThreadsToEnd();
	EXPECT_EQ(-258, commonVar(32)) << "a local never written";
	EXPECT_EQ(-258, commonVar(34)) << "a thread variable its creator left unset";

	// The module ends with the call: enter, constint and ccall are 10 bytes.
	const auto endAfterTheCall = [&] {
		ScriptThread *thread = s.createThread(0, 1);
		// The entry table follows the code in the module, so the end is moved for this thread
		// only. _instructionOffset is still the entry's start, as the thread has not run yet.
		thread->_moduleSize = (uint16)(thread->_instructionOffset + 10);
		return thread;
	};
	ScriptThread *tail = endAfterTheCall();
	s.scheduleThreads(0);
	EXPECT_EQ(kWaitTypeDelay, tail->_waitKind) << "the call completes at the module's end";
	s.stopAllThreads();
	EXPECT_TRUE(s.threads().empty()) << "stopped while waiting, it leaves without a fault";
	// A pass brings 1000 ticks, far more than the 10 waited for, so the thread wakes and tries to
	// run past the end, which is reported as opcode 0.
	EXPECT_DEATH(
		{
			endAfterTheCall();
			for (int pass = 0; pass < 5; ++pass)
				s.scheduleThreads(1000);
		},
		"Script::runThread\\(\\) Invalid opcode encountered 0x0");
}

// A function that sets no result leaves the thread's last one; a thread that
// has called none yet holds the filler of its record there too.
TEST_F(SagaScriptThreadTest, AFreshThreadsFirstCallWithoutAResultPushesTheRecordFiller) {
	using namespace Op;
	using namespace Saga;
	ScriptAssembler code;
	// sfShowControls (66) stores no result.
	code.label("main").enter(0).ccall(kCcall, 0, 66).var(kPutIntV, kAddressCommon, 32).op(kReturnV);
	Saga::Script &s = startWith(code);
	s.createThread(0, 0);
	s.runThreadsToEnd();
	// kCcall pushes the thread's result even when the function set none, so the filler 0xFEFE
	// reaches common 32.
	EXPECT_EQ(-258, commonVar(32));
}

TEST_F(SagaScriptThreadTest, ConversationsHandTheReplyToTheirThread) {
	using namespace Op;
	using namespace Saga;
	ScriptAssembler code;
	code.label("talk").enter(0).op(kDialogBegin)
		.constint(0, kStrlit).reply(1, 0)
		.constint(1, kStrlit).reply(2, 1, 5)   // once only: flag 5 of the static area
		.op(kDialogEnd).var(kPutIntV, kAddressCommon, 32).op(kReturnV);
	Saga::Script &s = startWith(code, { "talk" });
	ScriptThread *first = s.createThread(0, 0);
	s.scheduleThreads(0);
	EXPECT_EQ(first, s.talkThread());
	EXPECT_EQ(kWaitTypeDialogEnd, first->_waitKind);
	ScriptThread *second = s.createThread(0, 0);
	// A conversation belongs to one thread at a time, so the second stays on its kDialogBegin
	// until the first is done.
	s.scheduleThreads(0);
	EXPECT_EQ(kWaitTypeDialogBegin, second->_waitKind);
	EXPECT_EQ(1, second->pushedSize()) << "only the frame link: the instruction runs again";

	// Reply 2 is chosen, and its flags value 1 makes it once only, so flag 5 is set: bit 5 of
	// static byte 0, or 0x20. The 2 is what kDialogEnd then leaves on the first thread's stack.
	s.finishConversation(2, 1, 5);
	EXPECT_EQ(nullptr, s.talkThread());
	EXPECT_EQ(0x20, s.commonBuffer()[0]) << "the chosen once-reply's flag";
	// A thread that ends also ends the pass, so two passes let the first thread store its reply
	// and the second go through its own conversation.
	s.scheduleThreads(0);
	s.scheduleThreads(0);
	EXPECT_EQ(2, commonVar(32));
	EXPECT_EQ(second, s.talkThread());
	EXPECT_EQ(2, second->pushedSize()) << "the reply already chosen is skipped, its string stays";
	EXPECT_EQ(1, second->stackTop());
}

TEST_F(SagaScriptThreadTest, SpeechWaitsForTheSpeechBeforeIt) {
	using namespace Op;
	using namespace Saga;
	ScriptAssembler code;
	// Actor 3 of the first game's table: in no scene, but an actor.
	code.label("say").enter(0).constint(1, kStrlit).constint(2, kStrlit).speak(2, 0x2003, 0)
		.constint(0, kStrlit).speak(1, 0x2003, 2).op(kReturnV);
	code.label("none").enter(0).constint(0, kStrlit).speak(0, 7, 0);
	code.label("many").enter(0).constint(0, kStrlit).speak(17, 7, 0);
	code.label("badString").enter(0).constint(3, kStrlit).speak(1, 7, 0);
	Saga::Script &s = startWith(code, { "say", "none", "many", "badString" });
	// Stands for a speech already running, so the first kSpeak must wait. The 3 entries are the
	// frame link and two string numbers, all kept for the retry.
	s._activeSpeeches = 1;
	ScriptThread *thread = s.createThread(0, 0);
	s.scheduleThreads(0);
	EXPECT_EQ(kWaitTypeSpeech, thread->_waitKind);
	EXPECT_EQ(3, thread->pushedSize()) << "nothing consumed while another speech runs";
	// The count goes to 0 before the wake; otherwise the repeated kSpeak would find a speech
	// running and wait again.
	s._activeSpeeches = 0;
	s.wakeThreads(kWaitTypeSpeech);
	s.scheduleThreads(0);
	EXPECT_EQ(1, thread->pushedSize()) << "both strings popped";
	EXPECT_TRUE(thread->_flags & kTFlagWaiting) << "a synchronous speech waits";
	EXPECT_TRUE(_engine->_actor->isSpeaking());
	s.scheduleThreads(0);
	EXPECT_EQ(1, thread->pushedSize()) << "the next speech waits for this one";
	// Both lines run out; the thread goes on a little later.
	for (int line = 0; line < 4 && _engine->_actor->isSpeaking(); ++line)
		_engine->_actor->updateSpeech(0x7FFFFFF);
	EXPECT_FALSE(_engine->_actor->isSpeaking());
	s.scheduleThreads(400);
	// The thread may already be freed, so the list is asked and not the pointer from above.
	EXPECT_TRUE(s.threads().empty() || (s.threads().front()->_flags & kTFlagFinished))
		<< "an asynchronous speech goes on";
	// The asynchronous speech is run out as well, since one still active could leave the threads
	// below waiting instead of failing.
	for (int line = 0; line < 4 && _engine->_actor->isSpeaking(); ++line)
		_engine->_actor->updateSpeech(0x7FFFFFF);

	struct Case {
		uint16 entry;
		const char *message;
	} faults[] = {
		{ 1, "opSpeak stringsCount == 0" },
		{ 2, "opSpeak stringsCount=0x11 exceed ACTOR_SPEECH_STRING_MAX" },
		{ 3, "StringList::getString wrong index 0x3 \\(3\\)" },
	};
	for (const Case &c : faults)
		expectFatal(c.entry, c.message);
}

TEST_F(SagaScriptThreadTest, BadByteCodeIsFatal) {
	using namespace Op;
	using namespace Saga;
	ScriptAssembler code;
	code.label("opcode").enter(0).op(7);
	// The 100 passes of 8 instructions in expectFatal give this two-instruction loop nearly 400
	// pushes, more than the stack holds.
	code.label("overflow").enter(0).label("push").op(kOne).jump(kJmp, "push");
	code.label("underflow").op(kDrop).op(kDrop).op(kDrop);
	// Raw bytes, because a label cannot lie outside the code: the target is 0x7FFF, far past the
	// module.
	code.label("jump").enter(0).bytes({ kJmp, 0xFF, 0x7F });
	code.label("function").enter(0).ccall(kCcall, 0, 78);
	code.label("noFrame").op(kReturnV);
	code.label("bigFrame").enter(600);
	const std::vector<std::string> entries = { "opcode", "overflow", "underflow", "jump", "function", "noFrame", "bigFrame" };
	Saga::Script &s = startWith(code, entries);
	struct Case {
		uint16 entry;
		const char *message;
	} faults[] = {
		{ 0, "Script::runThread\\(\\) Invalid opcode encountered 0x7" },
		{ 1, "ScriptThread::push\\(\\) stack overflow" },
		{ 2, "ScriptThread::pop\\(\\) stack underflow" },
		{ 3, "Script::runThread\\(\\) Out of range script execution" },
		{ 4, "Script::runThread\\(\\) Invalid script function number \\(78\\)" },
		{ 5, "ScriptThread::pop\\(\\) stack underflow" },
		{ 6, "ScriptThread::push\\(\\) stack overflow" },
	};
	for (const Case &c : faults)
		expectFatal(c.entry, c.message);
	// The seven entries are numbered 0 to 6, so 7 is the first bad one.
	EXPECT_DEATH(s.createThread(0, 7), "Script::createThread wrong scriptEntryPointNumber");
}

} // End of anonymous namespace
