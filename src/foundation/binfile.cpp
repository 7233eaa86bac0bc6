/*
 * Moves little-endian integers, length-prefixed texts and a fixed header between memory and a
 * stdio stream. The first failure stays in error and turns later transfers into no-ops, so a
 * caller may chain calls and check once. Reading opens the stream directly, while writing borrows
 * it from save_, which is why Close and Discard ask save_ first. Open comes before any transfer,
 * and Close decides whether the written data replaces the old file.
 */
#include "foundation/binfile.h"

#include "foundation/memory.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/owned_strings.h"
#include "foundation/paths.h"
#include "foundation/profile.h"
#include "foundation/safe_save.h"
#include "foundation/textfile.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ob7 {
namespace {

constexpr int kMaxLenString = 32767;

// Shifting an unsigned copy gives the same bytes on any host: 0x00010002 is stored as 02 00 01 00.
void PutLE32(unsigned char* out, int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}

int32_t GetLE32(const unsigned char* in) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(in[i]) << (8 * i);
    return static_cast<int32_t>(v);
}

// Callers clear errno first, because a read that merely meets the end of the file need not set it,
// and a stale value would be reported as the cause.
int ReadFailure() {
    int code = ErrnoToMessageId();
    return code ? code : kMsgLoadError;
}

int WriteFailure() {
    int code = ErrnoToMessageId();
    return code ? code : kMsgWriteFailed;
}

// The length is read back as a signed 16-bit number, so 32768 would return as negative and be
// refused.
std::size_t LenStringLength(const char* text) {
    return text ? std::min<std::size_t>(std::strlen(text), kMaxLenString) : 0;
}

}  // namespace

int WriteLenString16(const char* text, FILE* file) {
    std::size_t n = LenStringLength(text);
    unsigned char length[2] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8)};
    if (std::fwrite(length, 1, 2, file) != 2) return kMsgWriteFailed;
    if (n && std::fwrite(text, 1, n, file) != n) return kMsgWriteFailed;
    return 0;
}

// ---- BinFile

BinFile::~BinFile() {
    if (file) Close();
}

int BinFile::Open(const char* name, const char* mode, SaveKind kind) {
    if (file) Close();
    error = 0;
    errno = 0;
    SetPendingMessageText(name ? name : "");
    if (!name || !*name) return error = kMsgNoFileName;
    std::string path = NormalizeSeparators(name);
    if (mode[0] != 'w') {
        // The name as given first: a name differing in case from the file's is looked up
        // only when that fails.
        file = std::fopen(path.c_str(), mode);
        if (!file && (errno == ENOENT || errno == ENOTDIR)) {
            // The case-blind lookup may change errno, so the first failure is kept and restored
            // when no other name is found.
            const int failure = errno;
            std::string existing = FindExistingPathNoCase(path);
            if (!existing.empty() && existing != path) file = std::fopen(existing.c_str(), mode);
            else errno = failure;
        }
        if (!file) error = ReadFailure();
        return error;
    }
    // An existing file whose name differs only in case is the one replaced, so no second file
    // appears beside it.
    std::string existing = FindExistingPathNoCase(path);
    if (!existing.empty()) path = existing;
    if ((error = save_.Open(path, kind)) == 0) file = save_.File();
    return error;
}

int BinFile::Close() {
    int code = 0;
    // When save_ holds the stream it also closes it, so fclose is for streams opened for reading.
    // An earlier error makes Commit receive false.
    if (save_.File())
        code = save_.Commit(error == 0);
    else if (file && std::fclose(file) != 0)
        code = kMsgWriteFailed;
    file = nullptr;
    // The first stored error outranks a failure to close.
    if (!error) error = code;
    return error;
}

void BinFile::Discard() {
    if (save_.File()) save_.Discard();
    else if (file) std::fclose(file);
    file = nullptr;
    error = 0;
}

