/*
 * Loads a GBK list file, converts it to UTF-8 and indexes it as a header of column names plus rows
 * of fields. ReadBytes pulls in the raw bytes, FromGbk converts them, FromUtf8 caps the size, and
 * Parse splits the header and hands each non-empty line to ParseRow. ParseRow appends offsets to
 * starts_ and tallies oddities in notes_. Field slices the shared text_ buffer with those offsets,
 * and AppendRow extends text_ and starts_ in the same layout, so the offsets hold only while text_
 * grows by appending.
 */
#include "list_data.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ascii_case.h"
#include "file_descriptor.h"
#include "gbk_text.h"
#include "notes_text.h"

namespace korvale {
namespace {

// Offsets are 32-bit to keep the table small; a list beyond that is refused.
constexpr std::size_t kMaxTextBytes = std::numeric_limits<std::uint32_t>::max() - 16;

std::string FileError(const char* what, const std::filesystem::path& file, int error) {
    return std::string(what) + " " + file.string() + ": " + std::strerror(error);
}

// Reads the whole file with the reason of a failure kept for the message.
Result<std::string> ReadBytes(const std::filesystem::path& file) {
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0)
        return Result<std::string>::Error(FileError("cannot open", file, errno));
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) {
        return Result<std::string>::Error(FileError("cannot read", file, errno));
    }
    if (S_ISDIR(info.st_mode)) {
        return Result<std::string>::Error(FileError("cannot read", file, EISDIR));
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), chunk, sizeof chunk);
        // A read cut short by a signal is retried, not reported.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Result<std::string>::Error(FileError("cannot read", file, errno));
        if (n == 0)
            break;
        // Checked before appending, so the text never grows past the 32-bit offset limit; the
        // failure is reported as EFBIG.
        if (bytes.size() + static_cast<std::size_t>(n) > kMaxTextBytes) {
            return Result<std::string>::Error(FileError("cannot read", file, EFBIG));
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    return bytes;
}

}  // namespace

std::string ListNotes::Describe() const {
    std::string text;
    auto add = [&text](const std::string& part) { AppendNote(text, part); };
    if (shortRows > 0) {
        add(std::to_string(shortRows) + " row(s) with missing fields, padded (first at line " +
            std::to_string(firstShortLine) + ")");
    }
    if (longRows > 0) {
        add(std::to_string(longRows) + " row(s) with extra fields, dropped (first at line " +
            std::to_string(firstLongLine) + ")");
    }
    if (replacedBytes > 0) {
        add(std::to_string(replacedBytes) + " byte sequence(s) not GBK, replaced");
    }
    return text;
}

Result<ListData> ListData::Load(const std::filesystem::path& file) {
    auto bytes = ReadBytes(file);
    if (!bytes)
        return bytes.status();
    return FromGbk(*bytes);
}

ListData ListData::FromGbk(std::string_view gbk) {
    // Size the buffer once: every two high bytes become at most three.
    const auto high = static_cast<std::size_t>(
        std::count_if(gbk.begin(), gbk.end(), [](char c) { return (c & 0x80) != 0; }));
    std::string utf8;
    utf8.reserve(gbk.size() + high / 2 + 64);
    const std::size_t replaced = AppendGbkAsUtf8(gbk, utf8);
    return FromUtf8(std::move(utf8), replaced);
}

ListData ListData::FromUtf8(std::string utf8, std::size_t replacedBytes) {
    ListData data;
    data.text_ = std::move(utf8);
    data.notes_.replacedBytes = replacedBytes;
    // Text over the limit is cut, which keeps every offset, including the one past the line end
    // Parse may add, inside 32 bits.
    if (data.text_.size() > kMaxTextBytes)
        data.text_.resize(kMaxTextBytes);
    data.Parse();
    return data;
}

