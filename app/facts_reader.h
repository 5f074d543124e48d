#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "app/recording_facts.h"

namespace korvane::app {

// Reads a recording's facts on a thread of its own and hands them to the
// window's thread, so the dialog never waits on a slow disk. Only the newest
// read is delivered: a recording chosen while another is still being read
// replaces it, and the older read's facts are dropped when they come. Once
// the reader is gone nothing more is delivered; a read still going on runs to
// its end on its thread, which owns all it uses.
class FactsReader {
public:
  using Delivery = std::function<void(const RecordingFacts&)>;

  // deliver is called on receiver's thread, while receiver lives.
  FactsReader(QObject* receiver, Delivery deliver);
  ~FactsReader();
  FactsReader(const FactsReader&) = delete;
  FactsReader& operator=(const FactsReader&) = delete;

  void Read(const std::string& path);
  // Drops whatever read is going on: its facts are not delivered.
  void Forget();

private:
  struct Channel;
  std::shared_ptr<Channel> m_channel;
};

} // namespace korvane::app
