/*
 * Gives two last-in, first-out containers the same interface: one tracks its top with a count over
 * a built-in array, the other hands the work to an Array whose last element is the top.
 */
#ifndef COMMON_STACK_H
#define COMMON_STACK_H

// Stacks: FixedStack keeps at most MAX_SIZE elements in place, without
// allocating; Stack grows on the heap.

#include "common/array.h"
#include "common/debug.h"
#include "common/types.h"

namespace Common {

template<class T, int MAX_SIZE = 10>
class FixedStack {
public:
	FixedStack() : _size(0) {}

	bool empty() const { return _size <= 0; }
	// Resets the count only; old elements stay in their slots until they are overwritten or the
	// stack is destroyed.
	void clear() { _size = 0; }

	void push(const T &x) {
		assert(_size < MAX_SIZE);
		_stack[_size++] = x;
	}

	const T &top() const {
		assert(_size > 0);
		return _stack[_size - 1];
	}

	T &top() {
		assert(_size > 0);
		return _stack[_size - 1];
	}

	T pop() {
		assert(_size > 0);
		// Copied out before the count drops: with _size 3 this takes _stack[2] and leaves _size at
		// 2.
		T tmp = _stack[_size - 1];
		--_size;
		return tmp;
	}

	int size() const { return _size; }

	T &operator[](int i) {
		assert(0 <= i && i < MAX_SIZE);
		return _stack[i];
	}

	const T &operator[](int i) const {
		assert(0 <= i && i < MAX_SIZE);
		return _stack[i];
	}

protected:
	// All MAX_SIZE elements are constructed with the stack, so a class used as T needs a default
	// constructor.
	T _stack[MAX_SIZE];
	int _size;
};

template<class T>
class Stack {
public:
	bool empty() const { return _stack.empty(); }
	void clear() { _stack.clear(); }

	void push(const T &x) { _stack.push_back(x); }

	const T &top() const {
		assert(!_stack.empty());
		return _stack.back();
	}

	T &top() {
		assert(!_stack.empty());
		return _stack.back();
	}

	T pop() {
		assert(!_stack.empty());
		return _stack.remove_at(_stack.size() - 1);
	}

	int size() const { return _stack.size(); }

	// Element i counted from the bottom.
	T &operator[](int i) { return _stack[i]; }
	const T &operator[](int i) const { return _stack[i]; }

private:
	Array<T> _stack;
};

} // End of namespace Common

#endif
