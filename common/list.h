#ifndef COMMON_LIST_H
#define COMMON_LIST_H

// A doubly linked list around a heap-allocated sentinel node: the
// sentinel's _next is the first element and its _prev the last, and an
// empty list's sentinel points to itself both ways.

#include "common/types.h"
#include "common/debug.h"

namespace Common {

template<class T>
class List {
protected:
	struct NodeBase {
		NodeBase *_prev;
		NodeBase *_next;
	};

	struct Node : public NodeBase {
		T _data;
		Node(const T &x) : _data(x) {}
	};

	template<class ValueT>
	class IteratorImpl {
		friend class List<T>;
		NodeBase *_node;

		explicit IteratorImpl(NodeBase *node) : _node(node) {}

	public:
		IteratorImpl() : _node(0) {}
		// A const iterator from a plain one.
		template<class OtherT>
		IteratorImpl(const IteratorImpl<OtherT> &other) : _node(other.node()) {}

		NodeBase *node() const { return _node; }

		IteratorImpl &operator++() {
			assert(_node);
			_node = _node->_next;
			return *this;
		}
		IteratorImpl operator++(int) {
			IteratorImpl tmp(*this);
			++(*this);
			return tmp;
		}
		IteratorImpl &operator--() {
			assert(_node);
			_node = _node->_prev;
			return *this;
		}
		IteratorImpl operator--(int) {
			IteratorImpl tmp(*this);
			--(*this);
			return tmp;
		}
		ValueT &operator*() const {
			assert(_node);
			return static_cast<Node *>(_node)->_data;
		}
		ValueT *operator->() const { return &(operator*()); }

		template<class OtherT>
		bool operator==(const IteratorImpl<OtherT> &x) const { return _node == x.node(); }
		template<class OtherT>
		bool operator!=(const IteratorImpl<OtherT> &x) const { return _node != x.node(); }
	};

	NodeBase *_anchor;

public:
	typedef IteratorImpl<T> iterator;
	typedef IteratorImpl<const T> const_iterator;
	typedef T value_type;

	List() {
		_anchor = new NodeBase;
		_anchor->_prev = _anchor;
		_anchor->_next = _anchor;
	}

	List(const List<T> &list) {
		_anchor = new NodeBase;
		_anchor->_prev = _anchor;
		_anchor->_next = _anchor;
		for (const_iterator i = list.begin(); i != list.end(); ++i)
			push_back(*i);
	}

	~List() {
		clear();
		delete _anchor;
	}

	List<T> &operator=(const List<T> &list) {
		if (this != &list) {
			clear();
			for (const_iterator i = list.begin(); i != list.end(); ++i)
				push_back(*i);
		}
		return *this;
	}

	// Links a copy of element in before pos; returns an iterator to it.
	iterator insert(iterator pos, const T &element) {
		assert(pos._node);
		Node *newNode = new Node(element);
		newNode->_next = pos._node;
		newNode->_prev = pos._node->_prev;
		newNode->_prev->_next = newNode;
		newNode->_next->_prev = newNode;
		return iterator(newNode);
	}

	void push_front(const T &element) { insert(begin(), element); }
	void push_back(const T &element) { insert(end(), element); }

	// Unlinks and frees the element at pos; returns the one that followed.
	iterator erase(iterator pos) {
		assert(pos != end());
		assert(pos._node);
		NodeBase *next = pos._node->_next;
		NodeBase *prev = pos._node->_prev;
		prev->_next = next;
		next->_prev = prev;
		delete static_cast<Node *>(pos._node);
		return iterator(next);
	}

	// Erases [first, last); returns last.
	iterator erase(iterator first, iterator last) {
		while (first != last)
			first = erase(first);
		return last;
	}

	// Erases every element equal to val.
	void remove(const T &val) {
		iterator i = begin();
		while (i != end()) {
			if (*i == val)
				i = erase(i);
			else
				++i;
		}
	}

	void pop_front() { erase(begin()); }
	void pop_back() { erase(iterator(_anchor->_prev)); }

	T &front() {
		assert(!empty());
		return *begin();
	}
	const T &front() const {
		assert(!empty());
		return *begin();
	}
	T &back() {
		assert(!empty());
		return *iterator(_anchor->_prev);
	}
	const T &back() const {
		assert(!empty());
		return *const_iterator(iterator(_anchor->_prev));
	}

	uint size() const {
		uint n = 0;
		for (const NodeBase *cur = _anchor->_next; cur != _anchor; cur = cur->_next)
			++n;
		return n;
	}

	void clear() { erase(begin(), end()); }

	bool empty() const { return _anchor == _anchor->_next; }

	iterator begin() { return iterator(_anchor->_next); }
	iterator end() { return iterator(_anchor); }
	const_iterator begin() const { return const_iterator(iterator(_anchor->_next)); }
	const_iterator end() const { return const_iterator(iterator(_anchor)); }
};

} // End of namespace Common

#endif
