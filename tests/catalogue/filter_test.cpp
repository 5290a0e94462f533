/*
 * Tests Filter parsing and matching, the filter texts the window builds, and
 * CatalogueTable::SetFilter on the sample area and station lists. Filter::Parse accepts a single
 * comparison (column, then =, like or contains, then a literal), where a quoted literal may hold a
 * doubled quote meaning one quote. Anything else is an error that quotes the expression. In like,
 * % stands for any run and ASCII case is ignored, while contains takes its literal as plain text.
 * The text builders only wrap the keyword and double its quotes, so every search text parses back
 * to its keyword.
 */
#include "filter.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue_table.h"
#include "sample_catalogue.h"
#include "temp_dir.h"

namespace korvale {
namespace {

// ---- parsing ----

struct ParseCase {
    // The whole filter text, and the parts Parse must return from it, with the literal already
    // unquoted.
    const char* expression;
    Filter::Kind kind;
    const char* column;
    const char* literal;
};

class FilterParsing : public testing::TestWithParam<ParseCase> {};

TEST_P(FilterParsing, ReadsColumnOperatorAndLiteral) {
    const auto& c = GetParam();
    const auto filter = Filter::Parse(c.expression);
    ASSERT_TRUE(filter.ok()) << c.expression << ": " << filter.message();
    EXPECT_EQ(filter->kind(), c.kind) << c.expression;
    EXPECT_EQ(filter->column(), c.column) << c.expression;
    EXPECT_EQ(filter->literal(), c.literal) << c.expression;
}

// Unquoted and quoted literals give the same result, keyword case and extra spaces are ignored,
// and a doubled quote reads as one. So '''' is a literal holding one quote, and '' is an empty
// literal.
INSTANTIATE_TEST_SUITE_P(
    Expressions, FilterParsing,
    testing::Values(ParseCase{"parent=0", Filter::Kind::Equals, "parent", "0"},
                    ParseCase{"parent='2036'", Filter::Kind::Equals, "parent", "2036"},
                    ParseCase{"id='1002'", Filter::Kind::Equals, "id", "1002"},
                    ParseCase{"dyn_area='2002'", Filter::Kind::Equals, "dyn_area", "2002"},
                    ParseCase{"type='1'", Filter::Kind::Equals, "type", "1"},
                    ParseCase{"name like '%交通%'", Filter::Kind::Like, "name", "%交通%"},
                    ParseCase{"name like '%a''b%'", Filter::Kind::Like, "name", "%a'b%"},
                    ParseCase{"  name  LIKE  '%x%'  ", Filter::Kind::Like, "name", "%x%"},
                    ParseCase{"name = 'a b'", Filter::Kind::Equals, "name", "a b"},
                    ParseCase{"name=''", Filter::Kind::Equals, "name", ""},
                    ParseCase{"name like ''''", Filter::Kind::Like, "name", "'"},
                    ParseCase{"name contains '50%'", Filter::Kind::Contains, "name", "50%"}));

class InvalidFilter : public testing::TestWithParam<const char*> {};

// The error message must contain the expression exactly as given, even when it is empty or only
// spaces.
TEST_P(InvalidFilter, IsAnErrorValueQuotingTheExpression) {
    const auto filter = Filter::Parse(GetParam());
    ASSERT_FALSE(filter.ok()) << GetParam();
    EXPECT_NE(filter.message().find(GetParam()), std::string::npos);
}

// Rejected cases include a missing operator or literal, an unclosed or stray quote, an unquoted
// like pattern, an unknown operator, two joined conditions, a column starting with a digit, and
// text left over after the literal.
INSTANTIATE_TEST_SUITE_P(Expressions, InvalidFilter,
                         testing::Values("", "   ", "parent", "parent=", "=0", "parent=0 x",
                                         "parent='0", "name like '%a'b%'", "name like %a%",
                                         "name like", "name ~ 'a'", "name='a' and id='1'",
                                         "9lives=1", "parent=a'b", "name like 'a' 'b'"));

// ---- matching ----

struct MatchCase {
    const char* expression;
    const char* field;
    bool matches;
};

class FilterMatching : public testing::TestWithParam<MatchCase> {};

// Matches decides on one field value alone, with no table involved.
TEST_P(FilterMatching, DecidesAsDocumented) {
    const auto& c = GetParam();
    const auto filter = Filter::Parse(c.expression);
    ASSERT_TRUE(filter.ok()) << c.expression;
    EXPECT_EQ(filter->Matches(c.field), c.matches) << c.expression << " on " << c.field;
}

// Equality is exact and case-sensitive. For 'ab%ba' on "aba", the head "ab" and the tail "ba"
// would have to share the middle b, so there is no match.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterMatching,
    testing::Values(
        // Equality: exact text, quoted or not.
        MatchCase{"parent=0", "0", true}, MatchCase{"parent='0'", "0", true},
        MatchCase{"parent=0", "00", false}, MatchCase{"parent=0", "", false},
        MatchCase{"name='Hit FM'", "hit fm", false}, MatchCase{"name=''", "", true},
        // Like: "%" is any run, the empty one too.
        MatchCase{"name like '%交通%'", "北京交通广播", true},
        MatchCase{"name like '%交通%'", "交通", true},
        MatchCase{"name like '%交通%'", "中国之声", false},
        MatchCase{"name like '北京%'", "北京交通广播", true},
        MatchCase{"name like '北京%'", "老北京", false},
        MatchCase{"name like '%广播'", "北京交通广播", true},
        MatchCase{"name like '%广播'", "广播电台", false},
        MatchCase{"name like '北%交%播'", "北京交通广播", true},
        MatchCase{"name like '北%播%交'", "北京交通广播", false},
        MatchCase{"name like 'ab%ba'", "aba", false},  // head and tail may not overlap
        MatchCase{"name like '%'", "", true}, MatchCase{"name like '%%'", "x", true},
        MatchCase{"name like ''", "", true}, MatchCase{"name like ''", "x", false},
        MatchCase{"name like 'Hit FM'", "Hit FM", true},
        // Like ignores the case of ASCII letters only.
        MatchCase{"name like '%hit%'", "Hit FM", true},
        MatchCase{"name like '%HIT fm%'", "Hit FM", true},
        MatchCase{"name like '%ｈｉｔ%'", "ＨＩＴ", false},
        // "_", "*", "?" and "[" are literal.
        MatchCase{"name like '%a_b%'", "a_b", true}, MatchCase{"name like '%a_b%'", "axb", false},
        MatchCase{"name like '%a*%'", "ab", false}, MatchCase{"name like '%[a]%'", "[a]", true},
        MatchCase{"name like '%?%'", "a", false},
        // A quote doubled in the pattern is one quote in the name.
        MatchCase{"name like '%a''b%'", "Rock a'b Radio", true},
        MatchCase{"name like '%a''b%'", "ab", false},
        // contains takes "%" literally too.
        MatchCase{"name contains '50%'", "50% Radio", true},
        MatchCase{"name contains '50%'", "500 Radio", false},
        MatchCase{"name contains 'ROCK'", "rock fm", true}));

// ---- texts the window builds ----

TEST(FilterTexts, SearchFilterDoublesQuotesAndNothingElse) {
    // The keyword is wrapped in % and each quote is doubled. A % or _ typed by the user is left as
    // is, so it keeps its meaning in like. The literal form uses contains and adds no %, and
    // EqualsFilterText always quotes its value.
    EXPECT_EQ(SearchFilterText("交通"), "name like '%交通%'");
    EXPECT_EQ(SearchFilterText("a'b"), "name like '%a''b%'");
    EXPECT_EQ(SearchFilterText("50%_x"), "name like '%50%_x%'");
    EXPECT_EQ(SearchFilterText("  "), "name like '%  %'");
    EXPECT_EQ(LiteralSearchFilterText("a'b%"), "name contains 'a''b%'");
    EXPECT_EQ(EqualsFilterText("parent", "2036"), "parent='2036'");
    EXPECT_EQ(EqualsFilterText("id", "1'2"), "id='1''2'");
}

TEST(FilterTexts, EverySearchFilterParses) {
    // Each keyword, quotes and % included, parses back to a literal of the keyword between two %,
    // and it matches a name with other text on both sides of the keyword.
    for (const char* keyword : {"交通", "a'b", "'", "''", "%", "a b", "x'y'z", "_", "\\"}) {
        const auto filter = Filter::Parse(SearchFilterText(keyword));
        ASSERT_TRUE(filter.ok()) << keyword;
        EXPECT_EQ(filter->literal(), "%" + std::string(keyword) + "%");
        EXPECT_TRUE(filter->Matches("<" + std::string(keyword) + ">")) << keyword;
    }
}

// ---- on the tables ----

class TableFilters : public testing::Test {
  protected:
    // Opens both tables on the sample files; an ASSERT failing in SetUp stops the test before its
    // body runs.
    void SetUp() override {
        test::WriteSampleCatalogue(dir);
        ASSERT_TRUE(areas.Open(dir.Path()).ok());
        ASSERT_TRUE(stations.Open(dir.Path()).ok());
    }

