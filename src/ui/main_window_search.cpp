// The station search: the search box and its button.
#include <QLineEdit>
#include <QTreeWidget>

#include "catalogue_tables.h"
#include "data_files.h"
#include "failure_message.h"
#include "filter.h"
#include "main_window.h"
#include "session.h"

namespace korvale {
namespace {

constexpr const char* kSearchPlaceholder = "搜电台";
constexpr int kSearchMessageDx = 150;
constexpr int kSearchMessageDy = 250;

}  // namespace

void TForm1::RzShapeButton6Click() {
    const auto busy = listChanges_.Enter();
    // The result is shown as the list of all stations, whatever comes next.
    RzTreeView1->setCurrentItem(RzTreeView1->topLevelItem(0));
    RzTreeView1Click();

    const QString placeholder = QString::fromUtf8(kSearchPlaceholder);
    if (Edit1->text() == placeholder)
        Edit1->clear();
    // The keyword as typed, blanks included.
    const std::string keyword = Edit1->text().toStdString();
    if (keyword.empty()) {
        ShowMessageAt(kSearchMessageDx, kSearchMessageDy, QString::fromUtf8("搜索关键字不能为空"));
        return;
    }
    state_.PlaylistDirty = true;

    // "%" in the keyword stays the pattern's wildcard and "_" is literal (the
    // table's like). Quotes are doubled, so no keyword breaks the expression;
    // should one ever be refused, it is searched with every character literal.
    CatalogueTable& stations = tables().ADOTable3;
    std::string filter = SearchFilterText(keyword);
    Status status = stations.SetFilter(filter);
    if (!status) {
        filter = LiteralSearchFilterText(keyword);
        status = stations.SetFilter(filter);
    }
    if (!status) {
        // Only a station list without a name column gets here.
        ShowFailure(*this, kListsNotRead, "Search not filtered", status,
                    FileIn(session().DataDir, stations.FileName()));
        return;
    }
    state_.ListFilter = filter;
    if (stations.Eof())
        ShowMessageAt(kSearchMessageDx, kSearchMessageDy, QString::fromUtf8("没有搜索到指定频道"));
}

void TForm1::Edit1MouseDown() {
    if (Edit1->text() == QString::fromUtf8(kSearchPlaceholder))
        Edit1->clear();
}

}  // namespace korvale
