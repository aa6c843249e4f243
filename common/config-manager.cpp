#include "common/config-manager.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "common/config-file.h"
#include "common/debug.h"
#include "common/file.h"

DECLARE_SINGLETON(Common::ConfigManager);

namespace Common {

const String ConfigManager::kTransientDomain("__TRANSIENT");
const String ConfigManager::kApplicationDomain("zivezez");

namespace {

const char *const kDefaultConfigFileName = "zivezez.ini";

const IniParser::Style kConfigManagerStyle = {
	"Config file buggy", "domain", false, false, false
};

} // End of anonymous namespace

// ---------------------------------------------------------------------------
// Domain

const String &ConfigManager::Domain::get(const String &key) const {
	const_iterator i = find(key);
	return (i == end()) ? String::emptyString : i->_value;
}

void ConfigManager::Domain::setDomainComment(const String &comment) {
	_domainComment = comment;
}

const String &ConfigManager::Domain::getDomainComment() const {
	return _domainComment;
}

void ConfigManager::Domain::setKVComment(const String &key, const String &comment) {
	_keyValueComments.setVal(key, comment);
}

const String &ConfigManager::Domain::getKVComment(const String &key) const {
	return _keyValueComments.getVal(key);
}

bool ConfigManager::Domain::hasKVComment(const String &key) const {
	return _keyValueComments.contains(key);
}

// ---------------------------------------------------------------------------
// Files

ConfigManager::ConfigManager() : _activeDomain(0), _fileUnreadable(false) {
}

void ConfigManager::loadDefaultConfigFile() {
	loadConfigFile(kDefaultConfigFileName);
	writeConfigFile();
}

void ConfigManager::loadConfigFile(const String &filename) {
	// Assigning fresh domains drops the comments together with the keys, so
	// a reload shows exactly what the file holds.
	_appDomain = Domain();
	_transientDomain = Domain();
	_gameDomains.clear();
	// The active domain went with the game domains.
	_activeDomain = 0;
	_activeDomainName.clear();

	_filename = filename;
	_domainSaveOrder.clear();
	loadFromFile(filename);
	printf("Using configuration file: %s\n", _filename.c_str());
}

ConfigManager::ReadResult ConfigManager::readFile(const String &filename, FileContents &contents, bool quiet, int &lineNumber) {
	lineNumber = 0;
	File file;
	if (!file.open(filename, File::kFileReadMode)) {
		// Only a file that is not there counts as missing; one that is there
		// but cannot be read holds settings that writing would destroy.
		FILE *probe = openRuntimeFile(filename.c_str(), "rb");
		const int reason = errno;
		if (probe)
			fclose(probe);
		if (!probe && reason != ENOENT && reason != ENOTDIR) {
			errno = reason;
			return kFileUnreadable;
		}
		return kFileMissing;
	}

	errno = 0;
	IniParser::Style style = kConfigManagerStyle;
	style.quiet = quiet;
	IniParser parser(file, style);
	Domain *domain = 0;

	IniParser::LineKind kind;
	String text, value, comment;
	while (parser.next(kind, text, value, comment)) {
		if (kind == IniParser::kHeader) {
			// Keys go straight into the named block, so that a header that
			// happens to read "__TRANSIENT" is kept as a game domain and
			// written back rather than vanishing into this run's settings.
			domain = (text == kApplicationDomain) ? &contents.appDomain : &contents.gameDomains[text];
			domain->setDomainComment(comment);
			contents.domainSaveOrder.push_back(text);
		} else {
			// The parser hands out key lines only inside a block.
			assert(domain);
			domain->setVal(text, value);
			domain->setKVComment(text, comment);
		}
	}
	if (!parser.succeeded()) {
		lineNumber = parser.lineNumber();
		return kFileUnreadable;
	}
	contents.skippedLinesAtEnd = parser.skippedLinesAtEnd();
	return kFileRead;
}

void ConfigManager::loadFromFile(const String &filename) {
	_skippedLinesAtEnd.clear();
	_fileUnreadable = false;

	FileContents contents;
	int lineNumber;
	const ReadResult result = readFile(filename, contents, false, lineNumber);
	const int reason = errno;
	if (result == kFileMissing) {
		printf("Creating configuration file: %s\n", filename.c_str());
		rememberWhatTheFileHolds();
		return;
	}

	// What was read before a failure still counts for this run.
	_appDomain = contents.appDomain;
	_gameDomains = contents.gameDomains;
	_domainSaveOrder = contents.domainSaveOrder;
	_skippedLinesAtEnd = contents.skippedLinesAtEnd;
	rememberWhatTheFileHolds();
	if (result == kFileUnreadable) {
		// Part of the file is missing from the settings now; writing them
		// back would lose the rest of it.
		if (lineNumber == 0)
			warning("Unable to read configuration file: %s (%s)", filename.c_str(), strerror(reason));
		else
			warning("Unable to read configuration file: %s (%s, in line %d)", filename.c_str(),
			        reason ? strerror(reason) : "read error", lineNumber);
		_fileUnreadable = true;
	}
}

void ConfigManager::rememberWhatTheFileHolds() {
	_fileAppDomain = _appDomain;
	_fileGameDomains = _gameDomains;
}

namespace {

typedef ConfigManager::Domain Domain;

// An empty value stands for a removed key, as in the file.
bool keyChanged(const Domain *before, const Domain &now, const String &key) {
	return (before ? before->get(key) : String::emptyString) != now.get(key);
}

bool domainChanged(const Domain &before, const Domain &now) {
	for (Domain::const_iterator i = before.begin(); i != before.end(); ++i) {
		if (keyChanged(&before, now, i->_key))
			return true;
	}
	for (Domain::const_iterator i = now.begin(); i != now.end(); ++i) {
		if (keyChanged(&before, now, i->_key))
			return true;
	}
	return false;
}

// The text as read, or empty for a domain this program did not read.
const String &domainCommentBefore(const Domain *before) {
	return before ? before->getDomainComment() : String::emptyString;
}

const String &keyCommentBefore(const Domain *before, const String &key) {
	return before ? before->getKVComment(key) : String::emptyString;
}

// mine takes the file's value of every key it left as it was before
// (none: the domain is new here), and the file's comment wherever its own
// is still the one it read: a comment this program set since is its own
// change and goes over the file's.
void mergeDomain(const Domain *before, Domain &mine, const Domain &file) {
	for (Domain::const_iterator i = file.begin(); i != file.end(); ++i) {
		if (!keyChanged(before, mine, i->_key))
			mine.setVal(i->_key, i->_value);
		if (file.hasKVComment(i->_key) && keyCommentBefore(before, i->_key) == mine.getKVComment(i->_key))
			mine.setKVComment(i->_key, file.getKVComment(i->_key));
	}
	if (before) {
		for (Domain::const_iterator i = before->begin(); i != before->end(); ++i) {
			if (!file.contains(i->_key) && !keyChanged(before, mine, i->_key))
				mine.erase(i->_key);
		}
	}
	if (domainCommentBefore(before) == mine.getDomainComment())
		mine.setDomainComment(file.getDomainComment());
}

// Holds the folder of a file locked against the other programs that write
// the file the same way, for as long as it lives: reading the file, adding
// this program's changes and renaming the result over it is one step for
// them. A folder that cannot be locked is written unlocked.
class FolderLock {
public:
	explicit FolderLock(const String &path) : _fd(-1) {
#ifndef _WIN32
		const char *slash = strrchr(path.c_str(), '/');
		const String folder = !slash ? String(".") : (slash == path.c_str()) ? String("/") : String(path.c_str(), slash - path.c_str());
		_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
		while (_fd >= 0 && flock(_fd, LOCK_EX) != 0 && errno == EINTR) {
		}
#endif
	}
	~FolderLock() {
#ifndef _WIN32
		if (_fd >= 0)
			close(_fd);
#endif
	}

private:
	int _fd;
};

} // End of anonymous namespace

void ConfigManager::takeOthersChanges(const FileContents &file, FileContents &next) const {
	mergeDomain(&_fileAppDomain, next.appDomain, file.appDomain);

	// A domain another program removed goes here too, unless this program
	// changed it or plays it.
	for (DomainMap::const_iterator d = _gameDomains.begin(); d != _gameDomains.end(); ++d) {
		DomainMap::const_iterator before = _fileGameDomains.find(d->_key);
		if (before != _fileGameDomains.end() && !file.gameDomains.contains(d->_key) &&
		    &d->_value != _activeDomain && !domainChanged(before->_value, d->_value))
			next.gameDomains.erase(d->_key);
	}

	for (DomainMap::const_iterator d = file.gameDomains.begin(); d != file.gameDomains.end(); ++d) {
		DomainMap::const_iterator before = _fileGameDomains.find(d->_key);
		const bool wasHere = before != _fileGameDomains.end();
		// Removed by this program.
		if (wasHere && !next.gameDomains.contains(d->_key))
			continue;
		mergeDomain(wasHere ? &before->_value : 0, next.gameDomains[d->_key], d->_value);
	}

	next.domainSaveOrder = file.domainSaveOrder;
	next.skippedLinesAtEnd = file.skippedLinesAtEnd;
}

void ConfigManager::composeFile(const FileContents &next, WriteStream &text) {
	// A domain is written once, also when the save order holds its name in
	// two spellings (two headers merged into one domain).
	StringMap written;

	bool appDomainInOrder = false;
	for (StringList::const_iterator name = next.domainSaveOrder.begin(); name != next.domainSaveOrder.end(); ++name) {
		if (*name == kApplicationDomain) {
			if (!appDomainInOrder)
				writeDomain(text, *name, next.appDomain);
			appDomainInOrder = true;
		} else {
			DomainMap::const_iterator d = next.gameDomains.find(*name);
			if (d != next.gameDomains.end() && !written.contains(*name)) {
				writeDomain(text, *name, d->_value);
				written.setVal(*name, "");
			}
		}
	}

	// The file's last lines stay behind its last domain, ahead of the
	// domains it did not have.
	text.writeString(next.skippedLinesAtEnd);

	if (!appDomainInOrder)
		writeDomain(text, kApplicationDomain, next.appDomain);

	for (DomainMap::const_iterator d = next.gameDomains.begin(); d != next.gameDomains.end(); ++d) {
		if (Common::find(next.domainSaveOrder.begin(), next.domainSaveOrder.end(), d->_key) == next.domainSaveOrder.end() && !written.contains(d->_key))
			writeDomain(text, d->_key, d->_value);
	}
}

void ConfigManager::adopt(const FileContents &next) {
	_appDomain = next.appDomain;

	StringList gone;
	for (DomainMap::const_iterator d = _gameDomains.begin(); d != _gameDomains.end(); ++d) {
		if (!next.gameDomains.contains(d->_key))
			gone.push_back(d->_key);
	}
	for (StringList::const_iterator name = gone.begin(); name != gone.end(); ++name)
		removeGameDomain(*name);
	// Assigned domain by domain, so that a domain that stays keeps its place
	// and the pointers to it (the active domain's) stay good.
	for (DomainMap::const_iterator d = next.gameDomains.begin(); d != next.gameDomains.end(); ++d)
		_gameDomains[d->_key] = d->_value;

	_domainSaveOrder = next.domainSaveOrder;
	_skippedLinesAtEnd = next.skippedLinesAtEnd;
	// The file cannot show empty values, keyless domains or blanks at a
	// value's ends: what it holds is what it reads back as, or the next
	// write would take those differences for another program's changes.
	FileContents written;
	int lineNumber;
	if (readFile(_filename, written, true, lineNumber) == kFileRead) {
		_fileAppDomain = written.appDomain;
		_fileGameDomains = written.gameDomains;
	} else {
		rememberWhatTheFileHolds();
	}
}

void ConfigManager::writeConfigFile() {
	// The file holds settings this run could not read; the user's file is
	// worth more than what changed since. The change is not saved, and the
	// user hears of it.
	if (_fileUnreadable) {
		warning("Unable to write configuration file: %s (it could not be read)", _filename.c_str());
		return;
	}

	FolderLock lock(toHostPath(_filename));
	// The settings as they are to be written are made apart, and become this
	// program's only once the file holds them: a write that fails changes
	// nothing here, not even by what another program wrote since.
	FileContents next;
	next.appDomain = _appDomain;
	next.gameDomains = _gameDomains;
	next.domainSaveOrder = _domainSaveOrder;
	next.skippedLinesAtEnd = _skippedLinesAtEnd;

	FileContents file;
	int lineNumber;
	switch (readFile(_filename, file, true, lineNumber)) {
	case kFileRead:
		takeOthersChanges(file, next);
		break;
	case kFileMissing:
		break;
	case kFileUnreadable: {
		const int reason = errno;
		warning("Unable to write configuration file: %s (%s)", _filename.c_str(), reason ? strerror(reason) : "read error");
		return;
	}
	}

	StringWriteStream text;
	composeFile(next, text);
	if (!replaceFileContents(_filename, text.text())) {
		warning("Unable to write configuration file: %s", _filename.c_str());
		return;
	}
	adopt(next);
}

void ConfigManager::writeDomain(WriteStream &stream, const String &name, const Domain &domain) {
	if (domain.empty())
		return;

	if (!domain.getDomainComment().empty())
		stream.writeString(domain.getDomainComment());
	stream.writeByte('[');
	stream.writeString(name);
	stream.writeByte(']');
	stream.writeByte('\n');

	for (Domain::const_iterator x = domain.begin(); x != domain.end(); ++x) {
		// An empty value means the key is gone. A setting that would not
		// read back as stored, put past set, is never let into the file.
		if (x->_value.empty() || !readsBackAsIniKey(x->_key) || breaksIniLine(x->_value))
			continue;
		const String &comment = domain.getKVComment(x->_key);
		if (!comment.empty())
			stream.writeString(comment);
		// A key read from an indented line may start like a comment or a
		// header; the indent keeps it a key when the file is read again.
		if (x->_key.c_str()[0] == '#' || x->_key.c_str()[0] == '[')
			stream.writeByte(' ');
		stream.writeString(x->_key);
		stream.writeByte('=');
		stream.writeString(x->_value);
		stream.writeByte('\n');
	}
	stream.writeByte('\n');
}

// ---------------------------------------------------------------------------
// Reading

const String &ConfigManager::get(const String &key, const String &domName) const {
	if (domName.empty()) {
		if (_transientDomain.contains(key))
			return _transientDomain.get(key);
		if (_activeDomain && _activeDomain->contains(key))
			return _activeDomain->get(key);
		if (_appDomain.contains(key))
			return _appDomain.get(key);
		return _defaultsDomain.get(key);
	}

	const Domain *domain = getDomain(domName);
	if (!domain)
		error("ConfigManager::get(%s,%s) called on non-existent domain", key.c_str(), domName.c_str());
	if (domain->contains(key))
		return domain->get(key);
	return _defaultsDomain.get(key);
}

bool ConfigManager::hasKey(const String &key, const String &domName) const {
	if (domName.empty()) {
		return _transientDomain.contains(key) ||
			(_activeDomain && _activeDomain->contains(key)) ||
			_appDomain.contains(key);
	}
	if (!isValidDomainName(domName))
		return false;
	const Domain *domain = getDomain(domName);
	return domain && domain->contains(key);
}

int ConfigManager::getInt(const String &key, const String &domName) const {
	const String &value = get(key, domName);
	if (value.empty())
		return 0;

	const char *start = value.c_str();
	char *end = 0;
	long number = strtol(start, &end, 0);
	if (end == start)
		error("ConfigManager::getInt(%s,%s): '%s' is not a valid integer", key.c_str(), domName.c_str(), start);
	// The number is an int wherever long is wider: out-of-range values stop
	// at the ends of the range, as strtol does where the two agree.
	if (number > INT_MAX)
		return INT_MAX;
	if (number < INT_MIN)
		return INT_MIN;
	return (int)number;
}

bool ConfigManager::getBool(const String &key, const String &domName) const {
	const String &value = get(key, domName);
	if (value == "true" || value == "yes" || value == "1")
		return true;
	if (value == "false" || value == "no" || value == "0")
		return false;
	error("ConfigManager::getBool(%s,%s): '%s' is not a valid bool", key.c_str(), domName.c_str(), value.c_str());
}

// ---------------------------------------------------------------------------
// Writing

void ConfigManager::set(const String &key, const String &value, const String &domName) {
	// Only settings that reach the configuration file must read back as
	// written; the transient domain never goes there, so a folder whose name
	// holds a line break can still be given on the command line.
	if (domName != kTransientDomain && refuseUnreadableSetting(key, value, "ConfigManager::set"))
		return;
	if (domName.empty()) {
		_transientDomain.erase(key);
		if (_activeDomain)
			_activeDomain->setVal(key, value);
		else
			_appDomain.setVal(key, value);
		return;
	}

	Domain *domain = getDomain(domName);
	if (!domain)
		error("ConfigManager::set(%s,%s,%s) called on non-existent domain", key.c_str(), value.c_str(), domName.c_str());
	domain->setVal(key, value);
}

void ConfigManager::set(const String &key, const char *value, const String &domName) {
	set(key, String(value), domName);
}

void ConfigManager::set(const String &key, bool value, const String &domName) {
	set(key, String(value ? "true" : "false"), domName);
}

void ConfigManager::set(const String &key, int value, const String &domName) {
	char buf[16];
	snprintf(buf, sizeof(buf), "%d", value);
	set(key, String(buf), domName);
}

void ConfigManager::removeKey(const String &key, const String &domName) {
	Domain *domain = getDomain(domName);
	if (!domain)
		error("ConfigManager::removeKey(%s, %s) called on non-existent domain", key.c_str(), domName.c_str());
	domain->erase(key);
}

void ConfigManager::registerDefault(const String &key, const String &value) {
	_defaultsDomain.setVal(key, value);
}

void ConfigManager::registerDefault(const String &key, const char *value) {
	registerDefault(key, String(value));
}

void ConfigManager::registerDefault(const String &key, bool value) {
	registerDefault(key, String(value ? "true" : "false"));
}

void ConfigManager::registerDefault(const String &key, int value) {
	char buf[16];
	snprintf(buf, sizeof(buf), "%d", value);
	registerDefault(key, String(buf));
}

// ---------------------------------------------------------------------------
// Domains

ConfigManager::Domain *ConfigManager::getDomain(const String &domName) {
	assert(!domName.empty());
	assert(isValidDomainName(domName));

	if (domName == kTransientDomain)
		return &_transientDomain;
	if (domName == kApplicationDomain)
		return &_appDomain;
	DomainMap::iterator i = _gameDomains.find(domName);
	return (i == _gameDomains.end()) ? 0 : &i->_value;
}

const ConfigManager::Domain *ConfigManager::getDomain(const String &domName) const {
	return const_cast<ConfigManager *>(this)->getDomain(domName);
}

void ConfigManager::setActiveDomain(const String &domName) {
	if (domName.empty()) {
		_activeDomain = 0;
	} else {
		assert(isValidDomainName(domName));
		_activeDomain = &_gameDomains[domName];
	}
	_activeDomainName = domName;
}

ConfigManager::Domain *ConfigManager::addGameDomain(const String &domName) {
	assert(!domName.empty());
	assert(isValidDomainName(domName));
	return &_gameDomains[domName];
}

void ConfigManager::removeGameDomain(const String &domName) {
	assert(!domName.empty());
	assert(isValidDomainName(domName));
	DomainMap::iterator i = _gameDomains.find(domName);
	if (i == _gameDomains.end())
		return;
	// Do not leave the active pointer on a freed domain.
	if (_activeDomain == &i->_value) {
		_activeDomain = 0;
		_activeDomainName.clear();
	}
	_gameDomains.erase(i);
}

void ConfigManager::renameGameDomain(const String &oldName, const String &newName) {
	if (oldName == newName)
		return;

	assert(!oldName.empty());
	assert(isValidDomainName(oldName));
	assert(!newName.empty());
	assert(isValidDomainName(newName));

	// Names that differ only in letter case name one domain; moving its keys
	// onto itself and removing the old name would lose them all.
	if (oldName.equalsIgnoreCase(newName))
		return;

	Domain &oldDom = _gameDomains[oldName];
	Domain &newDom = _gameDomains[newName];
	for (Domain::const_iterator i = oldDom.begin(); i != oldDom.end(); ++i)
		newDom.setVal(i->_key, i->_value);

	bool wasActive = _activeDomain == &oldDom;
	_gameDomains.erase(oldName);
	if (wasActive) {
		_activeDomain = &newDom;
		_activeDomainName = newName;
	}
}

bool ConfigManager::hasGameDomain(const String &domName) const {
	assert(!domName.empty());
	return isValidDomainName(domName) && _gameDomains.contains(domName);
}

bool ConfigManager::isValidDomainName(const String &domName) {
	for (const char *p = domName.c_str(); *p; ++p) {
		if (!isIniNameChar(*p, false))
			return false;
	}
	return true;
}

} // End of namespace Common
