#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace korvale::directory {

// The catalogue as the database holds it. Texts are UTF-8; the published
// lists turn them into GBK.
struct Area {
    std::int64_t id = 0;
    std::string name;
    std::string nameEn;
    std::int64_t parent = 0;
};

struct Station {
    std::int64_t id = 0;
    std::string name;
    std::string nameEn;
    std::int64_t type = 0;
    std::int64_t area = 0;
    std::string url;
    std::int64_t typeD = 0;
    std::int64_t userNum = 0;
    std::int64_t codeRate = 0;
    std::int64_t sampRate = 0;
    std::int64_t dynArea = 0;
};

struct StationType {
    std::int64_t id = 0;
    std::string name;
    std::string nameEn;
};

// The lists and what goes with them, in the order they are published.
struct Catalogue {
    std::vector<Area> areas;
    std::vector<StationType> types;
    std::vector<Station> stations;
    std::vector<std::int64_t> recommended;                      // station ids, best first
    std::vector<std::pair<std::int64_t, std::string>> altUrls;  // station id, address; best first
    std::map<std::int64_t, std::string> logos;                  // station id -> GIF bytes
};

// A released program: its installer and the installer's detached signature.
struct Release {
    std::int64_t version = 0;
    std::string fileName;  // a plain file name, published under the update folder
    std::string installer;
    std::string signature;
};

// A release as the dynamic requests need it, without its bytes.
struct ReleaseInfo {
    std::int64_t version = 0;
    std::string fileName;
};

struct Account {
    std::string userId;
    std::string password;
};

}  // namespace korvale::directory
