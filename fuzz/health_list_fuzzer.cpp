// The station health file: what it reads, written again, reads back whole.
#include "fuzz_support.h"
#include "station_health.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvale;
    const HealthList list = ParseHealthList(fuzz::Bytes(data, size));
    const HealthList again = ParseHealthList(FormatHealthList(list.records));
    fuzz::Require(again.records.size() == list.records.size() && !again.damaged);
    return 0;
}
