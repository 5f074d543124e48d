#include "cutting/key_pictures.h"

#include "cutting/picture_layout.h"

namespace korvane::cutting {

void KeyPictureTimes::WritePicture(const streams::Picture& picture) {
  const bool first = !m_origin;
  if (first)
    m_origin = picture.restartShownPts.value_or(picture.pts);
  if (!picture.key)
    return;
  const auto layout = LayoutOf(picture.bytes);
  if (layout && (layout->groupOfPictures || first))
    m_times.push_back(picture.pts - *m_origin);
}

} // namespace korvane::cutting
