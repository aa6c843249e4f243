#ifndef COMMON_CONFIG_MANAGER_H
#define COMMON_CONFIG_MANAGER_H

// Every setting of the system as text values under text keys, in domains:
// this run only (the command line), one per configured game ("target"),
// global, and built-in defaults. A key is looked up in that order.

#include "common/array.h"
#include "common/hash-str.h"
#include "common/singleton.h"
#include "common/str.h"

namespace Common {

class WriteStream;

class ConfigManager : public Singleton<ConfigManager> {
public:
	class Domain : public StringMap {
	private:
		StringMap _keyValueComments;
		String _domainComment;

	public:
		// The value, or the empty string for a missing key.
		const String &get(const String &key) const;

		void setDomainComment(const String &comment);
		const String &getDomainComment() const;

		void setKVComment(const String &key, const String &comment);
		const String &getKVComment(const String &key) const;
		bool hasKVComment(const String &key) const;

	};

	typedef HashMap<String, Domain, IgnoreCase_Hash, IgnoreCase_EqualTo> DomainMap;

	// "__TRANSIENT" and "zivezez"; both are compared with exact letter case.
	static const String kTransientDomain;
	static const String kApplicationDomain;

	// Loads "zivezez.ini" and writes it back at once, so that it exists
	// after the first start.
	void loadDefaultConfigFile();
	// Forgets every setting but the defaults, then reads the file. A missing
	// file is no error: the next write creates it. A file that is there but
	// cannot be read is a warning, and is never written over in this run.
	void loadConfigFile(const String &filename);
	// Writes the application and game domains to the file last loaded; the
	// old file survives a failed write. Lines the reader skipped are written
	// back where they were. Another program may have written the file since
	// this one read it: the file is read again, and only what this program
	// set or removed since (keys, domains) goes over what is there, so that
	// both programs' changes are kept (comments too); the settings here then
	// are the file's. A file gone since is written from this program's
	// settings. A write that fails leaves the settings as they were.
	void writeConfigFile();
	// The file last loaded, as it was named; empty before the first load.
	const String &getConfigFileName() const { return _filename; }

	// The first domain in lookup order that has the key, then the registered
	// default; the empty string when none has it. A named domain must exist.
	const String &get(const String &key, const String &domName = String::emptyString) const;
	// Registered defaults do not count; false for a domain that does not
	// exist.
	bool hasKey(const String &key, const String &domName = String::emptyString) const;
	// An empty value is 0; text that starts with no number is fatal.
	int getInt(const String &key, const String &domName = String::emptyString) const;
	// "true", "yes", "1" and "false", "no", "0"; anything else is fatal.
	bool getBool(const String &key, const String &domName = String::emptyString) const;
	// The same readings, for a setting that has a safe value of its own:
	// what getInt or getBool would stop the program on is a warning with
	// their text instead, and reads as fallback.
	int getIntOr(const String &key, const String &domName, int fallback) const;
	bool getBoolOr(const String &key, const String &domName, bool fallback) const;

	// Without a domain: into the active game domain, else the application
	// domain, dropping a transient value of the key so the new one shows.
	void set(const String &key, const String &value, const String &domName = String::emptyString);
	void set(const String &key, const char *value, const String &domName = String::emptyString);
	void set(const String &key, bool value, const String &domName = String::emptyString);
	void set(const String &key, int value, const String &domName = String::emptyString);
	void removeKey(const String &key, const String &domName);

	void registerDefault(const String &key, const String &value);
	void registerDefault(const String &key, const char *value);
	void registerDefault(const String &key, bool value);
	void registerDefault(const String &key, int value);

	// The transient, application or game domain of that name, or null. The
	// name must be non-empty and valid.
	Domain *getDomain(const String &domName);
	const Domain *getDomain(const String &domName) const;

	Domain *getActiveDomain() { return _activeDomain; }
	const Domain *getActiveDomain() const { return _activeDomain; }
	const String &getActiveDomainName() const { return _activeDomainName; }
	// An empty name leaves no domain active; another one is created when
	// missing.
	void setActiveDomain(const String &domName);

	DomainMap &getGameDomains() { return _gameDomains; }
	const DomainMap &getGameDomains() const { return _gameDomains; }

	Domain *addGameDomain(const String &domName);
	void removeGameDomain(const String &domName);
	// The keys move to the new name (replacing values there); comments stay
	// behind. Names differing only in letter case are the same domain.
	void renameGameDomain(const String &oldName, const String &newName);
	bool hasGameDomain(const String &domName) const;

	// Letters, digits, "-" and "_"; the empty name passes.
	static bool isValidDomainName(const String &domName);

	void writeDomain(WriteStream &stream, const String &name, const Domain &domain);

private:
	friend class Singleton<ConfigManager>;
	ConfigManager();

	// error for the fatal readers, warning for the ones with a fallback.
	typedef void (*Report)(const char *format, ...);
	int readInt(const String &key, const String &domName, Report report, int fallback) const;
	bool readBool(const String &key, const String &domName, Report report, bool fallback) const;

	// A configuration file as read: its domains in their order, with the
	// skipped lines after its last setting.
	struct FileContents {
		Domain appDomain;
		DomainMap gameDomains;
		StringList domainSaveOrder;
		String skippedLinesAtEnd;
	};
	enum ReadResult {
		kFileRead,
		kFileMissing,
		kFileUnreadable   // errno tells why, 0 for a read error
	};
	// quiet: no warnings about the lines skipped.
	static ReadResult readFile(const String &filename, FileContents &contents, bool quiet, int &lineNumber);
	void loadFromFile(const String &filename);
	// Takes over into next (this program's settings) from the file what
	// another program wrote in it since this one read it, where this program
	// changed nothing.
	void takeOthersChanges(const FileContents &file, FileContents &next) const;
	void composeFile(const FileContents &next, WriteStream &text);
	// next was written: it becomes this program's settings and what the file
	// holds.
	void adopt(const FileContents &next);
	void rememberWhatTheFileHolds();

	Domain _transientDomain;
	DomainMap _gameDomains;
	Domain _appDomain;
	Domain _defaultsDomain;

	StringList _domainSaveOrder;

	String _activeDomainName;
	Domain *_activeDomain;

	String _filename;
	// The skipped lines after the file's last setting (the ones before a
	// setting travel with its comment).
	String _skippedLinesAtEnd;
	// The file is there but could not be read whole.
	bool _fileUnreadable;
	// The application and game domains as last read from or written to the
	// file: what this program changed since is what differs.
	Domain _fileAppDomain;
	DomainMap _fileGameDomains;
};

} // End of namespace Common

#endif
