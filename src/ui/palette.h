#pragma once

#include <QColor>

namespace korvale::palette {

inline const QColor kBody{40, 42, 46};
inline const QColor kSearchWord{143, 143, 143};
inline const QColor kSearchBox{42, 37, 34};
inline const QColor kClockUnlit{95, 84, 70};
inline const QColor kClockLit{255, 170, 0};
inline const QColor kText{220, 222, 226};
inline const QColor kSelection{255, 170, 0};
// The skin's accent: the lit clock, the volume bar, the focus ring.
inline const QColor kAccent{255, 170, 0};

}  // namespace korvale::palette
