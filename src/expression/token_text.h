#pragma once
// The spelling of a compiled token. Equal spellings share one counted copy, so a token
// holds a pointer instead of a string: a compiled list is mostly operators, node names
// and numbers written the same way many times.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace ob7 {

class TokenText {
public:
    TokenText() = default;
    TokenText(std::string_view text) : entry_(Acquire(text)) {}
    TokenText(const TokenText& other) : entry_(other.entry_) { Retain(); }
    TokenText(TokenText&& other) noexcept : entry_(other.entry_) { other.entry_ = nullptr; }
    ~TokenText() { Release(); }
    TokenText& operator=(const TokenText& other) {
        if (entry_ != other.entry_) {
            Release();
            entry_ = other.entry_;
            Retain();
        }
        return *this;
    }
    TokenText& operator=(TokenText&& other) noexcept {
        if (this != &other) {
            Release();
            entry_ = other.entry_;
            other.entry_ = nullptr;
        }
        return *this;
    }
    TokenText& operator=(std::string_view text) { return *this = TokenText(text); }

    const char* c_str() const { return entry_ ? entry_->first.c_str() : ""; }
    bool empty() const { return !entry_; }
    std::string_view view() const { return entry_ ? std::string_view(entry_->first) : std::string_view(); }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(view()); }
    friend bool operator==(const TokenText& a, std::string_view b) { return a.view() == b; }

private:
    using Entry = std::pair<const std::string, size_t>;  // the text and its number of holders
    static Entry* Acquire(std::string_view text);
    static void Drop(Entry* entry);
    void Retain() const {
        if (entry_) ++entry_->second;
    }
    void Release() {
        if (entry_ && --entry_->second == 0) Drop(entry_);
        entry_ = nullptr;
    }

    Entry* entry_ = nullptr;  // null for the empty text
};

}  // namespace ob7
