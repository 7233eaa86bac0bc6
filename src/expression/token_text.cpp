#include "expression/token_text.h"

#include <functional>
#include <unordered_map>

namespace ob7 {

namespace {

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

using TextPool = std::unordered_map<std::string, size_t, TextHash, std::equal_to<>>;

// Never destroyed: tokens of static expressions may release their texts after it would be.
TextPool& Pool() {
    static auto* pool = new TextPool;
    return *pool;
}

}  // namespace

TokenText::Entry* TokenText::Acquire(std::string_view text) {
    if (text.empty()) return nullptr;
    TextPool& pool = Pool();
    auto at = pool.find(text);
    if (at == pool.end()) at = pool.emplace(std::string(text), 0).first;
    ++at->second;
    return &*at;
}

void TokenText::Drop(Entry* entry) { Pool().erase(Pool().find(std::string_view(entry->first))); }

}  // namespace ob7