int BinFile::Write(const void* bytes, std::size_t count) {
    if (error) return error;
    // The cause: a full disk, a size limit, a failing device.
    if (!file || std::fwrite(bytes, 1, count, file) != count) error = WriteFailure();
    return error;
}

int BinFile::Read(void* buffer, std::size_t count) {
    if (error) return error;
    errno = 0;
    if (!file || std::fread(buffer, 1, count, file) != count) error = ReadFailure();
    return error;
}

int BinFile::ReadShort() {
    unsigned char b[2] = {0, 0};
    if (Read(b, 2)) return 0;
    // The cast restores the sign: bytes FE FF make 0xFFFE, which becomes -2. Since 0 is also a
    // valid value, callers tell a failure by error.
    return static_cast<int16_t>(b[0] | b[1] << 8);
}

int32_t BinFile::ReadInt() {
    unsigned char b[4] = {0, 0, 0, 0};
    if (Read(b, 4)) return 0;
    return GetLE32(b);
}

int BinFile::WriteInt(int32_t value) {
    unsigned char b[4];
    PutLE32(b, value);
    return Write(b, 4);
}

int BinFile::WriteHeader(const char* tag, int32_t version) {
    unsigned char header[24] = {};
    // At most 3 tag characters and 11 name characters are copied into the zeroed header, so both
    // fields keep a closing NUL and the last four bytes stay 0.
    std::strncpy(reinterpret_cast<char*>(header), tag ? tag : "", 3);
    PutLE32(header + 4, version);
    std::memcpy(header + 8, kProductName, std::min<std::size_t>(std::strlen(kProductName), 11));
    return Write(header, sizeof header);
}

int BinFile::ReadHeader(const char* tag, int32_t& version) {
    unsigned char header[24] = {};
    version = 0;
    if (error) return error;
    errno = 0;
    // Read directly rather than through Read because the byte count is needed: 8 bytes are enough
    // to report the version even if the rest is cut off.
    std::size_t got = file ? std::fread(header, 1, sizeof header, file) : 0;
    if (got >= 8) version = GetLE32(header + 4);
    if (got < sizeof header) return error = ReadFailure();
    char fileTag[4] = {};
    std::memcpy(fileTag, header, 3);
    char program[13] = {};
    std::memcpy(program, header + 8, 12);
    if (std::strcmp(fileTag, tag ? tag : "") != 0 || header[3] != 0 ||
        std::strcmp(program, kProductName) != 0)
        error = kMsgBadFileFormat;
    return error;
}

int BinFile::WriteLenString(const char* text) {
    if (error) return error;
    if (!file || WriteLenString16(text, file)) error = WriteFailure();
    return error;
}

int BinFile::ReadLength() {
    int length = ReadShort();
    if (error) return -1;
    if (length < 0) {
        error = kMsgBadFileFormat;
        return -1;
    }
    // A length beyond the end of the file is a truncated file.
    long here = std::ftell(file);
    // At offset 30 of a 100-byte file, a length of 80 would end at 110 and is refused before any
    // text is read. If ftell fails, this check is skipped.
    if (here >= 0 && here + length > FileLength(file)) {
        error = kMsgLoadError;
        return -1;
    }
    return length;
}

int BinFile::ReadLenString(char* buffer, std::size_t size) {
    if (size) buffer[0] = 0;
    int length = ReadLength();
    if (length < 0) return error;
    // With size 8 and a stored length of 20, 7 bytes are kept, the NUL goes to index 7 and 13
    // bytes are skipped, leaving the stream at the next item. With size 0 the whole text is
    // skipped.
    std::size_t keep = size ? std::min<std::size_t>(length, size - 1) : 0;
    if (keep && Read(buffer, keep)) return error;
    if (size) buffer[keep] = 0;
    if (static_cast<std::size_t>(length) > keep) std::fseek(file, static_cast<long>(length - keep), SEEK_CUR);
    return error;
}

}  // namespace ob7
