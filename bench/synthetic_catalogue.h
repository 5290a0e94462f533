#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace korvale::bench {

// A large all-stations list for measurements: `rows` rows in the layout of
// channel_list.txt, GBK, CR LF header and LF rows, realistic Chinese names,
// English names and stream addresses, about 100 bytes a row (100,000 rows
// make about 10 MB). Ids run from 100001 upwards; the same seed gives the
// same bytes.
[[nodiscard]] std::string SyntheticChannelListGbk(std::size_t rows = 100000, unsigned seed = 1);

// favor_list.txt holding the header, the placeholder and `count` ids spread
// over the first `rows` station ids, a few of them missing from the list.
[[nodiscard]] std::string SyntheticFavouritesGbk(std::size_t count, std::size_t rows = 100000);

// A data folder under the system's temporary folder with every catalogue
// file: the synthetic all-stations list, its first 20 rows as the recommended
// list, a small area list, the type list and `favourites` favourites.
// Removed with its contents when the object goes away.
class SyntheticDataFolder final {
  public:
    explicit SyntheticDataFolder(std::size_t rows = 100000, std::size_t favourites = 1000);
    SyntheticDataFolder(const SyntheticDataFolder&) = delete;
    SyntheticDataFolder& operator=(const SyntheticDataFolder&) = delete;
    ~SyntheticDataFolder();

    const std::filesystem::path& Path() const { return path_; }
    // The folder as the program spells it, with a trailing separator.
    std::string Slashed() const { return path_.string() + "/"; }
    std::size_t ChannelListBytes() const { return channelListBytes_; }

  private:
    std::filesystem::path path_;
    std::size_t channelListBytes_ = 0;
};

}  // namespace korvale::bench
