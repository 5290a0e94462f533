#include "installer_check.h"

namespace korvale {

DownloadCheck SignedInstallerCheck(PublicKey key) {
    return [key](const std::string& url, const std::string& file,
                 const std::function<bool()>& cancelled) {
        const auto signature =
            FetchSmallFile(url + std::string(kSignatureSuffix), kMaxSignatureBytes, cancelled);
        return signature && VerifyFileSignature(file, *signature, key);
    };
}

}  // namespace korvale
