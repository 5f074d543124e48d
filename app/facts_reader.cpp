#include "app/facts_reader.h"

#include <QMetaObject>
#include <cstdint>
#include <mutex>
#include <thread>

namespace korvane::app {

// Shared by the reader and its threads; receiver is cleared, under the lock,
// when the reader goes, so no thread posts to a receiver that is gone.
struct FactsReader::Channel {
  std::mutex mutex;
  QObject* receiver = nullptr;
  Delivery deliver;
  std::uint64_t newest = 0; // the read whose facts are wanted
};

FactsReader::FactsReader(QObject* receiver, Delivery deliver) : m_channel(std::make_shared<Channel>()) {
  m_channel->receiver = receiver;
  m_channel->deliver = std::move(deliver);
}

FactsReader::~FactsReader() {
  const std::lock_guard lock(m_channel->mutex);
  m_channel->receiver = nullptr;
}

void FactsReader::Forget() {
  const std::lock_guard lock(m_channel->mutex);
  ++m_channel->newest;
}

void FactsReader::Read(const std::string& path) {
  std::uint64_t read = 0;
  {
    const std::lock_guard lock(m_channel->mutex);
    read = ++m_channel->newest;
  }
  std::thread([channel = m_channel, path, read] {
    RecordingFacts facts = ReadRecordingFacts(path);
    const std::lock_guard lock(channel->mutex);
    if (!channel->receiver || read != channel->newest)
      return;
    // Queued to the receiver's thread; Qt drops it if the receiver goes first.
    QMetaObject::invokeMethod(
        channel->receiver,
        [channel, read, facts = std::move(facts)] {
          Delivery deliver;
          {
            const std::lock_guard guard(channel->mutex);
            if (!channel->receiver || read != channel->newest)
              return;
            deliver = channel->deliver;
          }
          deliver(facts);
        },
        Qt::QueuedConnection);
  }).detach();
}

} // namespace korvane::app
