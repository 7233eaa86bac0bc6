/*
 * Manages owned char* slots, and short-text records whose text sits inline until it outgrows its
 * buffer. The slot functions copy a new text before freeing the old one, so the source may lie
 * inside the block being released. SmallString builds on them: Assign chooses between the inline
 * buffer and a heap copy, and Format renders into a temporary buffer that it hands to Assign.
 */
#include "foundation/owned_strings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/memory.h"

namespace ob7 {
namespace {

char emptyText[2] = {0, 0};

enum { kSmallFormatStackSize = 50 };

// The exact length vsnprintf will produce; -1 for a bad format.
int MeasureFormat(const char* format, va_list args) {
    // vsnprintf consumes its va_list, so measuring works on a copy and the caller can still format
    // with args afterwards.
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    return length;
}

// Formats into a fresh heap block of exactly the measured length + 1; null when it
// cannot be had.
char* FormatToHeap(const char* format, va_list args, int length) {
    char* block = static_cast<char*>(MemAlloc(static_cast<std::size_t>(length) + 1));
    if (block)
        std::vsnprintf(block, static_cast<std::size_t>(length) + 1, format, args);
    return block;
}

}  // namespace

char* const EmptyString = emptyText;

void StrFreeBlock(void** slot) {
    if (*slot && *slot != EmptyString)
        std::free(*slot);
    *slot = nullptr;
}

void StrInitEmpty(char** slot) { *slot = EmptyString; }

void StrSetEmpty(char** slot) {
    StrFree(slot);
    *slot = EmptyString;
}

char* StrAssign(char** slot, const char* text) {
    if (text == *slot)
        return *slot;  // assigning a slot its own text keeps it
    if (!text || !*text) {
        StrSetEmpty(slot);
        return *slot;
    }
    // When StrDup fails, the old text is still freed and the slot becomes null.
    char* copy = StrDup(text);
    StrFree(slot);
    *slot = copy;
    return copy;
}

char* StrDup(const char* text) {
    std::size_t length = std::strlen(text);
    char* copy = static_cast<char*>(MemAlloc(length + 1));
    if (copy)
        std::memcpy(copy, text, length + 1);
    return copy;
}

char* StrDupN(const char* text, int n) {
    // strnlen stops after n characters, so the text needs no terminator within them.
    std::size_t length = n < 0 ? 0 : strnlen(text, static_cast<std::size_t>(n));
    char* copy = static_cast<char*>(MemAlloc(length + 1));
    if (copy) {
        std::memcpy(copy, text, length);
        copy[length] = 0;
    }
    return copy;
}

template <int N>
void SmallString<N>::Clear() {
    if (text != inlineText)
        StrFree(&text);
    text = nullptr;
    inlineText[0] = 0;
}

template <int N>
void SmallString<N>::Assign(const char* value) {
    if (!value) {
        Clear();
        return;
    }
    if (value == text)
        return;
    std::size_t length = std::strlen(value);
    // With N = 8, 7 characters and the terminator fit inline; 8 characters go to the heap.
    if (length > N - 1) {
        // Detached first, because StrAssign frees what the slot holds and the inline buffer is not
        // a heap block.
        if (text == inlineText)
            text = nullptr;
        StrAssign(&text, value);  // value may be the inline text: copy before emptying
        inlineText[0] = 0;
        return;
    }
    char copy[N];
    std::memcpy(copy, value, length + 1);  // value may be our own heap text
    if (text != inlineText)
        StrFree(&text);
    std::memcpy(inlineText, copy, length + 1);
    text = inlineText;
}

template <int N>
void SmallString<N>::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int length = MeasureFormat(format, args);
    if (length < 0)
        length = 0;
    // 49 characters and the terminator just fill the stack buffer; 50 take the heap path.
    if (length + 1 <= kSmallFormatStackSize) {
        char buffer[kSmallFormatStackSize];
        std::vsnprintf(buffer, sizeof buffer, format, args);
        Assign(buffer);
    } else if (char* block = FormatToHeap(format, args, length)) {
        Assign(block);
        std::free(block);
    }
    va_end(args);
}

// The member bodies live in this .cpp, so another size needs its own line here to link.
template struct SmallString<8>;
template struct SmallString<12>;

}  // namespace ob7