// Runs once on the freshly filled text_; an empty text leaves no columns and no rows.
void ListData::Parse() {
    if (text_.empty())
        return;
    // A final line end makes every line, the last one too, end in a known byte,
    // so that an empty padded field can point just past it.
    if (text_.back() != '\n')
        text_.push_back('\n');
    // Spare capacity is dropped only when it exceeds a quarter of the size plus 64; for 1000
    // bytes, only a capacity above 1314 is shrunk.
    if (text_.capacity() > text_.size() + text_.size() / 4 + 64)
        text_.shrink_to_fit();

    const std::string_view text(text_);
    std::size_t headerEnd = text.find('\n');
    std::string_view header = text.substr(0, headerEnd);
    if (!header.empty() && header.back() == '\r')
        header.remove_suffix(1);
    // Splits the header at each bar: id|name|url gives three columns, and a header without a bar
    // gives one column, whose name may be empty.
    for (std::size_t start = 0;;) {
        const std::size_t bar = header.find('|', start);
        columns_.emplace_back(header.substr(start, bar - start));
        if (bar == std::string_view::npos)
            break;
        start = bar + 1;
    }

    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    // One offset per column plus a closing one for each line after the header; skipped empty lines
    // make this an upper bound.
    starts_.reserve((lines - 1) * (columns_.size() + 1));
    std::size_t lineNumber = 1;
    for (std::size_t begin = headerEnd + 1; begin < text.size();) {
        const std::size_t lineEnd = text.find('\n', begin);
        std::size_t end = lineEnd;
        if (end > begin && text[end - 1] == '\r')
            --end;
        ++lineNumber;
        if (end > begin)
            ParseRow(begin, end, lineNumber);
        begin = lineEnd + 1;
    }
}

// Pushes exactly ColumnCount() + 1 offsets per row, whatever the row holds. For three columns and
// 7|Radio| at offset 10, starts become 10, 12, 18, 19, giving 7, Radio and an empty field.
void ListData::ParseRow(std::size_t begin, std::size_t end, std::size_t lineNumber) {
    const std::size_t fields = columns_.size();
    const char* data = text_.data();
    starts_.push_back(static_cast<std::uint32_t>(begin));
    std::size_t pos = begin;
    std::size_t found = 1;
    while (found < fields) {
        const void* bar = std::memchr(data + pos, '|', end - pos);
        if (bar == nullptr)
            break;
        pos = static_cast<std::size_t>(static_cast<const char*>(bar) - data) + 1;
        starts_.push_back(static_cast<std::uint32_t>(pos));
        ++found;
    }
    if (found < fields) {
        ++notes_.shortRows;
        if (notes_.firstShortLine == 0)
            notes_.firstShortLine = lineNumber;
        // Missing fields all start one past the line end, so their neighbouring offsets are equal
        // and they read as empty; 7 at offset 10 with three columns gives 10, 12, 12, 12.
        starts_.insert(starts_.end(), fields - found, static_cast<std::uint32_t>(end + 1));
    } else if (const void* bar = std::memchr(data + pos, '|', end - pos)) {
        ++notes_.longRows;
        if (notes_.firstLongLine == 0)
            notes_.firstLongLine = lineNumber;
        // The closing offset sits just past the first surplus bar, so the last kept field stops at
        // that bar; a|b|c|d at offset 0 with three columns gives 0, 2, 4, 6.
        starts_.push_back(static_cast<std::uint32_t>(static_cast<const char*>(bar) - data + 1));
        ++rowCount_;
        return;
    }
    starts_.push_back(static_cast<std::uint32_t>(end + 1));
    ++rowCount_;
}

void ListData::AppendRow(std::string_view line) {
    if (columns_.empty() || line.empty())
        return;
    if (text_.size() + line.size() + 1 > kMaxTextBytes)
        return;
    const std::size_t begin = text_.size();
    // The new row's line number is one more than the count of line ends already in text_.
    const std::size_t lineNumber =
        static_cast<std::size_t>(std::count(text_.begin(), text_.end(), '\n')) + 1;
    text_.append(line);
    text_.push_back('\n');
    ParseRow(begin, begin + line.size(), lineNumber);
}

std::optional<std::size_t> ListData::ColumnIndex(std::string_view name) const {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        // With duplicate names, the first matching column wins.
        if (EqualIgnoringAsciiCase(columns_[i], name))
            return i;
    }
    return std::nullopt;
}

std::string_view ListData::Field(std::size_t row, std::size_t column) const {
    if (row >= rowCount_ || column >= columns_.size())
        return {};
    const std::uint32_t* starts = starts_.data() + row * (columns_.size() + 1);
    const std::uint32_t begin = starts[column];
    const std::uint32_t next = starts[column + 1];
    // Equal or adjacent offsets mean an empty field, which covers the padding of short rows.
    if (next <= begin + 1)
        return {};
    return std::string_view(text_.data() + begin, next - 1 - begin);
}

std::size_t ListData::MemoryBytes() const {
    std::size_t bytes = text_.capacity() + starts_.capacity() * sizeof(std::uint32_t) +
                        columns_.capacity() * sizeof(std::string);
    for (const auto& name : columns_)
        bytes += name.capacity();
    return bytes;
}

}  // namespace korvale
