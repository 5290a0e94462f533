// The list files (stations, areas, types, favourites): any bytes give a table
// whose every field can be read, and rows appended later read back too.
#include "fuzz_support.h"
#include "list_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvale;
    ListData list = ListData::FromGbk(fuzz::Bytes(data, size));
    for (std::size_t row = 0; row < list.RowCount(); ++row) {
        for (std::size_t column = 0; column < list.ColumnCount(); ++column)
            fuzz::Require(fuzz::IsUtf8(list.Field(row, column)));
    }
    static_cast<void>(list.ColumnIndex("id"));
    static_cast<void>(list.Notes().Describe());
    const std::size_t rows = list.RowCount();
    list.AppendRow("1|x");
    fuzz::Require(list.ColumnCount() == 0 || list.RowCount() == rows + 1);
    return 0;
}
