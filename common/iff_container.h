#ifndef COMMON_IFF_CONTAINER_H
#define COMMON_IFF_CONTAINER_H

// A reader for IFF containers: a "FORM" chunk holding a four-character form
// type and a sequence of chunks, each with a four-character id and a
// big-endian size, padded to an even length.
//
// Damaged data never ends the program: a chunk that reaches past its FORM
// and an input that is no FORM give a warning "Chunk overead" (or "IFFDecoder
// input is not a FORM type IFF file"), set the FORM's failure state and end
// the walk. A read past the end of a chunk warns "Chunk overead" each time
// and sets that chunk's failure state, which the next chunk's header clears;
// the walk goes on. Reads are cut at the chunk's end and give 0 beyond it. A chunk that reaches past its
// FORM is still handed to the decoder (its reads end with the input); the
// walk ends at the next nextChunk, which accounts for it. An input that ends
// before its FORM does ends the walk at the first chunk header it cannot hold.

#include "common/stream.h"

namespace Common {

// The data of one chunk as a stream that does not read past the chunk.
class IFFChunk : public ReadStream {
public:
	explicit IFFChunk(ReadStream *input);

	// Reads id and size from the input; the header does not count as data
	// of this chunk. False when the input ended inside the header.
	bool readHeader();
	// Makes the size even (the pad byte belongs to the chunk), then skips
	// what is left of the chunk, or up to the input's end.
	void feed();

	bool ioFailed() const override { return _ioFailed; }
	void clearIOFailed() override { _ioFailed = false; }

	bool eos() const override { return bytesRead == size; }
	uint32 read(void *dataPtr, uint32 dataSize) override;

protected:
	friend class IFFParser;

	ReadStream *_input;
	bool _ioFailed;

public:
	// Data bytes consumed through this chunk.
	uint32 bytesRead;
	// The four characters read big-endian: "FORM" is 0x464F524D.
	uint32 id;
	uint32 size;
};

// The base of the IFF decoders: they call nextChunk until it returns false,
// dispatch on _chunk.id and read the chunk's data through _chunk; what they
// leave unread is skipped by the next nextChunk.
class IFFParser {
public:
	explicit IFFParser(ReadStream &input);
	virtual ~IFFParser() {}

	// False at the end of the FORM, and from the step that accounts for the
	// first damaged chunk on (then _formChunk's failure state is set).
	bool nextChunk();

protected:
	uint32 _typeId;
	IFFChunk _formChunk;
	IFFChunk _chunk;

private:
	bool refuseDamagedForm();
};

} // End of namespace Common

#endif
