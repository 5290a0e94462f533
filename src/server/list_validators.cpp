/*
 * Keeps a list file's HTTP validators in a side file next to it and hands them back only while the
 * list still holds the bytes they were stored with. The side file is key=value lines, and it
 * always includes the list's length and a 64-bit FNV-1a digest of it. Loading rereads both files;
 * a mismatch or a malformed line means no validators come back, so a list changed by other means
 * loses them.
 */
#include "list_validators.h"

#include <cstdint>
#include <system_error>

#include "atomic_file.h"
#include "log.h"

namespace korvale {
namespace {

constexpr std::size_t kLongestValidator = 256;
constexpr std::string_view kEtagKey = "etag=";
constexpr std::string_view kLastModifiedKey = "last-modified=";
constexpr std::string_view kLengthKey = "length=";
constexpr std::string_view kDigestKey = "digest=";

// FNV-1a: enough to tell the list the validators were stored with from any
// other version of the file; nobody gains by forging it.
std::string Digest(std::string_view bytes) {
    // The 64-bit FNV offset basis and prime; the hash becomes 16 lowercase hex digits, most
    // significant first, because the loop fills from the last place with the lowest nibble.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4)
        text[static_cast<std::size_t>(i)] = kHex[hash & 0xF];
    return text;
}

bool TakeValue(std::string_view line, std::string_view key, std::optional<std::string>& value) {
    // This is a prefix match, and a key seen again overwrites its earlier value.
    if (line.substr(0, key.size()) != key)
        return false;
    value = std::string(line.substr(key.size()));
    return true;
}

}  // namespace

bool IsUsableValidator(std::string_view value) {
    if (value.empty() || value.size() > kLongestValidator)
        return false;
    // Only printable ASCII passes, which keeps LF and CR out of the side file's lines; bytes above
    // 0x7E fail whether char is signed or not.
    for (char c : value) {
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

std::filesystem::path ValidatorsFilePath(const std::filesystem::path& listFile) {
    auto side = listFile;
    // Appends to the file name, so lists/areas.txt gives lists/areas.txt.validators.
    side += ".validators";
    return side;
}

std::string ValidatorsFileText(const ListValidators& validators, std::string_view listBytes) {
    std::string text;
    if (IsUsableValidator(validators.etag))
        text.append(kEtagKey).append(validators.etag).append("\n");
    if (IsUsableValidator(validators.lastModified))
        text.append(kLastModifiedKey).append(validators.lastModified).append("\n");
    // Length and digest are written even when both validators are left out, because loading
    // refuses a side file without them.
    text.append(kLengthKey).append(std::to_string(listBytes.size())).append("\n");
    text.append(kDigestKey).append(Digest(listBytes)).append("\n");
    return text;
}

std::optional<ListValidators> ValidatorsMatching(std::string_view sideText,
                                                 std::string_view listBytes) {
    std::optional<std::string> etag, lastModified, length, digest;
    while (!sideText.empty()) {
        auto lf = sideText.find('\n');
        if (lf == std::string_view::npos)
            return std::nullopt;  // cut short
        const auto line = sideText.substr(0, lf);
        sideText.remove_prefix(lf + 1);
        // A line with no known key fails the whole file; it is not skipped.
        if (!TakeValue(line, kEtagKey, etag) && !TakeValue(line, kLastModifiedKey, lastModified) &&
            !TakeValue(line, kLengthKey, length) && !TakeValue(line, kDigestKey, digest)) {
            return std::nullopt;
        }
    }
    // Empty side text has no length and fails here too; the keys may come in any order.
    if (!length || !digest || *length != std::to_string(listBytes.size()) ||
        *digest != Digest(listBytes)) {
        return std::nullopt;
    }
    ListValidators validators;
    if (etag && IsUsableValidator(*etag))
        validators.etag = *etag;
    if (lastModified && IsUsableValidator(*lastModified))
        validators.lastModified = *lastModified;
    return validators;
}

ListValidators LoadValidatorsFor(const std::filesystem::path& listFile) {
    std::string side;
    std::string list;
    // An unreadable side or list file gives empty validators, the same result as a mismatch.
    if (!ReadWholeFile(ValidatorsFilePath(listFile), side) || !ReadWholeFile(listFile, list))
        return {};
    return ValidatorsMatching(side, list).value_or(ListValidators{});
}

Status SaveValidatorsFor(const std::filesystem::path& listFile, const ListValidators& validators,
                         std::string_view listBytes) {
    const auto side = ValidatorsFilePath(listFile);
    // With nothing usable to keep, the old side file is removed so that it cannot pair with the
    // new list; a side file that is already absent is not an error for std::filesystem::remove.
    if (!IsUsableValidator(validators.etag) && !IsUsableValidator(validators.lastModified)) {
        std::error_code error;
        std::filesystem::remove(side, error);
        if (error)
            return Status::SystemError(side.string() + ": " + error.message(), error.value());
        return {};
    }
    return WriteFileAtomically(side, ValidatorsFileText(validators, listBytes));
}

void KeepValidatorsFor(const std::filesystem::path& listFile, const ListValidators& validators,
                       std::string_view listBytes) {
    const Status kept = SaveValidatorsFor(listFile, validators, listBytes);
    // A failure to keep the validators is only logged, because the list is already written.
    if (!kept)
        LogWarning("List validators not kept: " + kept.message());
}

}  // namespace korvale
