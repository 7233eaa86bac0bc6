#pragma once
// Owned text slots. A slot is a char* field owned by its record, in one of three states:
// null (no text), EmptyString (the empty text, shared, never freed), or a heap block
// from MemAlloc holding a NUL-terminated text. Compare with EmptyString by pointer.
// Functions that run out of memory leave the slot null; the caller reports 15002.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace ob7 {

// The one shared empty text.
extern char* const EmptyString;

// Frees the block a slot holds unless it is EmptyString; the slot becomes null either
// way. Used for every owned block, not only texts.
void StrFreeBlock(void** slot);
template <class T>
inline void StrFree(T** slot) { StrFreeBlock(reinterpret_cast<void**>(slot)); }

// Stores EmptyString without freeing (fresh records).
void StrInitEmpty(char** slot);
// StrFree, then EmptyString.
void StrSetEmpty(char** slot);
// StrFree, then EmptyString for an empty text, else a heap copy (null when memory is
// exhausted). Returns the slot's new value. The text must not be null.
char* StrAssign(char** slot, const char* text);

// Heap copies (MemAlloc); null when memory is exhausted.
char* StrDup(const char* text);
// The first n characters (a negative n counts as 0), always terminated.
char* StrDupN(const char* text, int n);

// Short texts kept inline: up to 7 (SmallString8) or 11 (SmallString12) characters live in
// the record and `text` points at it; a longer one is an owned heap copy. After Clear the
// inline buffer is empty and `text` is null. Readers go through `text`. A zero-filled
// record is a cleared one. Never copy these records: use Assign.
template <int N>
struct SmallString {
    char inlineText[N];
    char* text;

    SmallString() = default;
    SmallString(const SmallString&) = delete;
    SmallString& operator=(const SmallString&) = delete;

    void Clear();
    void Assign(const char* value);
    // Through a 50-byte stack buffer when the result fits, else a temporary heap block
    // (nothing happens when that cannot be had).
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const char* Text() const { return text ? text : ""; }
};
using SmallString8 = SmallString<8>;
using SmallString12 = SmallString<12>;

}  // namespace ob7
