#include "installer_check.h"

#include "log.h"

namespace korvale {

DownloadCheck SignedInstallerCheck(PublicKey key) {
    return [key](const std::string& url, const std::string& file,
                 const std::function<bool()>& cancelled) {
        const std::string signatureUrl = url + std::string(kSignatureSuffix);
        const auto signature = FetchSmallFile(signatureUrl, kMaxSignatureBytes, cancelled);
        if (!signature) {
            LogError("Installer refused: no signature at " + signatureUrl);
            return false;
        }
        if (!VerifyFileSignature(file, *signature, key)) {
            LogError("Installer refused: its signature does not match " + url);
            return false;
        }
        return true;
    };
}

}  // namespace korvale
