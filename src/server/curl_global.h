#pragma once

namespace korvale {

// libcurl's process-wide set-up for as long as this object lives. The program
// entry creates one before any worker starts; tests create their own.
//
// Its end releases libcurl only when no request is in flight: a worker still
// stuck in a network call at exit must not find the library torn down under it.
class CurlGlobal final {
  public:
    CurlGlobal();
    ~CurlGlobal();
    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;

    [[nodiscard]] bool Ok() const { return ok_; }

  private:
    bool ok_ = false;
};

// Brackets one transfer, so that CurlGlobal knows when the library is busy.
class CurlTransferMark final {
  public:
    CurlTransferMark();
    ~CurlTransferMark();
    CurlTransferMark(const CurlTransferMark&) = delete;
    CurlTransferMark& operator=(const CurlTransferMark&) = delete;
};

}  // namespace korvale
