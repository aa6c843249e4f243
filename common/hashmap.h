#ifndef COMMON_HASHMAP_H
#define COMMON_HASHMAP_H

// An open-addressing hash table with linear probing and prime table sizes,
// kept at most three quarters full. Nodes live on the heap and never move,
// so a reference to a value stays valid until its key is erased or the map
// is cleared or destroyed. Iteration runs in slot order, which depends on
// the hash values and the table size, not on the order of insertion; the
// configuration writer relies on that order.

#include "common/types.h"
#include "common/debug.h"
#include "common/func.h"

#include <new>

namespace Common {

// The first size of the prime table greater than num.
uint nextHashTableSize(uint num);

template<class Key, class Val, class HashFunc = Hash<Key>, class EqualFunc = EqualTo<Key> >
class HashMap {
public:
	struct Node {
		const Key _key;
		Val _value;
		Node(const Key &key) : _key(key), _value() {}
		Node(const Key &key, const Val &value) : _key(key), _value(value) {}
	};

private:
	typedef HashMap<Key, Val, HashFunc, EqualFunc> HM_t;

	template<class MapT, class NodeT>
	class IteratorImpl {
		friend class HashMap<Key, Val, HashFunc, EqualFunc>;
		template<class, class> friend class IteratorImpl;

		MapT *_hashmap;
		uint _idx;

		IteratorImpl(uint idx, MapT *hashmap) : _hashmap(hashmap), _idx(idx) {}

		NodeT *deref() const {
			assert(_hashmap != 0);
			// end() is one past the last slot.
			NodeT *node = (_idx < _hashmap->_arrsize) ? _hashmap->_arr[_idx] : 0;
			assert(node != 0);
			return node;
		}

	public:
		IteratorImpl() : _hashmap(0), _idx(0) {}
		// A const iterator from a plain one.
		template<class OtherMapT, class OtherNodeT>
		IteratorImpl(const IteratorImpl<OtherMapT, OtherNodeT> &other) : _hashmap(other._hashmap), _idx(other._idx) {}

		NodeT &operator*() const { return *deref(); }
		NodeT *operator->() const { return deref(); }

		template<class OtherMapT, class OtherNodeT>
		bool operator==(const IteratorImpl<OtherMapT, OtherNodeT> &iter) const {
			return _idx == iter._idx && _hashmap == iter._hashmap;
		}
		template<class OtherMapT, class OtherNodeT>
		bool operator!=(const IteratorImpl<OtherMapT, OtherNodeT> &iter) const {
			return !(*this == iter);
		}

		IteratorImpl &operator++() {
			assert(_hashmap);
			assert(_idx < _hashmap->_arrsize);
			_idx = _hashmap->nextUsedSlot(_idx + 1);
			return *this;
		}
		IteratorImpl operator++(int) {
			IteratorImpl old = *this;
			operator++();
			return old;
		}
	};

public:
	typedef IteratorImpl<HM_t, Node> iterator;
	typedef IteratorImpl<const HM_t, const Node> const_iterator;

	// The table never grows past this share of used slots (in percent).
	static const uint kLoadFactorPercent = 75;

	HashMap();
	HashMap(const HM_t &map);
	~HashMap();

	HM_t &operator=(const HM_t &map);

	bool contains(const Key &key) const;

	Val &operator[](const Key &key) { return getOrCreateVal(key); }
	const Val &operator[](const Key &key) const { return getVal(key); }

	Val &getOrCreateVal(const Key &key);
	// The key's value, or the default value when the key is missing;
	// nothing is inserted.
	const Val &getVal(const Key &key) const;
	void setVal(const Key &key, const Val &val);

	void clear(bool shrinkArray = false);

	void erase(const Key &key);
	// Erases the node at it and returns where to go on: the same slot when
	// a later node moved into it, else the next used slot. Every node not
	// yet visited is still visited; a node whose probe chain wraps past the
	// last slot may be met a second time.
	iterator erase(iterator it);

	uint size() const { return _nele; }
	bool empty() const { return _nele == 0; }

	// Slots in the table; always a size of the prime table.
	uint tableSize() const { return _arrsize; }