    // Collects the first field of each row now visible, which is the id column in these lists.
    static std::vector<std::string> Ids(const CatalogueTable& table) {
        std::vector<std::string> ids;
        for (std::size_t row = 0; row < table.RowCount(); ++row) {
            ids.emplace_back(table.FieldAt(row, 0));
        }
        return ids;
    }

    test::TempDir dir;
    CatalogueTable areas{"area_list.txt"};
    CatalogueTable stations{"channel_list.txt"};
};

struct TableFilterCase {
    bool onStations;
    const char* expression;
    std::vector<std::string> ids;
};

class TableFilterSelection : public TableFilters,
                             public testing::WithParamInterface<TableFilterCase> {};

// After SetFilter only matching rows remain, in file order, with the first one current. With no
// match, Eof is true, there is no current index and FieldByPos fails. FilterOff brings back all 5
// stations or 6 areas.
TEST_P(TableFilterSelection, LeavesTheMatchingRowsInFileOrderFirstOneCurrent) {
    const auto& c = GetParam();
    CatalogueTable& table = c.onStations ? stations : areas;
    ASSERT_TRUE(table.SetFilter(c.expression).ok()) << c.expression;
    EXPECT_EQ(Ids(table), c.ids) << c.expression;
    EXPECT_EQ(table.RowCount(), c.ids.size());
    EXPECT_EQ(table.Eof(), c.ids.empty());
    if (!c.ids.empty()) {
        EXPECT_EQ(*table.FieldByPos(0), c.ids.front());
        EXPECT_EQ(table.CurrentIndex(), std::optional<std::size_t>(0));
    } else {
        EXPECT_FALSE(table.CurrentIndex().has_value());
        EXPECT_FALSE(table.FieldByPos(0).ok());
    }
    table.FilterOff();
    EXPECT_EQ(table.RowCount(), c.onStations ? 5u : 6u);
}

INSTANTIATE_TEST_SUITE_P(
    Expressions, TableFilterSelection,
    testing::Values(TableFilterCase{false, "parent=0", {"2001", "2002", "2011", "2036"}},
                    TableFilterCase{false, "parent='0'", {"2001", "2002", "2011", "2036"}},
                    TableFilterCase{false, "parent='2036'", {"1002", "1006"}},
                    TableFilterCase{false, "parent='1002'", {}},
                    TableFilterCase{false, "id='2036'", {"2036"}},
                    TableFilterCase{true, "dyn_area='2002'", {"100002", "100003"}},
                    TableFilterCase{true, "dyn_area='9999'", {}},
                    TableFilterCase{true, "type='1'", {"100003", "100005"}},
                    TableFilterCase{true, "name like '%交通%'", {"100002"}},
                    TableFilterCase{true, "name like '%之声%'", {"100001", "100005"}},
                    TableFilterCase{true, "name like '%hit%'", {"100003"}},
                    TableFilterCase{true, "name like '%没有%'", {}},
                    TableFilterCase{true, "name_en=''", {"100004"}}));

// A failed SetFilter, whether from bad syntax or an unknown column, keeps the previous filter's
// text and its 2 rows.
TEST_F(TableFilters, InvalidExpressionIsAnErrorAndKeepsThePreviousFilter) {
    ASSERT_TRUE(stations.SetFilter("type='1'").ok());
    const Status status = stations.SetFilter("name like '%a");
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(stations.FilterText(), "type='1'");
    EXPECT_EQ(stations.RowCount(), 2u);
    EXPECT_FALSE(stations.SetFilter("colour='red'").ok());
    EXPECT_EQ(stations.RowCount(), 2u);
}

// SearchFilterText doubles the quotes in "k 'n'", so only "Rock 'n' Roll" holds the keyword and
// "Rock n Roll" does not.
TEST_F(TableFilters, SearchTextWithAQuoteFindsNamesHoldingIt) {
    test::WriteGbk(dir, "channel_list.txt",
                   "id|name|url\r\n1|Rock 'n' Roll|http://a\n2|Rock n Roll|http://b\n");
    ASSERT_TRUE(stations.Open(dir.Path()).ok());
    ASSERT_TRUE(stations.SetFilter(SearchFilterText("k 'n'")).ok());
    EXPECT_EQ(Ids(stations), std::vector<std::string>{"1"});
}

// "%100%音乐%" matches "1000 音乐" because the inner % covers "0 ", and it matches "100% 音乐" with "% "
// covered. The contains search for "100%" needs a real percent sign, so only row 1 is left.
TEST_F(TableFilters, PercentTypedInASearchIsAWildcardUnlessSearchedLiterally) {
    test::WriteGbk(dir, "channel_list.txt",
                   "id|name|url\r\n1|100% 音乐|http://a\n2|1000 音乐|http://b\n");
    ASSERT_TRUE(stations.Open(dir.Path()).ok());
    ASSERT_TRUE(stations.SetFilter(SearchFilterText("100%音乐")).ok());
    EXPECT_EQ(Ids(stations), (std::vector<std::string>{"1", "2"}));
    ASSERT_TRUE(stations.SetFilter(LiteralSearchFilterText("100%")).ok());
    EXPECT_EQ(Ids(stations), std::vector<std::string>{"1"});
}

}  // namespace
}  // namespace korvale
