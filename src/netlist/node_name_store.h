#pragma once
// The scoped names of a netlist's nodes, kept end to end in blocks that never move: a deck
// of thousands of subcircuit calls names tens of thousands of nodes, most longer than a
// string holds in place, and a heap block and a string record each cost more than the name.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ob7 {

// A name kept in a NodeNameStore: its characters, ended by a zero, after their count. It
// stays valid until the store is cleared.
class KeptName {
public:
    KeptName() = default;
    size_t size() const {
        if (!text_) return 0;
        uint32_t n;
        std::memcpy(&n, text_ - sizeof n, sizeof n);
        return n;
    }
    bool empty() const { return size() == 0; }
    const char* c_str() const { return text_ ? text_ : ""; }
    std::string_view view() const { return {c_str(), size()}; }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(view()); }
    char operator[](size_t i) const { return c_str()[i]; }  // the empty name reads a zero, as a string does
    friend bool operator==(const KeptName& a, std::string_view b) { return a.view() == b; }

private:
    friend class NodeNameStore;
    explicit KeptName(const char* text) : text_(text) {}
    const char* text_ = nullptr;  // null for the empty name
};

class NodeNameStore {
public:
    KeptName Keep(std::string_view name) {
        if (name.empty()) return {};
        const size_t need = sizeof(uint32_t) + name.size() + 1;
        if (need > left_) {
            const size_t size = std::max(need, kBlockSize);
            blocks_.push_back(std::make_unique<char[]>(size));
            at_ = blocks_.back().get();
            left_ = size;
        }
        const auto n = static_cast<uint32_t>(name.size());
        std::memcpy(at_, &n, sizeof n);
        char* text = at_ + sizeof n;
        std::memcpy(text, name.data(), name.size());
        text[name.size()] = 0;
        at_ += need;
        left_ -= need;
        return KeptName(text);
    }
    void Clear() {
        blocks_.clear();
        at_ = nullptr;
        left_ = 0;
    }

private:
    static constexpr size_t kBlockSize = 16384;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* at_ = nullptr;
    size_t left_ = 0;
};

}  // namespace ob7
