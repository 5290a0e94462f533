#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "catalogue_table.h"
#include "status.h"

namespace korvale {

class Session;

// Where the tables show a message to the listener, placed `dx`, `dy` pixels
// right of and below the main window's top-left corner.
class CatalogueMessages {
  public:
    virtual ~CatalogueMessages() = default;
    virtual void ShowMessageAt(int dx, int dy, std::string text) = 0;
};

inline constexpr const char* kServerFailedMessage = "连接服务器失败，请重启程序再尝试！";
inline constexpr int kMessageDx = 100;
inline constexpr int kMessageDy = 200;

// The catalogue tables over the data folder `Session::DataDir`, under the
// names the window knows them by. Created with the window, closed until the
// first ReopenTables. Grids keep pointers to the members, so the object stays
// where it is built.
class CatalogueTables final {
  public:
    CatalogueTables(Session& session, CatalogueMessages& messages);
    CatalogueTables(const CatalogueTables&) = delete;
    CatalogueTables& operator=(const CatalogueTables&) = delete;

    CatalogueTable ADOTable0;  // recommend_list.txt: recommended stations
    CatalogueTable ADOTable1;  // type_list.txt: types
    CatalogueTable ADOTable2;  // area_list.txt: areas
    CatalogueTable ADOTable3;  // channel_list.txt: all stations
    CatalogueTable ADOTable4;  // favor_list.txt: favourite ids, placeholder included
    CatalogueTable ADOQuery1;  // the favourites join (columns id, name, user_num, name_en, url)
    CatalogueTable ADOQuery2;  // the recent stations: the join's columns and `played`

    // Closes and reopens the tables as the list flags allow:
    // - ChannelListReady not 1: shows kServerFailedMessage and changes nothing;
    // - otherwise closes everything, then opens ADOTable0 when RecommendListReady
    //   is 1, ADOTable1 when AreaListReady is 1, then ADOTable2, ADOTable3,
    //   ADOTable4 and the join, each on its first row and under the filter it
    //   had before.
    // A table whose file cannot be read stays closed (it shows no rows); the
    // others are still opened, and the messages of all failures come back
    // together. The join's failure is not reported (see the definition).
    [[nodiscard]] Status ReopenTables();

    // The paths of the files whose tables failed to open at the last
    // ReopenTables, in the order they were opened.
    const std::vector<std::string>& FailedFiles() const { return failedFiles_; }

    // Reads the recent stations afresh over the station table as it is open.
    // Without the station table, or with a damaged history, the list is empty.
    void ReopenHistory();

    // Closes every table (filters are kept for the next opening).
    void CloseAll();

    std::filesystem::path Folder() const;

  private:
    Session& session_;
    CatalogueMessages& messages_;
    std::vector<std::string> failedFiles_;
};

}  // namespace korvale
