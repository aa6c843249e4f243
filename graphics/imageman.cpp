/*
 * Keeps surfaces under names and frees them when they are unregistered or the manager goes.
 * registerSurface takes a ready surface or loads one, first from a file, then from the zip
 * archives in the order they were added; getSurface finds it again by name. Loaded surfaces have
 * pixels of their own, so removing an archive does not affect them.
 */
#include "graphics/imageman.h"

#include "common/debug.h"
#include "common/file.h"
#include "graphics/imagedec.h"

#include <stdlib.h>

DECLARE_SINGLETON(Graphics::ImageManager);

namespace Graphics {

namespace {

// A member's stored size can lie; no picture of the GUI comes near this.
const uint32 kMaxMemberSize = 64 * 1024 * 1024;

} // End of anonymous namespace

ImageManager::~ImageManager() {
	for (EntryIterator i = _surfaces.begin(); i != _surfaces.end(); ++i) {
		(*i)->surface->free();
		delete (*i)->surface;
		delete *i;
	}
	_surfaces.clear();
	for (Common::List<Common::ZipArchive *>::iterator i = _archives.begin(); i != _archives.end(); ++i)
		delete *i;
	_archives.clear();
}

bool ImageManager::addArchive(const Common::String &name) {
	Common::ZipArchive *archive = new Common::ZipArchive(name);
	if (!archive->isOpen()) {
		delete archive;
		return false;
	}
	_archives.push_back(archive);
	return true;
}

void ImageManager::removeArchive(const Common::String &name) {
	for (Common::List<Common::ZipArchive *>::iterator i = _archives.begin(); i != _archives.end(); ++i) {
		if ((*i)->getName().equalsIgnoreCase(name)) {
			delete *i;
			_archives.erase(i);
			return;
		}
	}
}

Surface *ImageManager::loadFromArchives(const Common::String &name) {
	for (Common::List<Common::ZipArchive *>::iterator i = _archives.begin(); i != _archives.end(); ++i) {
		if (!(*i)->hasMember(name))
			continue;

		// Only the first archive that holds the name is tried.
		byte *buffer;
		uint32 size;
		if (!(*i)->readMember(name, buffer, size, kMaxMemberSize))
			return 0;
		if (size == 0) {
			warning("ImageManager: '%s' in '%s' has no usable size", name.c_str(), (*i)->getName().c_str());
			free(buffer);
			return 0;
		}
		Common::MemoryReadStream stream(buffer, size);
		Surface *surf = ImageDecoder::loadFile(stream);
		// The decoder has put the pixels into a new surface, so the member's bytes can go.
		free(buffer);
		return surf;
	}
	return 0;
}

// On success the manager owns surf and later frees and deletes it; on false, a surface passed in
// stays with the caller.
bool ImageManager::registerSurface(const Common::String &name, Surface *surf) {
	if (getSurface(name))
		return false;

	if (!surf) {
		surf = ImageDecoder::loadFile(name);
		// Also reached when the file opened but no decoder could read it.
		if (!surf)
			surf = loadFromArchives(name);
		if (!surf)
			return false;
	}

	Entry *entry = new Entry;
	entry->name = name;
	entry->surface = surf;
	_surfaces.push_back(entry);
	return true;
}

bool ImageManager::unregisterSurface(const Common::String &name) {
	for (EntryIterator i = _surfaces.begin(); i != _surfaces.end(); ++i) {
		if ((*i)->name == name) {
			(*i)->surface->free();
			delete (*i)->surface;
			delete *i;
			_surfaces.erase(i);
			// Names are unique because registerSurface refuses duplicates, and i must not be
			// advanced after the erase.
			break;
		}
	}
	// An unknown name also answers true.
	return true;
}

Surface *ImageManager::getSurface(const Common::String &name) {
	for (EntryIterator i = _surfaces.begin(); i != _surfaces.end(); ++i) {
		if ((*i)->name == name)
			return (*i)->surface;
	}
	return 0;
}

} // End of namespace Graphics
