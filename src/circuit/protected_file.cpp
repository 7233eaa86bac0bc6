/*
 * Turns a circuit file's bytes into their protected form and back. A protected file is a fixed
 * header, a password block and the body, in that order, so writer and reader must agree on every
 * offset. Both directions draw on one pair of 256-byte tables that undo each other. A file is
 * recognised by comparing its first bytes with the same header the writer puts out.
 */
#include "circuit/protected_file.h"

#include <fstream>

#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/safe_save.h"
#include "foundation/textfile.h"
#include "libraries/library_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ob7 {

namespace {

// Rising values are dealt to every fifth position, column by column: forward[0] is 0, forward[5]
// is 1, forward[255] is 51, then forward[1] is 52. Each position gets a different value, which is
// what lets inverse undo forward.
struct Tables {
    uint8_t forward[256];
    uint8_t inverse[256];
    Tables()
    {
        int value = 0;
        for (int column = 0; column < 5; ++column)
            for (int position = column; position < 256; position += 5)
                forward[position] = static_cast<uint8_t>(value++);
        for (int i = 0; i < 256; ++i)
            inverse[forward[i]] = static_cast<uint8_t>(i);
    }
};

const Tables& TheTables()
{
    static const Tables tables;
    return tables;
}

// Any fixed printable text; the reader never looks at it.
constexpr char kFill[] = "The content of this circuit is protected by its author. ";

std::string Header()
{
    std::string h(kProtectedHeaderBytes, '\0');
    std::memcpy(h.data(), "CRP", 3);
    // Stored low byte first, so bytes 4 to 7 become 0, 0, 1, 0. Bytes left at zero count in the
    // header comparison too.
    const uint32_t version = 0x10000;
    for (int i = 0; i < 4; ++i)
        h[4 + i] = static_cast<char>((version >> (8 * i)) & 0xFF);
    std::memcpy(h.data() + 8, "Ombrelic", 8);
    return h;
}

}  // namespace

const uint8_t* ProtectTable()
{
    return TheTables().forward;
}

const uint8_t* ProtectTableInverse()
{
    return TheTables().inverse;
}

std::string ProtectCircuitBytes(const std::string& plain, const std::string& password)
{
    const std::string pw = password.substr(0, kMaxPasswordLength);
    std::string block(kPasswordBlockBytes, '\0');
    for (int i = 0; i < 254; ++i)
        block[i] = kFill[i % (sizeof kFill - 1)];
    block[0] = static_cast<char>(65 + pw.size());
    for (int i = 1; i < kPasswordBlockBytes; i += 2)
        block[i] = static_cast<char>('A' + std::rand() % 26);
    // Must come after the random letters, because it overwrites some of their odd places:
    // character k goes to 1 + 10k, so the 19th lands at 181.
    for (size_t k = 0; k < pw.size() && 1 + 10 * k <= 251; ++k)
        block[1 + 10 * k] = static_cast<char>(static_cast<unsigned char>(pw[k]) - 12);

    const uint8_t* table = ProtectTable();
    const size_t n = plain.size();
    std::string body(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        // The last plain byte comes first. For "AB", n is 2 and both steps look up table[68],
        // giving 167 twice; the reader gets 68 back and subtracts k and n to find 66, then 65.
        auto b = static_cast<unsigned char>(plain[n - 1 - i]);
        body[i] = static_cast<char>(table[(i + b + n) & 0xFF]);
    }
    return Header() + block + body;
}

int ReadProtectedFile(const std::string& file, const char* password, std::string& plain, bool& wrongPassword)
{
    const size_t head = kProtectedHeaderBytes + kPasswordBlockBytes;
    if (file.size() < head || file.compare(0, kProtectedHeaderBytes, Header()) != 0)
        return kMsgBadFormat;
    const unsigned char* block = reinterpret_cast<const unsigned char*>(file.data()) + kProtectedHeaderBytes;
    // The length byte of a damaged block may claim more characters than the block holds.
    int length = std::clamp(static_cast<int>(block[0]) - 65, 0, 26);
    std::string stored;
    for (int k = 0; k < length; ++k)
        stored += static_cast<char>(block[1 + 10 * k] + 12);
    // A mismatch does not stop the deciphering or change the return value, so the caller has to
    // test this flag. A null password skips the comparison and leaves it false.
    wrongPassword = password && !EqualNoCase(stored, password);

    const uint8_t* inverse = ProtectTableInverse();
    const size_t n = file.size() - head;
    std::string reversed(n, '\0');
    for (size_t k = 0; k < n; ++k) {
        auto e = static_cast<unsigned char>(file[head + k]);
        reversed[k] = static_cast<char>((inverse[e] - k - n) & 0xFF);
    }
    plain.assign(reversed.rbegin(), reversed.rend());
    return 0;
}

int SaveProtectedCopy(const std::string& path, const std::string& password)
{
    SetPendingMessageText(path.c_str());
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return 16000 + errno;
    std::string plain;
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        plain.append(chunk, got);
    bool readFailed = std::ferror(f);
    std::fclose(f);
    // Leaving before the save keeps a partly read circuit from replacing the file.
    if (readFailed)
        return 15007;
    return SaveFileBytes(path, ProtectCircuitBytes(plain, password));
}

bool IsProtectedCircuitFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string head(kProtectedHeaderBytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    return in.gcount() == kProtectedHeaderBytes && head == Header();
}

bool IsProtectedCircuitHead(const std::string& head) {
    return head.size() >= std::size_t(kProtectedHeaderBytes) && head.compare(0, kProtectedHeaderBytes, Header()) == 0;
}

}  // namespace ob7