	iterator begin() { return iterator(nextUsedSlot(0), this); }
	iterator end() { return iterator(_arrsize, this); }
	const_iterator begin() const { return const_iterator(nextUsedSlot(0), this); }
	const_iterator end() const { return const_iterator(_arrsize, this); }

	iterator find(const Key &key) {
		uint ctr = lookup(key);
		return _arr[ctr] ? iterator(ctr, this) : end();
	}
	const_iterator find(const Key &key) const {
		uint ctr = lookup(key);
		return _arr[ctr] ? const_iterator(ctr, this) : end();
	}

private:
	static Node **allocateTable(uint size) {
		Node **arr = new (std::nothrow) Node *[size]();
		return arr;
	}

	uint nextUsedSlot(uint idx) const {
		while (idx < _arrsize && _arr[idx] == 0)
			++idx;
		return idx;
	}

	uint lookup(const Key &key) const;
	uint lookupAndCreateIfMissing(const Key &key);
	void expand(uint newsize);
	void assign(const HM_t &map);
	void deleteNodes();
	// Empties slot i and moves later nodes of its probe chain back, so
	// every remaining key stays reachable without tombstones.
	void eraseSlot(uint i);

	Node **_arr;
	uint _arrsize;
	uint _nele;
	HashFunc _hash;
	EqualFunc _equal;
	Val _defaultVal;
};

template<class Key, class Val, class HashFunc, class EqualFunc>
HashMap<Key, Val, HashFunc, EqualFunc>::HashMap() : _defaultVal() {
	_arrsize = nextHashTableSize(0);
	_arr = allocateTable(_arrsize);
	assert(_arr != NULL);
	_nele = 0;
}

template<class Key, class Val, class HashFunc, class EqualFunc>
HashMap<Key, Val, HashFunc, EqualFunc>::HashMap(const HM_t &map) :
	_arr(0), _arrsize(0), _nele(0), _hash(map._hash), _equal(map._equal), _defaultVal() {
	assign(map);
}

template<class Key, class Val, class HashFunc, class EqualFunc>
HashMap<Key, Val, HashFunc, EqualFunc>::~HashMap() {
	deleteNodes();
	delete[] _arr;
}

template<class Key, class Val, class HashFunc, class EqualFunc>
void HashMap<Key, Val, HashFunc, EqualFunc>::deleteNodes() {
	for (uint ctr = 0; ctr < _arrsize; ++ctr) {
		delete _arr[ctr];
		_arr[ctr] = 0;
	}
	_nele = 0;
}

template<class Key, class Val, class HashFunc, class EqualFunc>
void HashMap<Key, Val, HashFunc, EqualFunc>::assign(const HM_t &map) {
	_arrsize = map._arrsize;
	_arr = allocateTable(_arrsize);
	assert(_arr != NULL);

	// Same slot indexes as the source: the copy iterates in the same order.
	_nele = 0;
	for (uint ctr = 0; ctr < _arrsize; ++ctr) {
		if (map._arr[ctr] != 0) {
			_arr[ctr] = new Node(map._arr[ctr]->_key, map._arr[ctr]->_value);
			_nele++;
		}
	}
	assert(_nele == map._nele);
}

template<class Key, class Val, class HashFunc, class EqualFunc>
HashMap<Key, Val, HashFunc, EqualFunc> &HashMap<Key, Val, HashFunc, EqualFunc>::operator=(const HM_t &map) {
	if (this == &map)
		return *this;
	deleteNodes();
	delete[] _arr;
	_arr = 0;
	_hash = map._hash;
	_equal = map._equal;
	assign(map);
	return *this;
}

template<class Key, class Val, class HashFunc, class EqualFunc>
void HashMap<Key, Val, HashFunc, EqualFunc>::clear(bool shrinkArray) {
	deleteNodes();
	if (shrinkArray && _arrsize > nextHashTableSize(0)) {
		delete[] _arr;
		_arrsize = nextHashTableSize(0);
		_arr = allocateTable(_arrsize);
		assert(_arr != NULL);
	}
}

template<class Key, class Val, class HashFunc, class EqualFunc>
void HashMap<Key, Val, HashFunc, EqualFunc>::expand(uint newsize) {
	assert(newsize > _arrsize);
	Node **old_arr = _arr;
	uint old_arrsize = _arrsize;
	uint old_nele = _nele;

	_arr = allocateTable(newsize);
	assert(_arr != NULL);
	_arrsize = newsize;
	_nele = 0;

	for (uint ctr = 0; ctr < old_arrsize; ++ctr) {
		if (old_arr[ctr] == 0)
			continue;
		uint idx = _hash(old_arr[ctr]->_key) % _arrsize;
		while (_arr[idx] != 0)
			idx = (idx + 1) % _arrsize;
		_arr[idx] = old_arr[ctr];
		_nele++;
	}

	assert(_nele == old_nele);
	delete[] old_arr;
}

template<class Key, class Val, class HashFunc, class EqualFunc>
uint HashMap<Key, Val, HashFunc, EqualFunc>::lookup(const Key &key) const {
	uint ctr = _hash(key) % _arrsize;
	// The table is never full, so an empty slot ends the search.
	while (_arr[ctr] != 0 && !_equal(_arr[ctr]->_key, key))
		ctr = (ctr + 1) % _arrsize;
	return ctr;
}

template<class Key, class Val, class HashFunc, class EqualFunc>
uint HashMap<Key, Val, HashFunc, EqualFunc>::lookupAndCreateIfMissing(const Key &key) {
	uint ctr = lookup(key);
	if (_arr[ctr] != 0)
		return ctr;

	_arr[ctr] = new Node(key);
	_nele++;

	if (_nele > _arrsize * kLoadFactorPercent / 100) {
		expand(nextHashTableSize(_arrsize));
		ctr = lookup(key);
	}
	return ctr;
}

template<class Key, class Val, class HashFunc, class EqualFunc>
bool HashMap<Key, Val, HashFunc, EqualFunc>::contains(const Key &key) const {
	return _arr[lookup(key)] != 0;
}

template<class Key, class Val, class HashFunc, class EqualFunc>
Val &HashMap<Key, Val, HashFunc, EqualFunc>::getOrCreateVal(const Key &key) {
	uint ctr = lookupAndCreateIfMissing(key);
	assert(_arr[ctr] != NULL);
	return _arr[ctr]->_value;
}

template<class Key, class Val, class HashFunc, class EqualFunc>
const Val &HashMap<Key, Val, HashFunc, EqualFunc>::getVal(const Key &key) const {
	uint ctr = lookup(key);
	if (_arr[ctr] != 0)
		return _arr[ctr]->_value;
	return _defaultVal;
}

template<class Key, class Val, class HashFunc, class EqualFunc>
void HashMap<Key, Val, HashFunc, EqualFunc>::setVal(const Key &key, const Val &val) {
	// val may belong to this map: copy it before an insertion can grow
	// the table (the nodes stay, but keep it simple and safe).
	Val tmp(val);
	getOrCreateVal(key) = tmp;
}

template<class Key, class Val, class HashFunc, class EqualFunc>
void HashMap<Key, Val, HashFunc, EqualFunc>::eraseSlot(uint i) {
	delete _arr[i];
	_arr[i] = 0;
	_nele--;

	uint j = i;
	while (true) {
		j = (j + 1) % _arrsize;
		if (_arr[j] == 0)
			break;
		uint k = _hash(_arr[j]->_key) % _arrsize;
		// The node may fill the hole when its home slot k does not lie
		// cyclically between the hole and its own slot.
		if ((j > i && (k <= i || k > j)) || (j < i && (k <= i && k > j))) {
			_arr[i] = _arr[j];
			i = j;
		}
	}
	_arr[i] = 0;
}

template<class Key, class Val, class HashFunc, class EqualFunc>
void HashMap<Key, Val, HashFunc, EqualFunc>::erase(const Key &key) {
	uint ctr = lookup(key);
	if (_arr[ctr] == 0)
		return;
	eraseSlot(ctr);
}

template<class Key, class Val, class HashFunc, class EqualFunc>
typename HashMap<Key, Val, HashFunc, EqualFunc>::iterator HashMap<Key, Val, HashFunc, EqualFunc>::erase(iterator it) {
	assert(it._hashmap == this);
	assert(it._idx < _arrsize && _arr[it._idx] != 0);
	uint idx = it._idx;
	eraseSlot(idx);
	return iterator(nextUsedSlot(idx), this);
}

} // End of namespace Common

#endif
