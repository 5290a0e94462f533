#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "status.h"

namespace korvale {

// What a server said identifies the version of a list it sent: sent back on
// the next request, so that an unchanged list costs a 304 and no body.
struct ListValidators {
    std::string etag;          // the ETag header's value as sent
    std::string lastModified;  // the Last-Modified header's value as sent

    [[nodiscard]] bool Empty() const { return etag.empty() && lastModified.empty(); }
    bool operator==(const ListValidators&) const = default;
};

// Whether a header value may be kept and sent back in a request header:
// printable ASCII only (no line breaks), not empty and not overlong.
[[nodiscard]] bool IsUsableValidator(std::string_view value);

// The side file kept beside `listFile`.
[[nodiscard]] std::filesystem::path ValidatorsFilePath(const std::filesystem::path& listFile);

// The side file's text: the validators and the length and digest of the list
// file they describe.
[[nodiscard]] std::string ValidatorsFileText(const ListValidators& validators,
                                             std::string_view listBytes);

// The validators in `sideText` when it describes exactly `listBytes`;
// nothing for a damaged side file or one left from another version of the
// list (a repaired or reseeded file must be downloaded whole again).
[[nodiscard]] std::optional<ListValidators> ValidatorsMatching(std::string_view sideText,
                                                               std::string_view listBytes);

// The validators to send for `listFile` as it is on disk now; empty when there
// are none that describe it.
[[nodiscard]] ListValidators LoadValidatorsFor(const std::filesystem::path& listFile);

// Writes the side file of `listFile` whole after the list became `listBytes`;
// without validators the side file is removed.
[[nodiscard]] Status SaveValidatorsFor(const std::filesystem::path& listFile,
                                       const ListValidators& validators,
                                       std::string_view listBytes);

// SaveValidatorsFor, for a list just written: lost validators only cost the
// next start a whole download, so a failure is logged and otherwise ignored.
void KeepValidatorsFor(const std::filesystem::path& listFile, const ListValidators& validators,
                       std::string_view listBytes);

}  // namespace korvale
