#include "common/iff_container.h"

#include "common/debug.h"
#include "common/endian.h"

namespace Common {

IFFChunk::IFFChunk(ReadStream *input) : _input(input), _ioFailed(false), bytesRead(0), id(0), size(0) {
}

bool IFFChunk::readHeader() {
	byte header[8] = {0, 0, 0, 0, 0, 0, 0, 0};
	uint32 got = _input->read(header, 8);
	id = READ_BE_UINT32(header);
	size = READ_BE_UINT32(header + 4);
	bytesRead = 0;
	// Each chunk is read afresh: an overread of the one before is not its.
	_ioFailed = false;
	return got == 8;
}

void IFFChunk::feed() {
	if ((size & 1) && size != 0xFFFFFFFF)
		size++;
	byte scratch[256];
	while (!_input->eos() && !eos()) {
		uint32 left = size - bytesRead;
		read(scratch, left < sizeof(scratch) ? left : (uint32)sizeof(scratch));
	}
}

uint32 IFFChunk::read(void *dataPtr, uint32 dataSize) {
	uint32 left = size - bytesRead;
	if (dataSize > left) {
		warning("Chunk overead");
		_ioFailed = true;
		dataSize = left;
	}
	// The count asked for is what the chunk has used, also when the input
	// delivers fewer bytes: a truncated input then ends the walk early.
	bytesRead += dataSize;
	if (dataSize == 0)
		return 0;
	return _input->read(dataPtr, dataSize);
}

IFFParser::IFFParser(ReadStream &input) : _typeId(0), _formChunk(&input), _chunk(&input) {
	const bool wholeHeader = _formChunk.readHeader();
	if (_formChunk.id != MKTAG('F', 'O', 'R', 'M')) {
		warning("IFFDecoder input is not a FORM type IFF file");
		_formChunk._ioFailed = true;
		return;
	}
	// A FORM whose size is cut off holds nothing: its type would be read
	// past its end.
	if (!wholeHeader) {
		refuseDamagedForm();
		return;
	}
	_typeId = _formChunk.readUint32BE();
}

bool IFFParser::refuseDamagedForm() {
	warning("Chunk overead");
	_formChunk._ioFailed = true;
	_chunk.size = 0;
	_chunk.bytesRead = 0;
	return false;
}

bool IFFParser::nextChunk() {
	if (_formChunk.ioFailed())
		return false;

	_chunk.feed();

	if (_chunk.size > _formChunk.size - _formChunk.bytesRead)
		return refuseDamagedForm();
	_formChunk.bytesRead += _chunk.size;
	// A chunk is accounted for once, however often the walk is asked to go on.
	_chunk.size = 0;
	_chunk.bytesRead = 0;

	if (_formChunk.bytesRead == _formChunk.size)
		return false;

	if (_formChunk.size - _formChunk.bytesRead < 8)
		return refuseDamagedForm();
	_formChunk.bytesRead += 8;

	if (!_chunk.readHeader()) {
		warning("IFFParser: the input ends before its FORM");
		_formChunk._ioFailed = true;
		_chunk.size = 0;
		return false;
	}
	// A chunk that claims more than is left of its FORM still goes to the
	// decoder: its reads are cut at the input's end, and the next step of the
	// walk, which accounts for the chunk, ends the walk as damaged.
	return true;
}

} // End of namespace Common
