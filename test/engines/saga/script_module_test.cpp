/*
 * Builds small first-game releases with a chosen module table and script file, starts the engine
 * on them and checks how Script sizes the table and loads, unloads and rejects modules.
 * startWithModules writes the release, while module() and _texts supply the script resources that
 * the table rows name by index. Broken module code shows only at loadModule, so those cases start
 * the engine normally and expect the death around the load.
 */
#include "engines/saga/script.h"

#include "test/engines/saga/saga_fixture.h"
#include "test/engines/saga/script_writer.h"
#include "test/engines/saga/strings_writer.h"

using namespace SagaFixture;

namespace {

class SagaScriptModuleTest : public SagaEngineTest {
protected:
	// The first game with this module table and these script-file resources.
	Saga::SagaEngine *startWithModules(const Bytes &table, const std::vector<Bytes> &scripts) {
		std::vector<GameFile> files = firstDemoFiles();
		std::vector<Bytes> resources = gameResources(0, {});
		// Has to happen before resourceFileBytes packs the list.
		resources.at(Saga::description(0).resourceNumbers->scriptModuleTable) = table;
		files[0].bytes = resourceFileBytes(resources, false);
		files[1].bytes = resourceFileBytes(padded(scripts), false);
		writeRelease(0, files);
		return start();
	}
	// The four code bytes all differ, so a test can tell which one an entry reached. After the ten
	// header bytes and this code the entry table lies at 14, and one entry makes 18 bytes in all.
	static Bytes module(uint16 staticBytes, std::vector<uint16> entries = { 0 }) {
		ModuleCodeSpec spec;
		spec.staticBytes = staticBytes;
		spec.code = { 0x3C, 0x3D, 0x3E, 0x3F };
		spec.entryOffsets = entries;
		return moduleCodeBytes(spec, false);
	}
	const Bytes _texts = stringsTableBytes({ "hello", "bye" }, false);
};

TEST_F(SagaScriptModuleTest, TheModuleTableSizeChoosesItsEntrySize) {
	// 352 divides by both 22 and 16, and 22 wins: 16 modules rather than 22. 48 divides only by
	// 16, and the 50 bytes below by neither.
	struct Case {
		int modules, entrySize, bytes;
	} cases[] = { { 16, 22, 352 }, { 3, 16, 48 }, { 0, 22, 0 } };
	for (const Case &c : cases) {
		Bytes table = moduleTableBytes(std::vector<ModuleRow>(c.modules, { 1, 2, 0 }), c.entrySize, false, 1);
		ASSERT_EQ((size_t)c.bytes, table.size());
		Saga::SagaEngine *engine = startWithModules(table, {});
		ASSERT_NE(nullptr, engine) << _driver.lastError();
		EXPECT_EQ(c.modules, engine->_script->moduleCount()) << c.bytes;
		EXPECT_EQ(c.entrySize, engine->_script->_moduleEntrySize) << c.bytes;
		if (c.modules) {
			EXPECT_EQ(2, engine->_script->module(c.modules - 1).textResource);
		}
		EXPECT_STREQ("Look At", engine->_script->_mainTexts.getString(1));
		_driver.endEngine();
	}
	EXPECT_DEATH(startWithModules(Bytes(50, 0), {}), "Script::Script\\(\\) Invalid script lookup table length \\(50\\)");
}

TEST_F(SagaScriptModuleTest, ModulesLoadOnceWithTheirStringsVoicesAndStaticData) {
	const Bytes table = moduleTableBytes({ { 0, 1, 0 }, { 2, 1, 3 }, { 4, 1, 0 } }, 16, false);
	const std::vector<Bytes> scripts = { module(1000), _texts, module(24, { 0, 2, 3 }), voiceTableBytes({ 7, 300 }, false),
		module(1) };
	Saga::SagaEngine *engine = startWithModules(table, scripts);
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Saga::Script &script = *engine->_script;

	// Static areas are handed out in load order: module 1 gets bytes 0 to 23 and module 0 the 1000
	// from 24 on, which ends at 1024.
	script.loadModule(1);
	script.loadModule(0);
	script.loadModule(1);
	EXPECT_EQ(1024, script.staticSize()) << "the second load of module 1 reserves nothing";
	const Saga::ScriptModule &first = script.module(0);
	EXPECT_EQ(24, first.staticStart);
	EXPECT_EQ(0, first.voices.count) << "voice table 0 is none";
	EXPECT_STREQ("bye", first.texts.getString(1));
	const Saga::ScriptModule &second = script.module(1);
	ASSERT_EQ(3, second.entryCount);
	// The entry's offset 2 counts from the code; once loaded it counts from the header, 10 + 2.
	EXPECT_EQ(12, second.entries[1].offset);
	EXPECT_EQ(0x3F, second.code[second.entries[2].offset]);
	ASSERT_EQ(2, second.voices.count);
	EXPECT_EQ(300, second.voices.voices[1]);

	// Module 2 wants one byte more, 1025. Death statements run in a child process, so this script
	// is unchanged for the steps after them.
	EXPECT_DEATH(script.loadModule(2), "Script::loadModule\\(\\) _staticSize > _commonBufferSize");
	EXPECT_DEATH(script.loadModule(3), "Script::loadScript\\(\\) Invalid script module number");

	// Unloading gives the static data back; a module can then be loaded again.
	script.unloadModules();
	EXPECT_FALSE(script.module(1).isLoaded);
	script.loadModule(2);
	script.loadModule(1);
	EXPECT_EQ(25, script.staticSize());
	EXPECT_EQ(3, script.module(1).entryCount);
}

TEST_F(SagaScriptModuleTest, BadCodeResourcesAreFatal) {
	Bytes pastTheCode = module(0);
	// Low byte of the table offset: 14 becomes 240 in a module of 18 bytes.
	pastTheCode[4] = 0xF0;
	Bytes entryOutside = module(0);
	// Low byte of the second number of the only entry: 10 becomes 112, past the module's end.
	entryOutside[entryOutside.size() - 2] = 0x70;
	Bytes tableCut = module(0);
	// One entry needs four bytes and three are left.
	tableCut.pop_back();
	struct Case {
		const char *what;
		Bytes code;
		const char *message;
	} cases[] = {
		{ "table past the code", pastTheCode, "Invalid table offset" },
		{ "header cut", Bytes(6, 0), "Invalid table offset" },
		{ "table too short", tableCut, "Invalid table offset" },
		{ "entry outside", entryOutside, "Invalid offset encountered in script entrypoint table" },
		{ "5001 entries", module(0, std::vector<uint16>(5001, 0)), "Script limit exceeded" },
	};
	const Bytes table = moduleTableBytes({ { 0, 1, 0 } }, 22, false);
	for (const Case &c : cases) {
		Saga::SagaEngine *engine = startWithModules(table, { c.code, _texts });
		ASSERT_NE(nullptr, engine) << _driver.lastError();
		EXPECT_DEATH(engine->_script->loadModule(0), c.message) << c.what;
		_driver.endEngine();
	}
	Saga::SagaEngine *engine = startWithModules(table, { module(0, std::vector<uint16>(5000, 1)), _texts });
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	engine->_script->loadModule(0);
	EXPECT_EQ(5000, engine->_script->module(0).entryCount);
}

} // End of anonymous namespace
