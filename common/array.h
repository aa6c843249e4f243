#ifndef COMMON_ARRAY_H
#define COMMON_ARRAY_H

// A growable array. It grows by a constant 32 places per reallocation, not
// by a factor: the arrays of the system are small, and a fixed step keeps
// their memory use predictable.

#include "common/types.h"
#include "common/debug.h"

namespace Common {

// Assigns [first, last) to dst, first to last; returns the end of the copy.
template<class In, class Out>
Out copy(In first, In last, Out dst) {
	while (first != last)
		*dst++ = *first++;
	return dst;
}

// Assigns [first, last) to the range ending at dst, last to first, so that
// the ranges may overlap when dst lies further up.
template<class In, class Out>
Out copy_backward(In first, In last, Out dst) {
	while (first != last)
		*--dst = *--last;
	return dst;
}

// The first element of [first, last) equal to v, or last.
template<class In, class T>
In find(In first, In last, const T &v) {
	while (first != last) {
		if (*first == v)
			return first;
		++first;
	}
	return last;
}

// The comparisons below mix a signed index with the unsigned size after
// checking the index is not negative; the assertion texts are kept as the
// expressions read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"

template<class T>
class Array {
public:
	typedef T *iterator;
	typedef const T *const_iterator;
	typedef T value_type;

	// Spare places added on every reallocation.
	static const uint32 kGrowStep = 32;

	Array() : _capacity(0), _size(0), _data(0) {}

	Array(const Array<T> &array) : _capacity(0), _size(0), _data(0) {
		copyFrom(array);
	}

	~Array() {
		delete[] _data;
	}

	Array<T> &operator=(const Array<T> &array) {
		if (this == &array)
			return *this;
		delete[] _data;
		_data = 0;
		_capacity = _size = 0;
		copyFrom(array);
		return *this;
	}

	void push_back(const T &element) {
		// The element may live in this array: copy it before growing.
		T tmp(element);
		ensureCapacity(_size + 1);
		_data[_size++] = tmp;
	}

	void insert_at(int idx, const T &element) {
		assert(idx >= 0 && idx <= _size);
		T tmp(element);
		ensureCapacity(_size + 1);
		copy_backward(_data + idx, _data + _size, _data + _size + 1);
		_data[idx] = tmp;
		_size++;
	}

	// Removes element idx and returns it; the elements after it move down.
	T remove_at(int idx) {
		assert(idx >= 0 && idx < _size);
		T tmp(_data[idx]);
		copy(_data + idx + 1, _data + _size, _data + idx);
		_size--;
		// The vacated place lets go of what it held.
		_data[_size] = T();
		return tmp;
	}

	T &operator[](int idx) {
		assert(idx >= 0 && idx < _size);
		return _data[idx];
	}

	const T &operator[](int idx) const {
		assert(idx >= 0 && idx < _size);
		return _data[idx];
	}

	uint size() const { return _size; }
	bool empty() const { return _size == 0; }

	// Places of storage held; 0 while nothing was ever added.
	uint capacity() const { return _capacity; }

	// Appends the n elements at src (which must not lie in this array).
	// When the storage runs out it at least doubles, so that a buffer
	// filled piece by piece (a file read in chunks, a save written a byte
	// at a time) is copied a bounded number of times, where the fixed step
	// of push_back would copy a large one over and over.
	void appendGrowing(const T *src, uint32 n) {
		if (n > _capacity - _size) {
			assert(n <= 0xFFFFFFFFu - _size);
			const uint32 doubled = _capacity <= 0x7FFFFFFFu ? 2 * _capacity : 0xFFFFFFFFu;
			reallocate(doubled > _size + n ? doubled : _size + n);
		}
		copy(src, src + n, _data + _size);
		_size += n;
	}

	// Makes the size newSize: new places hold default values; places given
	// up let go of what they held, and the storage stays for a later growth.
	void resize(uint newSize) {
		ensureCapacity(newSize);
		for (uint32 i = newSize; i < _size; ++i)
			_data[i] = T();
		for (uint32 i = _size; i < newSize; ++i)
			_data[i] = T();
		_size = newSize;
	}

	void clear() {
		delete[] _data;
		_data = 0;
		_capacity = 0;
		_size = 0;
	}

	iterator begin() { return _data; }
	iterator end() { return _data + _size; }
	const_iterator begin() const { return _data; }
	const_iterator end() const { return _data + _size; }

	T &front() {
		assert(_size > 0);
		return _data[0];
	}
	const T &front() const {
		assert(_size > 0);
		return _data[0];
	}
	T &back() {
		assert(_size > 0);
		return _data[_size - 1];
	}
	const T &back() const {
		assert(_size > 0);
		return _data[_size - 1];
	}

	bool operator==(const Array<T> &other) const {
		if (_size != other._size)
			return false;
		for (uint32 i = 0; i < _size; ++i) {
			if (!(_data[i] == other._data[i]))
				return false;
		}
		return true;
	}
	bool operator!=(const Array<T> &other) const { return !(*this == other); }

private:
	void copyFrom(const Array<T> &array) {
		_size = array._size;
		_capacity = _size + kGrowStep;
		_data = new T[_capacity];
		copy(array._data, array._data + _size, _data);
	}

	void ensureCapacity(uint32 needed) {
		if (needed <= _capacity)
			return;
		assert(needed <= 0xFFFFFFFFu - kGrowStep);
		reallocate(needed + kGrowStep);
	}

	void reallocate(uint32 newCapacity) {
		T *newData = new T[newCapacity];
		copy(_data, _data + _size, newData);
		delete[] _data;
		_data = newData;
		_capacity = newCapacity;
	}

	uint32 _capacity;
	uint32 _size;
	T *_data;
};

#pragma GCC diagnostic pop

} // End of namespace Common

#endif
