// The configuration file reader over arbitrary text: the line splitter and
// parser in both of their styles; a load, write and load again of the
// configuration manager, which must give back every setting it read; and an
// ini file whose written text must read back to the same text.

#include <ctype.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <map>
#include <string>

#include "common/config-file.h"
#include "common/config-manager.h"
#include "common/stream.h"
#include "fuzz/fuzz_kit.h"

namespace {

std::string lower(const char *s) {
	std::string r(s);
	for (char &c : r)
		c = (char)tolower((unsigned char)c);
	return r;
}

typedef std::map<std::string, std::map<std::string, std::string>> Settings;

void collect(const std::string &name, const Common::ConfigManager::Domain &domain, Settings &out) {
	for (Common::ConfigManager::Domain::const_iterator i = domain.begin(); i != domain.end(); ++i) {
		// Keys with empty values are not written, by design.
		if (!i->_value.empty())
			out[name][lower(i->_key.c_str())] = i->_value.c_str();
	}
}

Settings snapshot() {
	Common::ConfigManager &confMan = Common::ConfigManager::instance();
	Settings settings;
	collect("zivezez", *confMan.getDomain(Common::ConfigManager::kApplicationDomain), settings);
	const Common::ConfigManager::DomainMap &games = confMan.getGameDomains();
	for (Common::ConfigManager::DomainMap::const_iterator d = games.begin(); d != games.end(); ++d)
		collect("game:" + lower(d->_key.c_str()), d->_value, settings);
	return settings;
}

void parseAll(const uint8_t *data, size_t size, const Common::IniParser::Style &style) {
	Common::MemoryReadStream stream(data, size);
	Common::IniParser parser(stream, style);
	Common::IniParser::LineKind kind;
	Common::String text, value, comment;
	int lines = 0;
	while (parser.next(kind, text, value, comment)) {
		fuzzCheck(!strchr(text.c_str(), '\n') && !strchr(value.c_str(), '\n'));
		if (kind == Common::IniParser::kHeader) {
			fuzzCheck(!text.empty());
			for (const char *p = text.c_str(); *p; ++p)
				fuzzCheck(Common::isIniNameChar(*p, style.dotAllowedInHeader));
		} else {
			fuzzCheck(!strchr(text.c_str(), '='));
		}
		fuzzCheck(++lines <= (int)size);
	}
	fuzzCheck(parser.succeeded());
}

std::string saveIni(Common::ConfigFile &ini) {
	Common::StringWriteStream out;
	fuzzCheck(ini.saveToStream(out));
	return out.text().c_str();
}

void roundTripIni(const uint8_t *data, size_t size) {
	Common::MemoryReadStream stream(data, size);
	Common::ConfigFile first;
	fuzzCheck(first.loadFromStream(stream));
	std::string text = saveIni(first);

	Common::MemoryReadStream again((const byte *)text.data(), text.size());
	Common::ConfigFile second;
	fuzzCheck(second.loadFromStream(again));
	fuzzCheck(saveIni(second) == text);
}

// Warnings for bad lines would flood the run's log; set ZZ_FUZZ_VERBOSE to
// see them.
struct QuietStderr {
	int saved;
	QuietStderr() : saved(-1) {
		if (getenv("ZZ_FUZZ_VERBOSE"))
			return;
		fflush(stderr);
		saved = dup(2);
		FILE *null = fopen("/dev/null", "w");
		if (null) {
			dup2(fileno(null), 2);
			fclose(null);
		}
	}
	~QuietStderr() {
		if (saved < 0)
			return;
		fflush(stderr);
		dup2(saved, 2);
		close(saved);
	}
};

std::string g_path;

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	// The manager reports every load on standard output.
	if (!freopen("/dev/null", "w", stdout))
		return 0;
	// A memory file system where there is one: every input is written, read
	// and replaced on disk a few times.
	const char *dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
	char name[64];
	snprintf(name, sizeof(name), "%s/zz_fuzz_config_%d.ini", dir, (int)getpid());
	g_path = name;
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	QuietStderr quiet;

	const Common::IniParser::Style configStyle = {"Config file buggy", "domain", false, false, false};
	const Common::IniParser::Style iniStyle = {"ConfigFile::loadFromStream", "section", true, true, false};
	parseAll(data, size, configStyle);
	parseAll(data, size, iniStyle);
	roundTripIni(data, size);

	FILE *f = fopen(g_path.c_str(), "wb");
	if (!f)
		return 0;
	fwrite(data, 1, size, f);
	fclose(f);

	Common::ConfigManager &confMan = Common::ConfigManager::instance();
	confMan.loadConfigFile(g_path.c_str());
	Settings first = snapshot();
	confMan.writeConfigFile();
	confMan.loadConfigFile(g_path.c_str());
	fuzzCheck(snapshot() == first);

	remove(g_path.c_str());
	return 0;
}
