#pragma once

// The base of the main window's test fixtures: a data folder of its own, the
// shared state, the relay, and message boxes recorded instead of shown.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QPoint>

#include "main_window.h"
#include "session.h"
#include "temp_dir.h"
#include "ui_relay.h"
#include "worker.h"

namespace korvale::test {

class WindowTest : public ::testing::Test {
  protected:
    // Points the session at the data folder and at the skin pictures of the
    // source tree.
    void SetUp() override;

    // Writes the seed catalogue into the data folder.
    void Seed();

    // The parts every window under test gets: the session, the relay, and a
    // message box that records its text and offset.
    MainWindowParts Parts();
    // Workers that keep the run-flag handshake in place of the
    // synchronisation, logo and playback workers, so that a close is quick.
    void AddLoopingWorkers(MainWindowParts& parts);
    // The window, made from `parts` and shown.
    [[nodiscard]] std::unique_ptr<TForm1> Show(MainWindowParts parts);

    [[nodiscard]] std::string LastMessage() const;

    TempDir data;
    Session session;
    std::shared_ptr<UiRelay> relay = std::make_shared<UiRelay>();
    std::vector<std::string> messages;
    std::vector<std::optional<QPoint>> offsets;
    // Every looping worker made, for fixtures that wait for them to end.
    std::vector<std::shared_ptr<Worker>> loopingWorkers;
};

}  // namespace korvale::test
