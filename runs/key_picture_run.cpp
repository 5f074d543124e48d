#include "runs/key_picture_run.h"

#include "cutting/key_pictures.h"
#include "runs/access_unit_run.h"

namespace korvane {
namespace {

// An output that writes nothing and keeps the key pictures' times.
class KeyPictureOutput final : public UnitOutput {
public:
  std::optional<FailedFile> Open() override { return std::nullopt; }
  streams::AccessUnitSink& Sink() override { return m_times; }
  void Close() override {}
  void Remove() noexcept override {}

  const std::vector<std::int64_t>& Times() const { return m_times.Times(); }

private:
  cutting::KeyPictureTimes m_times;
};

} // namespace

std::vector<std::int64_t> ListKeyPictures(RunHost& host, const std::string& path) {
  KeyPictureOutput output;
  RunAccessUnits(host, {path}, output, ReadPolicy::Resync);
  return output.Times();
}

} // namespace korvane
