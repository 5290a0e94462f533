/*
 * Builds a download check whose two steps share one signature record: the preparing step fetches
 * and parses the record beside the installer and passes its size on as the download's bound, and
 * the verifying step checks the finished file against that record and the key.
 */
#include "installer_check.h"

#include <memory>

#include "log.h"

namespace korvale {

DownloadCheck SignedInstallerCheck(PublicKey key) {
    // The record fetched before the transfer serves the verification after it.
    auto record = std::make_shared<std::optional<SignatureRecord>>();
    auto prepare = [record](const std::string& url, const std::function<bool()>& cancelled) {
        const std::string recordUrl = url + std::string(kSignatureSuffix);
        const auto text = FetchSmallFile(recordUrl, kMaxSignatureRecordBytes, cancelled);
        *record = text ? ParseSignatureRecord(*text) : std::nullopt;
        if (!*record) {
            LogError("Installer refused: " + std::string(text ? "no signature record" : "nothing") +
                     " at " + recordUrl);
            return DownloadPlan{false, std::nullopt};
        }
        return DownloadPlan{true, (*record)->size};
    };
    auto verify = [record, key](const std::string& url, const std::string& file,
                                const std::function<bool()>& cancelled) {
        // An empty record means the preparing step failed or never ran, so the file is refused
        // either way.
        if (!*record || !VerifyFileSignature(file, (*record)->signature, key, cancelled)) {
            LogError("Installer refused: its signature does not match " + url);
            return false;
        }
        return true;
    };
    return DownloadCheck(std::move(prepare), std::move(verify));
}

}  // namespace korvale
