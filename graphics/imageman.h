#ifndef GRAPHICS_IMAGEMAN_H
#define GRAPHICS_IMAGEMAN_H

// The registry of named pictures: each is loaded once, from a file or from
// one of the zip archives added, and kept as a 16-bit surface until its name
// is unregistered.

#include "common/list.h"
#include "common/singleton.h"
#include "common/str.h"
#include "common/zip-archive.h"
#include "graphics/surface.h"

namespace Graphics {

class ImageManager : public Common::Singleton<ImageManager> {
public:
	~ImageManager() override;

	// Opens a zip archive through the file search; false when it cannot be
	// opened. Archives are searched in the order they were added.
	bool addArchive(const Common::String &name);
	// Closes the first archive added under this name (letter case ignored).
	void removeArchive(const Common::String &name);

	// Registers surf, or when surf is null the picture loaded under this name
	// from a file or else from the first archive that holds it. The manager
	// owns the surface. False when the name is taken or nothing could be
	// loaded.
	bool registerSurface(const Common::String &name, Surface *surf);
	// Frees the picture; true also when the name was not registered.
	bool unregisterSurface(const Common::String &name);
	// Names are compared exactly, letter case included. Null when unknown.
	Surface *getSurface(const Common::String &name);

private:
	friend class Common::Singleton<ImageManager>;
	ImageManager() {}

	struct Entry {
		Common::String name;
		Surface *surface;
	};
	typedef Common::List<Entry *>::iterator EntryIterator;

	Surface *loadFromArchives(const Common::String &name);

	Common::List<Entry *> _surfaces;
	Common::List<Common::ZipArchive *> _archives;
};

} // End of namespace Graphics

#define ImageMan (::Graphics::ImageManager::instance())

#endif
