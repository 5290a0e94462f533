// Pure pieces of the update: the amounts line, the launch scripts, signatures.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "amounts_text.h"
#include "installer_script.h"
#include "signature.h"
#include "signing_keys.h"
#include "temp_dir.h"

namespace korvale {
namespace {

using namespace std::string_literals;

// One row: bytes received, bytes in total, and the exact line expected.
struct AmountsCase {
    std::uint64_t received;
    std::uint64_t total;
    const char* shown;
};

// Each side chooses its unit on its own: 1048576 bytes, exactly 1024 KB, still shows as KB, and
// one more byte switches to MB. 1000 bytes is 1000/1024 = 0.9766 KB, which rounds to 0.98. The
// last row, 5 GiB of 10 GiB, needs 64-bit counts.
TEST(AmountsText, ShowsEachSideInItsOwnUnitWithTwoDecimals) {
    const AmountsCase cases[] = {
        {1048576, 1048576, "1,024.00KB / 1,024.00KB"},  // exactly 1 MB is still KB
        {1048577, 1048577, "1.00MB / 1.00MB"},
        {524288, 3145728, "512.00KB / 3.00MB"},
        {2097152, 3145728, "2.00MB / 3.00MB"},
        {1024, 3145728, "1.00KB / 3.00MB"},
        {0, 3145728, "0.00KB / 3.00MB"},
        {512, 1000, "0.50KB / 0.98KB"},
        {1073741824, 2147483648u, "1,024.00MB / 2,048.00MB"},
        // Past what 32 bits hold, the line still tells the truth.
        {5368709120u, 10737418240u, "5,120.00MB / 10,240.00MB"},
    };
    for (const auto& c : cases) {
        const auto text = AmountsText(c.received, c.total);
        ASSERT_TRUE(text.has_value()) << c.shown;
        EXPECT_EQ(*text, c.shown);
    }
}

// A total of 0 gives no text, so the caller keeps whatever line it shows; that line starts out as
// kAmountsAtStart.
TEST(AmountsText, KeepsTheLineWhileTheTotalIsUnknown) {
    EXPECT_FALSE(AmountsText(0, 0).has_value());
    EXPECT_FALSE(AmountsText(5000000, 0).has_value());
    EXPECT_EQ(kAmountsAtStart, "0/0");
}

// 999.996 rounds up into a new thousands group, giving 1,000.00. A negative value keeps its sign
// before the grouped digits.
TEST(AmountsText, GroupsThousandsAndRoundsToTwoDecimals) {
    const std::pair<float, const char*> cases[] = {
        {0.0f, "0.00"},        {999.994f, "999.99"},         {999.996f, "1,000.00"},
        {1024.0f, "1,024.00"}, {1234567.0f, "1,234,567.00"}, {-2048.5f, "-2,048.50"},
    };
    for (const auto& [value, shown] : cases)
        EXPECT_EQ(FormatAmount(value), shown) << value;
}

TEST(InstallerScript, WindowsScriptMatchesTheKnownTextByteForByte) {
    EXPECT_EQ(WindowsInstallerScript("C:\\WINDOWS\\system32\\kor\\"),
              "@echo off\r\n"
              "set path = C:\\WINDOWS\\system32\\\r\n"
              "ping /n 5 127.0.0.1  >nul\r\n"
              "C:\\WINDOWS\\system32\\kor\\apk.exe");
}

TEST(InstallerScript, WindowsScriptRemovesEveryKorFolderCaseSensitively) {
    const auto text = WindowsInstallerScript("D:\\kor\\Kor\\x\\kor\\");
    EXPECT_NE(text.find("\r\nset path = D:\\Kor\\x\\\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.rfind("\r\n") + 2), "D:\\kor\\Kor\\x\\kor\\apk.exe");
}

// The path is single-quoted, with each ' written as '\'' so the shell sees neither $(x) nor the
// blanks as special.
TEST(InstallerScript, ShellScriptWaitsThenRunsTheQuotedInstaller) {
    EXPECT_EQ(ShellInstallerScript("/home/li/.local/share/korvale/"),
              "#!/bin/sh\n"
              "# Runs the downloaded installer once Korvale has ended.\n"
              "sleep 4\n"
              "chmod u+x '/home/li/.local/share/korvale/apk.exe'\n"
              "exec '/home/li/.local/share/korvale/apk.exe'\n");
    // Blanks, quotes and shell characters in the folder stay part of the path.
    EXPECT_NE(ShellInstallerScript("/tmp/it's $(x) 收音/")
                  .find("exec '/tmp/it'\\''s $(x) 收音/apk.exe'\n"),
              std::string::npos);
}

// A longer older script must be replaced whole, leaving no tail of it. The launcher receives the
// script's full path.
TEST(InstallerScript, IsWrittenWholeAndStartedByItsPath) {
    test::TempDir dir;
    dir.Write("update.sh", "an older script that is much longer than the new one ........");
    std::vector<std::string> started;
    const Status installed = InstallUpdateOnExit(dir.Slashed(), [&](const std::string& path) {
        started.push_back(path);
        return true;
    });
    EXPECT_TRUE(installed.ok()) << installed.message();
    EXPECT_EQ(dir.Read("update.sh"), ShellInstallerScript(dir.Slashed()));
    EXPECT_EQ(started, std::vector<std::string>{dir.Slashed() + "update.sh"});
}

// The folder does not exist, so writing fails, the result is not ok and the launcher is never
// called.
TEST(InstallerScript, AScriptThatCannotBeWrittenIsNotStarted) {
    test::TempDir dir;
    bool started = false;
    const Status installed =
        InstallUpdateOnExit(dir.Slashed() + "missing/", [&](const std::string&) {
            started = true;
            return true;
        });
    EXPECT_FALSE(installed.ok());
    EXPECT_FALSE(started);
}

// Any change to the bytes, the key or the signature fails the check, including a single flipped
// bit, a signature cut to 63 bytes and an empty one.
TEST(Signature, AcceptsOnlyTheSignedBytesUnderTheirKey) {
    test::SigningKeys keys;
    test::SigningKeys others;
    const std::string installer = "MZ\x90\0 an installer"s;
    const auto signature = keys.Sign(installer);

    EXPECT_TRUE(VerifyDetached(installer, signature, keys.PublicKey()));
    EXPECT_FALSE(VerifyDetached(installer + "!", signature, keys.PublicKey()));
    EXPECT_FALSE(VerifyDetached(installer, signature, others.PublicKey()));
    EXPECT_FALSE(VerifyDetached(installer, others.Sign(installer), keys.PublicKey()));
    std::string flipped = signature;
    flipped[10] = static_cast<char>(flipped[10] ^ 1);
    EXPECT_FALSE(VerifyDetached(installer, flipped, keys.PublicKey()));
    EXPECT_FALSE(VerifyDetached(installer, signature.substr(0, 63), keys.PublicKey()));
    EXPECT_FALSE(VerifyDetached(installer, "", keys.PublicKey()));
    EXPECT_FALSE(VerifyDetached(installer, signature, PublicKey{}));
}

// A file that cannot be opened yields false rather than an error.
TEST(Signature, VerifiesAWholeFileAndRefusesAMissingOne) {
    test::SigningKeys keys;
    test::TempDir dir;
    const std::string bytes(300000, 'x');
    dir.Write("apk.exe", bytes);
    EXPECT_TRUE(VerifyFileSignature(dir.Slashed() + "apk.exe", keys.Sign(bytes), keys.PublicKey()));
    EXPECT_FALSE(
        VerifyFileSignature(dir.Slashed() + "gone.exe", keys.Sign(bytes), keys.PublicKey()));
}

// The peak resident size so far, in bytes, from the kernel's accounts;
// nothing where they cannot be read.
std::optional<std::uint64_t> PeakResidentBytes() {
    // VmHWM is reported in kB; stoull skips the blanks after the colon, and the product gives
    // bytes. Without that file or line, nullopt is returned.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoull(line.substr(6)) * 1024;
    }
    return std::nullopt;
}

// Starts the peak resident size afresh from the present size.
bool ResetPeakResident() {
    // On Linux, writing 5 to clear_refs resets the peak resident size to the present one. The
    // stream state after the flush tells whether the write went through.
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

// A 256 MiB sparse file with real bytes only at the start and in the last four bytes. Its check
// must grow the peak resident size by less than 32 MiB, showing it was read in pieces.
TEST(Signature, ChecksALargeFileInPiecesWithoutHoldingItInMemory) {
    test::SigningKeys keys;
    test::TempDir dir;
    const auto path = dir.Path() / "apk.exe";
    // Sparse: 256 MiB that cost no disk, with a few real bytes at its ends.
    constexpr std::uint64_t kSize = 256ull << 20;
    {
        std::ofstream out(path, std::ios::binary);
        out << "MZ an installer";
    }
    std::filesystem::resize_file(path, kSize);
    {
        std::fstream end(path, std::ios::binary | std::ios::in | std::ios::out);
        end.seekp(static_cast<std::streamoff>(kSize - 4));
        end << "tail";
    }
    // The record made for the file must carry its size alongside the signature.
    const auto record = ParseSignatureRecord(keys.FileSignatureRecord(path.string()));
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->size, kSize);

    // Skipped, rather than failed, where the peak cannot be reset or read.
    if (!ResetPeakResident() || !PeakResidentBytes())
        GTEST_SKIP() << "the peak resident size cannot be measured here";
    const auto before = *PeakResidentBytes();
    EXPECT_TRUE(VerifyFileSignature(path.string(), record->signature, keys.PublicKey()));
    const auto growth = *PeakResidentBytes() - before;
    EXPECT_LT(growth, 32ull << 20) << "the check held " << growth << " bytes";

    // One changed byte far into the file is noticed.
    {
        // The byte at the halfway mark, 128 MiB in, is overwritten.
        std::fstream middle(path, std::ios::binary | std::ios::in | std::ios::out);
        middle.seekp(static_cast<std::streamoff>(kSize / 2));
        middle << 'x';
    }
    EXPECT_FALSE(VerifyFileSignature(path.string(), record->signature, keys.PublicKey()));
}

// A cancel callback that says yes at once makes even a valid signature fail the check.
TEST(Signature, StopsCheckingWhenCancelled) {
    test::SigningKeys keys;
    test::TempDir dir;
    const std::string bytes(300000, 'x');
    dir.Write("apk.exe", bytes);
    EXPECT_FALSE(VerifyFileSignature(dir.Slashed() + "apk.exe", keys.Sign(bytes), keys.PublicKey(),
                                     [] { return true; }));
}

// A record has an optional size= line and exactly one ed25519ph= line of 128 hex digits, each line
// ended. Upper-case digits are accepted, and the size may reach 2^64-1 but no further. Duplicates,
// unknown lines and overlong text are refused.
TEST(SignatureRecord, ReadsOnlyWellFormedRecords) {
    const std::string hex(128, 'a');
    const std::string raw(64, static_cast<char>(0xaa));
    struct Case {
        const char* name;
        std::string text;
        std::optional<SignatureRecord> expected;
    };
    const Case cases[] = {
        {"size and signature", "size=123\ned25519ph=" + hex + "\n", SignatureRecord{123, raw}},
        {"CR LF line ends", "size=0\r\ned25519ph=" + hex + "\r\n", SignatureRecord{0, raw}},
        {"signature alone", "ed25519ph=" + hex + "\n", SignatureRecord{std::nullopt, raw}},
        {"upper-case digits", "ed25519ph=" + std::string(128, 'A') + "\n",
         SignatureRecord{std::nullopt, raw}},
        {"largest size", "size=18446744073709551615\ned25519ph=" + hex + "\n",
         SignatureRecord{18446744073709551615ull, raw}},
        {"empty", "", std::nullopt},
        {"no signature", "size=1\n", std::nullopt},
        {"no last line end", "ed25519ph=" + hex, std::nullopt},
        {"short signature", "ed25519ph=" + hex.substr(2) + "\n", std::nullopt},
        {"not hexadecimal", "ed25519ph=" + std::string(127, 'a') + "g\n", std::nullopt},
        {"two signatures", "ed25519ph=" + hex + "\ned25519ph=" + hex + "\n", std::nullopt},
        {"two sizes", "size=1\nsize=2\ned25519ph=" + hex + "\n", std::nullopt},
        {"negative size", "size=-1\ned25519ph=" + hex + "\n", std::nullopt},
        {"size past 64 bits", "size=18446744073709551616\ned25519ph=" + hex + "\n", std::nullopt},
        {"size with a space", "size= 1\ned25519ph=" + hex + "\n", std::nullopt},
        {"empty size", "size=\ned25519ph=" + hex + "\n", std::nullopt},
        {"unknown line", "version=2\ned25519ph=" + hex + "\n", std::nullopt},
        {"a bare signature", raw, std::nullopt},
        {"too long", "ed25519ph=" + hex + "\n" + std::string(5000, '\n'), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseSignatureRecord(c.text), c.expected) << c.name;
        // Every accepted record must survive formatting and parsing again unchanged.
        if (c.expected) {
            EXPECT_EQ(ParseSignatureRecord(FormatSignatureRecord(*c.expected)), c.expected)
                << c.name;
        }
    }
}

// A key is 64 hex digits for 32 bytes, in either case. ToHex gives back lower case, and 63 or 66
// digits or a non-hex digit are refused.
TEST(Signature, ReadsKeysFromHexadecimal) {
    const std::string hex = "2f910dc0a09ad33b0d5b08272a2ed87994a973682c5bc352b2a7ef462204df32";
    const auto key = PublicKeyFromHex(hex);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(ToHex(std::string_view(reinterpret_cast<const char*>(key->data()), key->size())),
              hex);
    EXPECT_TRUE(
        PublicKeyFromHex("2F910DC0A09AD33B0D5B08272A2ED87994A973682C5BC352B2A7EF462204DF32"));
    EXPECT_FALSE(PublicKeyFromHex(hex.substr(1)));
    EXPECT_FALSE(PublicKeyFromHex(hex + "00"));
    EXPECT_FALSE(PublicKeyFromHex("zz" + hex.substr(2)));
    // The program's own key is a real one.
    EXPECT_NE(ReleasePublicKey(), PublicKey{});
}

}  // namespace
}  // namespace korvale
