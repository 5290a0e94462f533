#pragma once

namespace korvale {

// libcurl's process-wide set-up for as long as this object lives. The program
// entry creates one before any worker starts; tests create their own.
//
// Its end releases libcurl only when no request is in flight, so a transfer
// that outlives it never finds the library torn down under it.
class CurlGlobal final {
  public:
    CurlGlobal();
    ~CurlGlobal();
    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;

    [[nodiscard]] bool Ok() const { return ok_; }

    // For the program's end: every transfer in flight gives up within a
    // fraction of a second, whether or not its caller asked it to, and every
    // later one fails at once. A worker inside a request then returns, so
    // that its thread can be joined. Lasts until a new CurlGlobal is made.
    void AbortTransfers();

  private:
    bool ok_ = false;
};

// Whether AbortTransfers() was called: every transfer checks it while it waits.
[[nodiscard]] bool CurlTransfersAborted();

// Brackets one transfer, so that CurlGlobal knows when the library is busy.
class CurlTransferMark final {
  public:
    CurlTransferMark();
    ~CurlTransferMark();
    CurlTransferMark(const CurlTransferMark&) = delete;
    CurlTransferMark& operator=(const CurlTransferMark&) = delete;
};

}  // namespace korvale
